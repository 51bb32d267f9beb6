// The command line: splitting into words, the numbers of the words, the settings path. The
// words put together again as the platform does for a program split into the same words.
#include <cstring>

#include "ce/entry.h"
#include "command_line.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_input::Check;
    const std::u16string line = fuzz_input::Utf16Text(data, size);
    (void)SettingsPathFromModulePath(line.c_str());
    ArgumentVector words;
    if (!words.Split(u"\\Windows\\Tandrel.exe", line.c_str())) return 0;
    Check(words.Words()[words.Count()] == nullptr, "the word list ends with a null entry");
    for (int i = 1; i < words.Count(); ++i) {
        Check(std::strchr(words.Word(i), '"') == nullptr, "double quotes are dropped");
        (void)ParseNumberWord(words.Word(i));
    }
    const std::u16string rebuilt = CeBuildCommandLine(words.Count() - 1, words.Words() + 1);
    ArgumentVector again;
    Check(again.Split(u"\\Windows\\Tandrel.exe", rebuilt.c_str()), "a rebuilt line splits");
    Check(again.Count() == words.Count(), "a rebuilt line has the same number of words");
    for (int i = 1; i < words.Count(); ++i)
        Check(std::strcmp(again.Word(i), words.Word(i)) == 0, "a rebuilt line has the same words");
    return 0;
}

/*
 * Checks how a wide command line becomes narrow words, how a word becomes a 32-bit number, and how
 * the settings path is derived from the module path. Splitting puts the module path in front as
 * word 0, so the helpers compare from word 1 on. The three conversions are tested separately and
 * share no state, and each splitting test builds its own ArgumentVector.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ce/entry.h"
#include "command_line.h"

namespace {

const WCHAR kModulePath[] = u"\\Windows\\Tandrel.exe";

std::vector<std::string> wordsOf(const ArgumentVector& arguments) {
    std::vector<std::string> words;
    for (int i = 1; i < arguments.Count(); ++i) words.emplace_back(arguments.Word(i));
    return words;
}

// The words are copied into strings before the ArgumentVector goes out of scope, so the result
// does not depend on its storage.
std::vector<std::string> split(const std::u16string& commandLine) {
    ArgumentVector arguments;
    EXPECT_TRUE(arguments.Split(kModulePath, commandLine.c_str()));
    return wordsOf(arguments);
}

struct SplitCase {
    std::u16string commandLine;
    std::vector<std::string> words;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.words.size() << " words"; }

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesTheWords) { EXPECT_EQ(split(GetParam().commandLine), GetParam().words); }

INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineSplit,
    ::testing::Values(SplitCase{u"/a 0x50", {"/a", "0x50"}}, SplitCase{u" \t/a\v\f0x50\r\n", {"/a", "0x50"}},
                      SplitCase{u"\"hello  world\" x", {"hello  world", "x"}}, SplitCase{u"a\"b\"c", {"abc"}},
                      SplitCase{u"pre\"fix suf\"fix", {"prefix suffix"}}, SplitCase{u"\"\" x", {"", "x"}},
                      SplitCase{u"a\\\"b c\\\" d", {"a\\b c\\", "d"}},
                      SplitCase{u"\"open to the end", {"open to the end"}}, SplitCase{u"caf\u00e9", {"caf\xc3\xa9"}},
                      SplitCase{u"", {}}, SplitCase{u"   ", {}}));

TEST(CommandLineSplit, WordZeroIsTheModulePathAndTheVectorEndsWithNull) {
    ArgumentVector arguments;
    ASSERT_TRUE(arguments.Split(kModulePath, u"/s"));
    ASSERT_EQ(arguments.Count(), 2);
    EXPECT_STREQ(arguments.Word(0), "\\Windows\\Tandrel.exe");
    // The closing null sits just past the two counted words.
    EXPECT_EQ(arguments.Words()[2], nullptr);
}

// A surrogate without its partner makes the whole split fail, wherever it stands. The same object
// can be split again afterwards: D83D and DE00 combine to U+1F600, which takes four bytes in
// UTF-8.
TEST(CommandLineSplit, TextWithoutNarrowFormIsRefused) {
    ArgumentVector arguments;
    const WCHAR loneHigh[] = {u'a', 0xD800, u' ', u'b', 0};
    const WCHAR loneLow[] = {0xDC00, 0};
    EXPECT_FALSE(arguments.Split(kModulePath, loneHigh));
    EXPECT_FALSE(arguments.Split(kModulePath, loneLow));
    const WCHAR pair[] = {0xD83D, 0xDE00, 0};
    ASSERT_TRUE(arguments.Split(kModulePath, pair));
    EXPECT_STREQ(arguments.Word(1), "\xF0\x9F\x98\x80");
}

TEST(CommandLineSplit, ManyWordsAndHugeWords) {
    std::u16string line;
    for (int i = 0; i < 10000; ++i) line += u"/a" + std::u16string(i % 5, u'x') + u" ";
    std::vector<std::string> words = split(line);
    ASSERT_EQ(words.size(), 10000u);
    // 9999 % 5 is 4, so the last word ends in four x characters.
    EXPECT_EQ(words[9999], "/axxxx");

    std::u16string huge(100000, u'7');
    words = split(u"/a \"" + huge + u"\"");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[1], std::string(100000, '7'));
}

// The platform builds the command line from the shell's words; splitting gives them back.
TEST(CommandLineSplit, ShellWordsSurviveThePlatformsCommandLine) {
    // Empty words and words with a space, tab or line break are the hard ones: unless they are
    // quoted when the line is built, splitting would lose or divide them.
    std::vector<const char*> shellWords = {"", "a b", "tab\there", "/r", "new\nline", "plain"};
    std::u16string line = CeBuildCommandLine(static_cast<int>(shellWords.size()), shellWords.data());
    EXPECT_EQ(split(line), std::vector<std::string>(shellWords.begin(), shellWords.end()));
    // Quotes inside a word vanish, as they would on the platform.
    const char* quoted[] = {"a\"b\"c", "x \"y\" z"};
    EXPECT_EQ(split(CeBuildCommandLine(2, quoted)), (std::vector<std::string>{"abc", "x y z"}));
    // An odd number of quotes neither splits a word nor joins it to the next.
    const char* odd[] = {"a\" b", "c", "x\"", "y", "\""};
    // The last word is a single quote. It comes back as an empty word rather than disappearing, so
    // the word count stays five.
    EXPECT_EQ(split(CeBuildCommandLine(5, odd)), (std::vector<std::string>{"a b", "c", "x", "y", ""}));
}

struct NumberCase {
    std::string word;
    LONG value;
};

// Some words are 100000 characters long, so the length is printed instead of the text.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.value << " from " << c.word.size() << " characters"; }

class NumberWord : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberWord, ConvertsLikeStrtolBaseZero) {
    EXPECT_EQ(ParseNumberWord(GetParam().word.c_str()), GetParam().value) << GetParam().word;
}

// The prefix picks the base, and conversion stops at the first character that does not fit it: 08
// is octal and stops before the 8, giving 0. Values out of range stick at the nearest limit, so
// 0xFFFFFFFF becomes INT32_MAX and not -1. Leading zeros do not count towards overflow: 100000 of
// them before 17 still give octal 17, which is 15.
INSTANTIATE_TEST_SUITE_P(Numbers, NumberWord,
                         ::testing::Values(NumberCase{"0x50", 80}, NumberCase{"80", 80}, NumberCase{"0120", 80},
                                           NumberCase{"0X50", 80}, NumberCase{" +80", 80}, NumberCase{"-1", -1},
                                           NumberCase{"-0x10", -16}, NumberCase{"12abc", 12}, NumberCase{"08", 0},
                                           NumberCase{"0x", 0}, NumberCase{"abc", 0}, NumberCase{"", 0},
                                           // No binary: the number is the 0 before the b, whatever the C library knows.
                                           NumberCase{"0b101", 0}, NumberCase{" -0B1", 0},
                                           NumberCase{"2147483647", INT32_MAX}, NumberCase{"2147483648", INT32_MAX},
                                           NumberCase{"0xFFFFFFFF", INT32_MAX}, NumberCase{"-2147483649", INT32_MIN},
                                           NumberCase{std::string(100000, '9'), INT32_MAX},
                                           NumberCase{"-" + std::string(100000, '9'), INT32_MIN},
                                           NumberCase{std::string(100000, '0') + "17", 15}));

// The last three characters go whether or not a dot precedes them, so prog becomes pini. A path
// shorter than three characters leaves just ini.
TEST(SettingsPath, ReplacesTheLastThreeCharactersOfTheModulePath) {
    EXPECT_EQ(SettingsPathFromModulePath(u"\\Windows\\Tandrel.exe"), "\\Windows\\Tandrel.ini");
    EXPECT_EQ(SettingsPathFromModulePath(u"\\x\\prog"), "\\x\\pini");
    EXPECT_EQ(SettingsPathFromModulePath(u"ab"), "ini");
    // Units narrow to their low byte.
    EXPECT_EQ(SettingsPathFromModulePath(u"\\\u263A.exe"), "\\:.ini");
    std::u16string longPath(300, u'p');
    // The result is held to 260 characters: 257 kept from the path and 3 for ini.
    EXPECT_EQ(SettingsPathFromModulePath(longPath.c_str()), std::string(257, 'p') + "ini");
}

}  // namespace

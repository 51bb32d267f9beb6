// A program that links the platform, looks up its dialog and tries to show it without a
// display, as a command-line run does. Prints what happened and every GUI library mapped into
// the process; exits with 0 when none is.
#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "ce/errors.h"
#include "ce/ui.h"

namespace {

constexpr std::array kRows{dialog_rows::PushButton(IDOK, u"OK", 4, 4, 40, 14)};
constexpr DialogTemplate kDialog{WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 60, 30, u"Probe", 8, u"MS Shell Dlg", kRows};

INT_PTR CALLBACK ProbeProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace

int main() {
    CeRegisterDialogResource(7, &kDialog);
    HGLOBAL loaded = LoadResource(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(7), RT_DIALOG));
    const INT_PTR result =
        DialogBoxIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(LockResource(loaded)), nullptr, &ProbeProc, 0);
    std::printf("result %ld error %u\n", static_cast<long>(result), GetLastError());
    std::printf("failure %s\n", CeDialogFailureText());

    int guiLibraries = 0;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const bool gui = line.find("libQt6") != std::string::npos || line.find("tandrel-ui") != std::string::npos ||
            line.find("libxcb") != std::string::npos || line.find("libX11") != std::string::npos;
        if (gui) {
            std::printf("mapped %s\n", line.substr(line.rfind(' ') + 1).c_str());
            ++guiLibraries;
        }
    }
    return guiLibraries == 0 ? 0 : 1;
}

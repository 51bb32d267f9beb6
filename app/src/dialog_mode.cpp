#include "dialog_mode.h"

#include <cstdio>

#include "ce/ui.h"
#include "main_dialog.h"

// Runs dialog resource 101 modally; when it cannot be shown (no display), says why in one line.
void RunDialogMode(HINSTANCE instance) {
    RegisterMainDialogResource();
    HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(kMainDialogResource), RT_DIALOG);
    auto dialog = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(instance, resource)));
    if (DialogBoxIndirectParamW(instance, dialog, nullptr, &MainDialogProc, 0) == -1) {
        std::fprintf(stderr, "tandrel: %s\n", CeDialogFailureText());
    }
}

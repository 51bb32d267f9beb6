#include "dialog_mode.h"

#include <cstdio>

// This build has no dialog yet: say so instead of showing nothing.
void RunDialogMode(HINSTANCE) {
    std::fputs("tandrel: the dialog is not available in this build; give options such as /h on the command line\n",
               stderr);
}

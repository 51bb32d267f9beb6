// Window handles: numbers that name a dialog or one of its controls while the dialog runs.
// A handle is never reused, so a stale one is simply unknown. Used on the GUI thread only.
#pragma once

#include "ce/ui.h"

class DialogWindow;

struct WindowRef {
    DialogWindow* dialog = nullptr;
    int control = -1;  // index into the dialog's controls; -1 for the dialog itself
};

HWND RegisterWindow(DialogWindow* dialog, int control);
void UnregisterWindow(HWND window);
// Null dialog for a handle that names no window.
WindowRef LookupWindow(HWND window);

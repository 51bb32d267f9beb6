// The messages of the standard controls.
#pragma once

#include "dialog_window.h"

Outcome ControlMessage(DialogWindow& dialog, Control& control, UINT message, WPARAM wParam, LPARAM lParam);
Outcome ComboMessage(Control& control, UINT message, WPARAM wParam, LPARAM lParam);

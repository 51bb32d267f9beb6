// Whether Qt can bring up the window system, asked before Qt is started: Qt ends the process
// when its platform plugin cannot be found or cannot start.
#pragma once

#include <string>

// False with one line saying why when none of the platforms asked for is installed, or when
// the only one installed is X and its display cannot be reached. Asked for: QT_QPA_PLATFORM (a
// list separated by ';', each name optionally followed by ':' and its options), else X, or
// Wayland then X in a Wayland session.
bool WindowSystemAvailable(std::string& reason);

// Lets go of what the check kept of the window system; called once Qt has started (or failed).
void WindowSystemProbeDone();

// The simulated module this process runs on. For the platform's own sources only: the system
// never sees the board, it reaches it through the platform's services.
#pragma once

#include "sim/board.h"

// The board of the current state folder, opened on first use. A board that cannot be opened
// (an unreadable profile, an unusable state folder) ends the process with the message on
// standard error and exit code 2: nothing runs half-configured.
sim::Board& CeBoard();
inline const sim::Profile& CeProfile() { return CeBoard().profile(); }

// The simulated module this process runs on. For the platform's own sources only: the system
// never sees the board, it reaches it through the platform's services.
#pragma once

#include "sim/board.h"

// The board of the current state folder, opened on first use. A board that cannot be opened
// (an unreadable profile, an unusable state folder) ends the process with the message on
// standard error and exit code 2: nothing runs half-configured.
sim::Board& CeBoard();
// The same for a service that can fail on its own (attaching physical memory): null, with the
// reason on standard error once, when the board cannot be opened.
sim::Board* CeBoardIfAvailable();
// The board's profile: what the module is, known without its hardware state, so a program
// can name itself and show its usage where the state folder cannot be made. The board's own
// once it is open; a profile that cannot be read ends the process as CeBoard does.
const sim::Profile& CeProfile();

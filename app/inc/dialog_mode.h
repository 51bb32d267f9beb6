// The program's dialog mode, run when the command line holds no word.
#pragma once

#include "ce/types.h"

void RunDialogMode(HINSTANCE instance);

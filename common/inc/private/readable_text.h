// Checks on a caller's UTF-16 text before the parameter engine reads it: a pointer that
// cannot be read up to its terminator is reported instead of faulting.
#pragma once

#include "ce/types.h"

// True when the text lies in the program's own loaded image (string literals, constant
// tables), which stays mapped while the process runs: no system call is needed.
bool TextInProgramImage(const WCHAR* text);
// True when the whole text, terminator included, can be read.
bool TextReadable(const WCHAR* text);

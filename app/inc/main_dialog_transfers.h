// The main dialog's Read and Write buttons.
#pragma once

#include "ce/types.h"

// Reads the register of the slave in the address field; shows the value (data width 1 to 4),
// the bytes of a string read (String mode with a count in the count field, or a custom width
// of 5 to 31 bytes) in escaped form, or "FAIL".
void ReadFromDialog(HWND dialog);
// Writes the data field to the register: its number (data width 0 to 4) or, for wider data
// and the String mode, its text with escapes converted. "FAIL" when the write fails.
void WriteFromDialog(HWND dialog);

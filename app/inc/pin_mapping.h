// Which module pins carry the clock and data lines of the program's current I2C instance.
#pragma once

#include "ce/types.h"

// 1 when the current handle has clock and data pins (IoScl and IoSda with a connector type
// other than 0 and -1), else 0. With a window it also shows them in the dialog's pin display,
// a SoC GPIO number as the edge-connector pin that carries it (MXM 1-320 on an Ombrel module,
// else SODIMM 1-200) where one does.
int ShowPinMapping(HWND window);

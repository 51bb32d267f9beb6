// The board's kernel I/O controls, one wrapper each (codes and records in ce/board_ioctl.h).
// Each returns the control's result (nonzero is success) unless said otherwise.
#pragma once

#include "ce/board_ioctl.h"
#include "ce/types.h"

// The SoC identifier the board reports (not every board has one).
BOOL BoardQuerySocId(DWORD* socId);
// The board version record: kBoardVersionLongBytes, or kBoardVersionShortBytes on older boards.
BOOL BoardReadVersion(void* record, DWORD recordBytes);
// Board data item (kBoardDataMac, kBoardDataProduct) into 8 bytes; success needs a nonzero count.
BOOL BoardReadData(DWORD selector, BYTE* record, DWORD* bytesReturned);
// The same item through the form that names the buffer in its request.
BOOL BoardReadDataToBuffer(DWORD selector, BYTE* buffer, DWORD bufferBytes, DWORD* bytesReturned);

// System interrupt ids for an IRQ: the current request form (reusing the id the IRQ already
// has) and the older one of the IRQ alone.
BOOL BoardRequestSysIntr(DWORD irq, DWORD* sysIntr);
BOOL BoardRequestSysIntrLegacy(DWORD irq, DWORD* sysIntr);
BOOL BoardReleaseSysIntr(DWORD sysIntr);

// GPIO interrupts: the trigger code (the family's own codes) and the pin's interrupt number,
// 0xFFFFFFFF when the board has none.
BOOL BoardSetGpioIrqTrigger(DWORD gpio, DWORD trigger);
DWORD BoardGetGpioIrq(DWORD gpio);
// Tegra: the one-byte interrupt number of a GPIO, and the trigger of that interrupt.
BOOL BoardTegraGpioToIrq(BYTE gpio, BYTE* irq);
BOOL BoardTegraSetIrqTrigger(BYTE irq, BYTE trigger);

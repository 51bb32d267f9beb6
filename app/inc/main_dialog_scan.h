// The main dialog's bus scan: it runs on a thread of its own so that the dialog stays
// responsive, and the Scan button aborts it. While it runs the instance list, Read and Write
// are disabled (their transfers would share the bus with the scan's).
#pragma once

#include "ce/types.h"

// Starts a scan with the dialog as its listener, or aborts the one running.
void StartOrAbortScan(HWND dialog);
// From the Scan click until the scan has closed the bus again.
bool ScanRunning();
// Aborts a running scan and waits for its thread to end, carrying out its calls on the dialog
// meanwhile. Nothing happens without a scan thread.
void StopScan();

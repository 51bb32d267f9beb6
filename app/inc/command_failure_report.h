// Failures on the console: standard output keeps the program's own results, and each failed
// operation adds one line on standard error that names the instance, the operation and why.
#pragma once

#include "ce/types.h"
#include "i2c_failure.h"

// "tandrel: I2C1: <operation> failed: <cause>"; `slaveAddr` is the address the cause is about.
void ReportFailure(const char* operation, const I2cFailure& failure, DWORD slaveAddr);

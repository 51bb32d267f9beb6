// Tests of the i.MX back-end on a fresh simulated module of the program's board.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/debug.h"
#include "gpio.h"
#include "i2c.h"
#include "state_dir_fixture.h"

// Pins as the pin-pair tables name them.
constexpr DWORD Sodimm(DWORD pin) { return MakePinId(PinTypeSodimm, pin); }
constexpr DWORD Ext(DWORD pin) { return MakePinId(PinTypeExt, pin); }
constexpr DWORD Mxm(DWORD pin) { return MakePinId(PinTypeMxm, pin); }
constexpr DWORD Gpio(DWORD number) { return MakePinId(PinTypeGpio, number); }

// Releases a handle at the end of a scope.
class ScopedI2c {
public:
    explicit ScopedI2c(const WCHAR* instance) : handle_(I2cInit(instance)) {}
    ~ScopedI2c() {
        if (handle_) I2cDeinit(handle_);
    }
    ScopedI2c(const ScopedI2c&) = delete;
    ScopedI2c& operator=(const ScopedI2c&) = delete;
    I2cHandle get() const { return handle_; }
    DWORD Get(const WCHAR* name) const {
        DWORD value = 0xDEADBEEF;
        I2cGetParam(handle_, name, &value);
        return value;
    }
    BOOL Set(const WCHAR* name, DWORD value) const { return I2cSetParam(handle_, name, value, TRUE); }

private:
    I2cHandle handle_;
};

class BoardTest : public ce_testing::FreshModuleTest {
public:
    // Runs a built program (tandrel, tandrel-board) with the words given; its standard output.
    static std::string Run(const std::string& programAndWords, int* exitCode = nullptr);
    // The transactions of a controller in the bus trace, oldest first, without timestamps:
    // "S 50W A 10 A Sr 50R A FF N P".
    static std::vector<std::string> Trace(const std::string& controller);
    static std::string LastTransaction(const std::string& controller);
    // The names and values of a registry key of HKEY_LOCAL_MACHINE ("Dll=i2c_imx7.dll", "Index=2").
    static std::vector<std::string> KeyValues(const WCHAR* keyPath);
    // True while the device manager has the device (for example I2C2:).
    static bool DeviceActive(const WCHAR* legacyName);

protected:
    DebugCapture debug_;
};

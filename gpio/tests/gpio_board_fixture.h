// What the board tests of the back-ends share: pin identifiers, a handle with the configuration
// texts of its pins, and test names of boards.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "ce/text.h"
#include "gpio.h"

namespace gpio_test {

constexpr PinId Gpio(DWORD number) { return MakePinId(PinTypeGpio, number); }
constexpr PinId Sodimm(DWORD number) { return MakePinId(PinTypeSodimm, number); }
constexpr PinId Ext(DWORD number) { return MakePinId(PinTypeExt, number); }
constexpr PinId Mxm(DWORD number) { return MakePinId(PinTypeMxm, number); }

// Test names of the boards a test runs on ("imx6_ombrel", "tegra3_ombrel").
inline std::string BoardTestName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name) c = c == '-' ? '_' : c;
    return name;
}

// A handle on the board of the process, and the configuration texts of its pins.
class GpioBoard : public ::testing::Test {
protected:
    void TearDown() override { GpioDeinit(handle_); }
    GpioHandle Open(const WCHAR* subKey = nullptr) {
        handle_ = GpioInit(subKey);
        EXPECT_NE(handle_, nullptr);
        return handle_;
    }
    BOOL Set(PinId pin, const char16_t* text) { return GpioSetConfig(handle_, pin, 0, text, TRUE); }
    std::string Get(PinId pin, const char16_t* keywords = nullptr) {
        WCHAR buffer[512];
        if (GpioGetConfig(handle_, pin, keywords, buffer, sizeof buffer) == 0) return "<failed>";
        return Utf16ToUtf8(buffer);
    }
    INT Value(PinId pin, const char16_t* keyword) {
        INT value = 0x7777;
        EXPECT_EQ(GpioGetConfigValue(handle_, pin, keyword, &value), 4u) << Utf16ToUtf8(keyword);
        return value;
    }
    GpioHandle handle_ = nullptr;
};

struct Translation {
    PinId pin;
    PinId gpio;
};

// What each PinId translates to.
inline void ExpectTranslations(GpioHandle handle, std::initializer_list<Translation> cases) {
    for (const Translation& c : cases) EXPECT_EQ(GpioMapPin(handle, c.pin), c.gpio) << std::hex << "PinId 0x" << c.pin;
}

}  // namespace gpio_test

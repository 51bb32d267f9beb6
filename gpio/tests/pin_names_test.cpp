#include <gtest/gtest.h>

#include <string>

#include "ce/text.h"
#include "gpio.h"

namespace {

struct ParseCase {
    std::u16string name;
    PinId expected;
    bool valid;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << Utf16ToUtf8(c.name) << '"'; }

class PinNameParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PinNameParse, GivesThePinIdAndItsValidity) {
    const ParseCase& c = GetParam();
    PinId pin = 0x12345678;
    EXPECT_EQ(GpioParsePinName(c.name.c_str(), &pin), c.valid ? TRUE : FALSE);
    EXPECT_EQ(pin, c.expected) << std::hex << pin;
}

INSTANTIATE_TEST_SUITE_P(
    Names, PinNameParse,
    ::testing::Values(ParseCase{u"gpio_5", 0x100005, true}, ParseCase{u"GPIO_5", 0x100005, true},
                      ParseCase{u"  Gpio_5", 0x100005, true},
                      // The bare prefix reads its missing number as 0.
                      ParseCase{u"gpio_", 0x100000, true},
                      // Differs from "zentaropin_" within its first 11 characters, so it is not type 32.
                      ParseCase{u"zentaroextension_3", 0x210003, true}, ParseCase{u"ZentaroPin_133", 0x200085, true},
                      ParseCase{u" gpio_12", 0x10000C, true}, ParseCase{u"ombrelpin_17", 0x300011, true},
                      // "io_" takes a whole PinId.
                      ParseCase{u"io_2097285", 0x200085, true}, ParseCase{u"io_-1", 0xFFFFFFFF, false},
                      ParseCase{u"sodimm_3", 0xFFFFFFFF, false}, ParseCase{u"", 0xFFFFFFFF, false},
                      // Digits stop at the first other character; the number is cut to 16 bits.
                      ParseCase{u"gpio_7abc", 0x100007, true}, ParseCase{u"gpio_65541", 0x100005, true},
                      ParseCase{u"gpio_-1", 0x10FFFF, true},
                      // Beyond 32 bits there is no sensible pin: refused instead of wrapped.
                      ParseCase{u"io_4294967301", 0xFFFFFFFF, false},
                      ParseCase{u"gpio_99999999999999999999999", 0xFFFFFFFF, false},
                      // Only U+0020 counts as a blank.
                      ParseCase{u"\tgpio_5", 0xFFFFFFFF, false}));

TEST(PinNameParse, NullTextIsInvalidAndNullResultIsAllowed) {
    PinId pin = 0;
    EXPECT_FALSE(GpioParsePinName(nullptr, &pin));
    EXPECT_EQ(pin, InvalidPinId);
    EXPECT_TRUE(GpioParsePinName(u"gpio_1", nullptr));
}

struct FormCase {
    PinId pin;
    std::u16string expected;
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << std::hex << "0x" << c.pin; }

class PinNameForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(PinNameForm, WritesPrefixAndNumberAndParsesBack) {
    const FormCase& c = GetParam();
    WCHAR buffer[GpioPinNameUnits];
    const DWORD length = GpioFormPinName(c.pin, buffer, GpioPinNameUnits);
    EXPECT_EQ(std::u16string(buffer), c.expected);
    EXPECT_EQ(length, c.expected.size());
    PinId back = 0;
    if (PinIdIsValid(c.pin)) {
        EXPECT_TRUE(GpioParsePinName(buffer, &back));
        EXPECT_EQ(back, c.pin);
    }
}

INSTANTIATE_TEST_SUITE_P(Pins, PinNameForm,
                         ::testing::Values(FormCase{0x300011, u"ombrelpin_17"}, FormCase{0x200085, u"zentaropin_133"},
                                           FormCase{0x21FFFF, u"zentaroextension_65535"}, FormCase{0x100000, u"gpio_0"},
                                           FormCase{0x000007, u"io_7"},
                                           // No prefix of its own: named by the whole PinId.
                                           FormCase{0x220001, u"io_2228225"}, FormCase{0x80000010, u"io_2147483664"},
                                           // 0xFFFF finds the empty row.
                                           FormCase{0xFFFF0005, u"5"}));

TEST(PinNameForm, RefusesABufferThatCannotHoldTheName) {
    // "gpio_12" is 7 characters and needs 8 units.
    WCHAR buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(GpioFormPinName(0x10000C, buffer, 7), 0u);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[7], u'x');
    EXPECT_EQ(GpioFormPinName(0x10000C, buffer, 8), 7u);
    EXPECT_EQ(GpioFormPinName(0x10000C, nullptr, 8), 0u);
}

}  // namespace

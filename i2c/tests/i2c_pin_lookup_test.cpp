// The pin look-up the back-ends share, under each family's rules: which row a query selects
// when its pins translate, when one does not, and when the rows hold connector pins.
#include <gtest/gtest.h>

#include <array>

#include "i2c_pin_rows.h"

namespace {

using i2c_pins::kNoPin;
using i2c_pins::PinLookup;
using i2c_pins::PinLookupRules;
using i2c_pins::PinRow;

constexpr PinId Sodimm(DWORD pin) { return MakePinId(PinTypeSodimm, pin); }
constexpr PinId Gpio(DWORD number) { return MakePinId(PinTypeGpio, number); }
constexpr PinId kUnwired = Sodimm(999);

// SODIMM n carries GPIO n, except the unwired pin; GPIOs are themselves.
PinId Translate(GpioHandle, PinId pin) {
    if (pin == kUnwired || !PinIdIsValid(pin)) return InvalidPinId;
    return PinIdType(pin) == PinTypeSodimm ? Gpio(PinIdNumber(pin)) : pin;
}

constexpr std::array<PinRow, 3> kRows{{
    {Sodimm(1), Sodimm(2), 0},
    {Sodimm(3), InvalidPinId, 0},  // a clock pin without a partner
    {Gpio(5), Gpio(6), 0},
}};

constexpr PinLookupRules kImxRules{.refuseUntranslatedQuery = false, .translateRows = true};
constexpr PinLookupRules kVybridRules{.refuseUntranslatedQuery = true, .translateRows = true};
constexpr PinLookupRules kTegraRules{.refuseUntranslatedQuery = false, .translateRows = false};

struct LookupCase {
    const char* what;
    PinId scl;
    PinId sda;
    int imx;
    int vybrid;
    int tegra;
};

TEST(PinLookup, EachFamilysRulesSelectTheirRow) {
    const LookupCase cases[] = {
        {"both pins of a connector row", Sodimm(1), Sodimm(2), 0, 0, -1},
        {"a clock pin whose row has no data pin", Sodimm(3), kNoPin, 1, 1, -1},
        {"a row of SoC pins", Gpio(5), kNoPin, 2, 2, 2},
        {"an unwired clock pin beside a data pin", kUnwired, Gpio(6), 2, -1, 2},
        // A query that asks nothing must not select a row, not even one with a missing partner.
        {"an unwired data pin alone", kNoPin, kUnwired, -1, -1, -1},
        {"nothing asked", kNoPin, kNoPin, -1, -1, -1},
    };
    for (const LookupCase& c : cases) {
        const auto find = [&](PinLookupRules rules) {
            return PinLookup{kRows, rules, {Translate, nullptr}}.Find(c.scl, c.sda);
        };
        EXPECT_EQ(find(kImxRules), c.imx) << c.what;
        EXPECT_EQ(find(kVybridRules), c.vybrid) << c.what;
        EXPECT_EQ(find(kTegraRules), c.tegra) << c.what;
    }
}

TEST(PinLookup, OneLineAsksOnlyThatLine) {
    const PinLookup lookup{kRows, kImxRules, {Translate, nullptr}};
    EXPECT_EQ(lookup.Find(i2c_pins::Line::Scl, Sodimm(3)), 1);
    EXPECT_EQ(lookup.Find(i2c_pins::Line::Sda, Sodimm(3)), -1);
    EXPECT_EQ(lookup.Find(i2c_pins::Line::Sda, Gpio(6)), 2);
}

}  // namespace

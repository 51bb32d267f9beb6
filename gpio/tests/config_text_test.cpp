#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ce/text.h"
#include "config_text.h"
#include "fake_pins.h"

namespace {

constexpr PinId Pin1 = 0x100001;

class ConfigApply : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
    BOOL Apply(const std::u16string& text, const PinConfigSet& set = fake::Set7) {
        return PinConfigApply(nullptr, Pin1, set, text.c_str());
    }
};

TEST_F(ConfigApply, SeparatorsAreInterchangeable) {
    for (const std::u16string text :
         {u"dir=out,lvl=1", u"dir out lvl 1", u" dir = out , lvl = 1 ", u"dir==out,,, lvl 1", u"DIR=OUT,LVL=1"}) {
        fake::Reset();
        EXPECT_TRUE(Apply(text)) << Utf16ToUtf8(text);
        EXPECT_EQ(fake::pins[1].dir, 1) << Utf16ToUtf8(text);
        EXPECT_EQ(fake::pins[1].lvl, 1) << Utf16ToUtf8(text);
        EXPECT_EQ(fake::calls.size(), 2u) << Utf16ToUtf8(text);
    }
}

struct ApplyCase {
    std::u16string text;
    BOOL result;
    std::vector<fake::SetterCall> calls;  // rows: 0 dir, 1 lvl, 2 altfn, 3 pull, 4 mode
};
void PrintTo(const ApplyCase& c, std::ostream* os) { *os << '"' << Utf16ToUtf8(c.text) << '"'; }

class ConfigApplyCases : public ConfigApply, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ConfigApplyCases, AppliesPairsUpToTheFirstBadOne) {
    const ApplyCase& c = GetParam();
    EXPECT_EQ(Apply(c.text), c.result);
    EXPECT_EQ(fake::calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConfigApplyCases,
    ::testing::Values(ApplyCase{u"", TRUE, {}}, ApplyCase{u" , ,", TRUE, {}},
                      // Named values are not given as numbers.
                      ApplyCase{u"dir=1", FALSE, {}},
                      // Earlier pairs stay applied; the text stops at the bad pair.
                      ApplyCase{u"lvl=1,dir=sideways,altfn=3", FALSE, {{Pin1, 1, 1}}},
                      ApplyCase{u"altfn=3,colour=red,lvl=1", FALSE, {{Pin1, 3, 2}}},
                      ApplyCase{u"altfn=-1", TRUE, {{Pin1, -1, 2}}}, ApplyCase{u"altfn=10", FALSE, {}},
                      ApplyCase{u"altfn=-2", FALSE, {}}, ApplyCase{u"altfn=+4", TRUE, {{Pin1, 4, 2}}},
                      // A number stops at its first non-digit; no digits read as 0.
                      ApplyCase{u"altfn=7x", TRUE, {{Pin1, 7, 2}}}, ApplyCase{u"lvl=", TRUE, {{Pin1, 0, 1}}},
                      // Beyond 32 bits a value is out of range, never wrapped into it.
                      ApplyCase{u"lvl=4294967297", FALSE, {}}, ApplyCase{u"altfn=-4294967295", FALSE, {}},
                      ApplyCase{u"lvl=99999999999999999999999999999", FALSE, {}},
                      // The keyword token runs up to "=" or a blank, not a comma.
                      ApplyCase{u"dir,lvl=1", FALSE, {}},
                      // A keyword at the end of the text gets the empty value.
                      ApplyCase{u"dir", FALSE, {}}, ApplyCase{u"mode", TRUE, {{Pin1, 0, 4}}},
                      // Only A-Z are lower-cased; the value list is matched exactly.
                      ApplyCase{u"dir=\u00D6ut", FALSE, {}},
                      // The set filter turns "up" and "down" into the family's 100 kOhm pulls (i.MX7: 3 and 0).
                      ApplyCase{u"pull=up", TRUE, {{Pin1, 3, 3}}}, ApplyCase{u"pull=down", TRUE, {{Pin1, 0, 3}}},
                      ApplyCase{u"pull=up5k", TRUE, {{Pin1, 1, 3}}},
                      // Read-only keywords describe the pin: accepted and skipped, so a listing applies again.
                      ApplyCase{u"irq=7,lvl=1", TRUE, {{Pin1, 1, 1}}}, ApplyCase{u"irq=nonsense", TRUE, {}}));

TEST_F(ConfigApply, TokensOfMoreThan511CharactersAreRefused) {
    const std::u16string zeros510(510, u'0');
    EXPECT_TRUE(Apply(u"lvl=" + zeros510 + u"1"));  // 511 characters
    EXPECT_EQ(fake::pins[1].lvl, 1);
    fake::Reset();
    // Cutting this token to 511 characters would read 0: the pair is refused instead.
    EXPECT_FALSE(Apply(u"lvl=" + zeros510 + u"01,altfn=2"));
    EXPECT_FALSE(Apply(std::u16string(600, u'd') + u"=1"));
    EXPECT_TRUE(fake::calls.empty());
}

TEST_F(ConfigApply, AfterAFilterFailsLaterPairsAreCheckedButNotApplied) {
    constexpr PinValueFilter refuseLvl = [](DWORD row, INT*) -> BOOL { return row != 1; };
    const PinConfigSet set{fake::Keywords, refuseLvl, nullptr, FALSE};
    EXPECT_FALSE(Apply(u"dir=out,lvl=1,altfn=3", set));
    EXPECT_EQ(fake::calls, (std::vector<fake::SetterCall>{{Pin1, 1, 0}}));
    fake::Reset();
    EXPECT_FALSE(Apply(u"lvl=1,bogus=1", set));
    EXPECT_TRUE(fake::calls.empty());
}

TEST_F(ConfigApply, NullTextAppliesNothing) {
    EXPECT_TRUE(PinConfigApply(nullptr, Pin1, fake::Set7, nullptr));
    EXPECT_TRUE(fake::calls.empty());
}

// Buffers are filled with a guard word; rendering may touch only the bytes it was given.
class GuardedBuffer {
public:
    static constexpr WCHAR Guard = 0xA5A5;
    explicit GuardedBuffer(std::size_t units) : units_(units + 16, Guard) {}
    WCHAR* Data() { return units_.data(); }
    std::u16string Text() const { return std::u16string(units_.data()); }
    // True when no byte from `from` on was written.
    bool UntouchedFrom(std::size_t fromBytes) const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(units_.data());
        for (std::size_t i = fromBytes; i < units_.size() * sizeof(WCHAR); ++i)
            if (bytes[i] != 0xA5) return false;
        return true;
    }

private:
    std::vector<WCHAR> units_;
};

class ConfigRender : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        fake::pins[1] = {.dir = 1, .lvl = 1, .altfn = 5, .pull = 3, .mode = 2};
    }
    int Render(const WCHAR* keywords, GuardedBuffer& buffer, DWORD bytes) {
        return PinConfigRender(nullptr, Pin1, fake::Set7, keywords, buffer.Data(), bytes);
    }
};

// The longest run of whole pieces that fits: keywords, "=", values and "," are each written
// whole or not at all.
std::u16string ExpectedListing(std::size_t roomUnits) {
    const std::vector<std::u16string> pieces{u"dir", u"=", u"out",  u",", u"lvl", u"=", u"1",    u",", u"altfn", u"=",
                                             u"5",   u",", u"pull", u"=", u"up",  u",", u"mode", u"=", u"fast"};
    std::u16string text;
    for (const std::u16string& piece : pieces) {
        if (text.size() + piece.size() > roomUnits) break;
        text += piece;
    }
    return text;
}

TEST_F(ConfigRender, FullListingIntoEveryBufferSize) {
    const std::u16string full = u"dir=out,lvl=1,altfn=5,pull=up,mode=fast";
    ASSERT_EQ(ExpectedListing(1000), full);
    for (DWORD bytes = 0; bytes <= (full.size() + 3) * sizeof(WCHAR); ++bytes) {
        GuardedBuffer buffer(full.size() + 4);
        const int written = Render(nullptr, buffer, bytes);
        EXPECT_TRUE(buffer.UntouchedFrom(bytes)) << bytes;
        if (bytes < 2) {
            EXPECT_EQ(written, -1);
            EXPECT_TRUE(buffer.UntouchedFrom(0));
            continue;
        }
        const std::u16string expected = ExpectedListing(bytes / sizeof(WCHAR) - 1);
        EXPECT_EQ(buffer.Text(), expected) << bytes;
        EXPECT_EQ(written, static_cast<int>(expected.size())) << bytes;
    }
}

TEST_F(ConfigRender, AnEmptyValueNameEndsTheListingAfterItsKeyword) {
    fake::pins[1].mode = 0;
    GuardedBuffer buffer(64);
    EXPECT_EQ(Render(nullptr, buffer, 128), 35);
    EXPECT_EQ(buffer.Text(), u"dir=out,lvl=1,altfn=5,pull=up,mode=");
}

TEST_F(ConfigRender, ValuesOutsideTheNamesRenderAsNumbers) {
    // The fake getters read -1 for a pin they do not have.
    GuardedBuffer buffer(64);
    EXPECT_EQ(PinConfigRender(nullptr, 0x100050, fake::Set7, nullptr, buffer.Data(), 128), 38);
    EXPECT_EQ(buffer.Text(), u"dir=-1,lvl=-1,altfn=-1,pull=-1,mode=-1");
}

TEST_F(ConfigRender, ReadFilterShowsTheFamilyPullsAsUpAndDown) {
    for (const auto& [pull, shown] : std::vector<std::pair<INT, std::u16string>>{
             {3, u"up"}, {0, u"down"}, {1, u"up5k"}, {2, u"up47k"}, {5, u"none"}, {4, u"buskeep"}}) {
        fake::pins[1].pull = pull;
        GuardedBuffer buffer(16);
        EXPECT_EQ(Render(u"pull", buffer, 32), static_cast<int>(shown.size()));
        EXPECT_EQ(buffer.Text(), shown);
    }
}

struct ListCase {
    std::u16string keywords;
    DWORD bytes;
    std::u16string text;
    int written;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << '"' << Utf16ToUtf8(c.keywords) << "\" " << c.bytes; }

class ConfigRenderList : public ConfigRender, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ConfigRenderList, WritesTheValuesWithoutSeparators) {
    const ListCase& c = GetParam();
    GuardedBuffer buffer(64);
    EXPECT_EQ(Render(c.keywords.c_str(), buffer, c.bytes), c.written);
    EXPECT_EQ(buffer.Text(), c.text);
    EXPECT_TRUE(buffer.UntouchedFrom(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ConfigRenderList,
    ::testing::Values(ListCase{u"dir", 64, u"out", 3}, ListCase{u"dir,lvl", 64, u"out1", 4},
                      ListCase{u" DIR lvl,,altfn", 64, u"out15", 5},
                      // A separator after the last keyword is followed by an empty one, which is no keyword.
                      ListCase{u"dir,", 64, u"", 0}, ListCase{u"dir ", 64, u"", 0},
                      // Read-only keywords have getters and render.
                      ListCase{u"irq", 64, u"41", 2}, ListCase{u"", 64, u"", 0},
                      // An unknown keyword empties everything rendered before it.
                      ListCase{u"dir,colour", 64, u"", 0}, ListCase{u"dir=out", 64, u"", 0},
                      // What does not fit ends the output at the last whole value.
                      ListCase{u"dir,lvl", 8, u"out", 3}, ListCase{u"dir,lvl", 10, u"out1", 4},
                      ListCase{u"dir,lvl", 6, u"", 0}, ListCase{u"lvl,dir", 6, u"1", 1}, ListCase{u"lvl", 2, u"", 0}));

TEST(ConfigRenderValue, NamesNumbersAndTheRoomRule) {
    const PinKeyword& dir = fake::Keywords[0];
    const PinKeyword& altfn = fake::Keywords[2];
    const PinKeyword& mode = fake::Keywords[4];
    WCHAR out[16];
    EXPECT_EQ(PinConfigRenderValue(dir, 1, out, 8), 3u);  // "out" and its terminator in 4 units
    EXPECT_EQ(std::u16string(out), u"out");
    out[0] = u'x';
    EXPECT_EQ(PinConfigRenderValue(dir, 1, out, 7), 0u);
    EXPECT_EQ(out[0], u'x');
    EXPECT_EQ(PinConfigRenderValue(dir, 2, out, 32), 1u);
    EXPECT_EQ(std::u16string(out), u"2");
    EXPECT_EQ(PinConfigRenderValue(altfn, INT32_MIN, out, 32), 11u);
    EXPECT_EQ(std::u16string(out), u"-2147483648");
    EXPECT_EQ(PinConfigRenderValue(altfn, -1, out, 4), 0u);  // "-1" needs 3 units
    EXPECT_EQ(PinConfigRenderValue(mode, 0, out, 32), 0u);
}

// Arbitrary texts of any length: nothing crashes, nothing is written outside the buffers, and
// every setter call carries a value inside its row's range.
TEST(ConfigBadInput, ArbitraryTextsAreHandled) {
    std::mt19937 random(20261222);
    const std::u16string alphabet = u"dirlvaltfnpuomqDIR=, -+0123456789\u00E9\uFFFFx";
    for (int round = 0; round < 400; ++round) {
        fake::Reset();
        std::u16string text(random() % (round < 20 ? 4000 : 80), u' ');
        for (char16_t& c : text) c = alphabet[random() % alphabet.size()];
        PinConfigApply(nullptr, Pin1, fake::Set7, text.c_str());
        for (const fake::SetterCall& call : fake::calls) {
            const PinKeyword& row = fake::Keywords[call.row];
            EXPECT_GE(call.value, row.min);
            EXPECT_LE(call.value, row.max);
        }
        const auto bytes = static_cast<DWORD>(random() % 40);
        GuardedBuffer buffer(32);
        PinConfigRender(nullptr, Pin1, fake::Set7, text.c_str(), buffer.Data(), bytes);
        EXPECT_TRUE(buffer.UntouchedFrom(bytes));
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "ce/registry.h"
#include "ce/text.h"
#include "fake_pins.h"
#include "state_dir_fixture.h"

namespace {

constexpr const WCHAR* SubKey = u"SOFTWARE\\Velmora\\I2C1";

struct StoredValue {
    DWORD type;
    std::vector<BYTE> data;
};

class RegistryView {
public:
    // Creates the key when it is missing and opens it otherwise, so a test can seed values or
    // check for an empty key before anything was stored.
    explicit RegistryView(const WCHAR* subKey) {
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key_, &disposition),
                  static_cast<LONG>(ERROR_SUCCESS));
    }
    ~RegistryView() { RegCloseKey(key_); }
    std::optional<StoredValue> Get(const WCHAR* name) const {
        // A value of more than 4096 bytes fails the query and reads as missing.
        std::vector<BYTE> data(4096);
        DWORD type = 0;
        auto bytes = static_cast<DWORD>(data.size());
        if (RegQueryValueExW(key_, name, nullptr, &type, data.data(), &bytes) != ERROR_SUCCESS) return std::nullopt;
        // Cut to the stored byte count, so comparisons also see the terminator or its absence.
        data.resize(bytes);
        return StoredValue{type, data};
    }
    std::vector<std::u16string> Names() const {
        std::vector<std::u16string> names;
        for (DWORD index = 0;; ++index) {
            WCHAR name[256];
            // Set again for each value, because the call overwrites it with the length of the name
            // just read.
            DWORD units = 256;
            if (RegEnumValueW(key_, index, name, &units, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name);
        }
        return names;
    }
    // ASSERT_EQ leaves only this function: after a failed write the test is marked failed, but its
    // body runs on.
    void Put(const WCHAR* name, DWORD type, const void* data, DWORD bytes) {
        ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), bytes),
                  static_cast<LONG>(ERROR_SUCCESS));
    }
    void PutText(const WCHAR* name, const std::u16string& text) {
        // The terminator counts as part of the value: "lvl=1" is stored as 12 bytes.
        Put(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    }

private:
    HKEY key_ = nullptr;
};

std::vector<BYTE> TextBytes(const std::u16string& text) {
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return {bytes, bytes + (text.size() + 1) * sizeof(WCHAR)};
}

class ConfigStore : public ce_testing::FreshModuleTest {
protected:
    void SetUp() override {
        fake::Reset();
        handle_ = GpioCommonInit(fake::Family, SubKey);
        ASSERT_NE(handle_, nullptr);
    }
    // Also runs when SetUp failed; the handle is then null, which the call answers with FALSE.
    void TearDown() override { GpioCommonDeinit(handle_); }
    GpioHandle handle_ = nullptr;
};

TEST_F(ConfigStore, StoresTheTextAsGivenUnderThePinNameGiven) {
    // Stored by its connector name, with the caller's own spelling and terminator.
    EXPECT_TRUE(GpioCommonSetConfig(handle_, 0x200005, 0, u"DIR=OUT  lvl 1", FALSE));
    // The lower 16 bits of the PinId choose the fake pin, here 5.
    EXPECT_EQ(fake::pins[5].dir, 1);
    RegistryView registry(SubKey);
    const std::optional<StoredValue> stored = registry.Get(u"zentaropin_5");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, REG_SZ);
    EXPECT_EQ(stored->data, TextBytes(u"DIR=OUT  lvl 1"));
    EXPECT_EQ(registry.Names(), std::vector<std::u16string>{u"zentaropin_5"});
}

TEST_F(ConfigStore, ANewTextReplacesThePinsTextWhole) {
    EXPECT_TRUE(GpioCommonSetConfig(handle_, 0x100003, 0, u"dir=out", FALSE));
    EXPECT_TRUE(GpioCommonSetConfig(handle_, 0x100003, 0, u"lvl=1", FALSE));
    RegistryView registry(SubKey);
    // The earlier dir=out is gone from the key, so a later load would restore only the level.
    EXPECT_EQ(registry.Get(u"gpio_3")->data, TextBytes(u"lvl=1"));
    EXPECT_EQ(registry.Names().size(), 1u);
}

TEST_F(ConfigStore, NothingIsStoredWhenNotAskedOrNotApplied) {
    EXPECT_TRUE(GpioCommonSetConfig(handle_, 0x100001, 0, u"lvl=1", TRUE));
    // dir takes names, not numbers, so the second pair is refused after the first has reached the
    // pin.
    EXPECT_FALSE(GpioCommonSetConfig(handle_, 0x100002, 0, u"lvl=1,dir=1", FALSE));
    EXPECT_EQ(fake::pins[2].lvl, 1);  // applied up to the bad pair, still not stored
    EXPECT_FALSE(GpioCommonSetConfig(handle_, 0xFFFF0001, 0, u"lvl=1", FALSE));
    EXPECT_TRUE(RegistryView(SubKey).Names().empty());

    // Without a sub-key there is nowhere to store; both the store and the load still report
    // success.
    GpioHandle unkeyed = GpioCommonInit(fake::Family, nullptr);
    EXPECT_TRUE(GpioCommonSetConfig(unkeyed, 0x100001, 0, u"lvl=1", FALSE));
    EXPECT_TRUE(GpioCommonLoadFromRegistry(unkeyed));
    GpioCommonDeinit(unkeyed);
    EXPECT_FALSE(GpioCommonSetConfig(nullptr, 0x100001, 0, u"lvl=1", FALSE));
}

TEST_F(ConfigStore, AKeyThatCannotBeCreatedFailsTheStoreAndTheLoad) {
    // An empty name inside the path is refused by the registry (invalid parameter, 87).
    GpioHandle handle = GpioCommonInit(fake::Family, u"SOFTWARE\\\\Velmora");
    ASSERT_NE(handle, nullptr);
    DebugCapture debug;
    EXPECT_FALSE(GpioCommonSetConfig(handle, 0x100001, 0, u"lvl=1", FALSE));
    EXPECT_EQ(fake::pins[1].lvl, 1);  // applied all the same
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{"Error RegCreateKeyEx =87 \r\n"});
    debug.Clear();
    // The load fails without a message of its own, hence the Clear before it.
    EXPECT_FALSE(GpioCommonLoadFromRegistry(handle));
    EXPECT_TRUE(debug.Lines().empty());
    GpioCommonDeinit(handle);
}

TEST_F(ConfigStore, AnInvalidPinGetsTheFamilyResult) {
    GpioFamilyDesc tegraLike = fake::Family;
    // The family decides what a refused PinId returns. With TRUE the call reports success although
    // no setter ran; the plain fake family gives FALSE.
    tegraLike.config.invalidPinResult = TRUE;
    GpioHandle handle = GpioCommonInit(tegraLike, SubKey);
    EXPECT_TRUE(GpioCommonSetConfig(handle, InvalidPinId, 0, u"lvl=1", FALSE));
    EXPECT_TRUE(fake::calls.empty());
    GpioCommonDeinit(handle);
}

TEST_F(ConfigStore, APinWithoutPrefixIsStoredByItsWholeValue) {
    EXPECT_TRUE(GpioCommonSetConfig(handle_, 0x220001, 0, u"lvl=1", FALSE));
    RegistryView registry(SubKey);
    // Type 0x22 has no name prefix, so the whole PinId goes into the name: 0x220001 is 2228225 in
    // decimal.
    EXPECT_TRUE(registry.Get(u"io_2228225"));
    // Loading finds the same PinId again.
    fake::Reset();
    EXPECT_TRUE(GpioCommonLoadFromRegistry(handle_));
    // The reset dropped the call made by the store, so this one comes from the load.
    ASSERT_EQ(fake::calls.size(), 1u);
    EXPECT_EQ(fake::calls[0].pin, 0x220001u);
}

TEST_F(ConfigStore, LoadAppliesPinTextsAndSkipsEverythingElse) {
    RegistryView registry(SubKey);
    const DWORD seven = 7;
    registry.Put(u"zentaropin_7", REG_DWORD, &seven, sizeof seven);
    registry.PutText(u"BitRateHz", u"lvl=1");
    registry.PutText(u"gpio_1", u"dir=out,lvl=1");
    registry.Put(u"gpio_2", REG_BINARY, u"lvl=1", 12);
    // Longer than the 512 bytes the load reads: skipped, not cut.
    registry.PutText(u"gpio_3", u"lvl=1" + std::u16string(300, u' '));
    registry.PutText(u"  GPIO_4", u"altfn=4");
    // Stored without a terminator and with an odd byte count.
    registry.Put(u"gpio_5", REG_SZ, u"altfn=6", 15);
    registry.PutText(u"sodimm_6", u"lvl=1");

    EXPECT_TRUE(GpioCommonLoadFromRegistry(handle_));
    EXPECT_EQ(fake::calls,
              (std::vector<fake::SetterCall>{{0x100001, 1, 0}, {0x100001, 1, 1}, {0x100004, 4, 2}, {0x100005, 6, 2}}));
    // Nothing is written back.
    EXPECT_EQ(registry.Names().size(), 8u);
    EXPECT_EQ(registry.Get(u"gpio_1")->data, TextBytes(u"dir=out,lvl=1"));
}

TEST_F(ConfigStore, LoadGivesTheResultOfTheLastTextApplied) {
    RegistryView registry(SubKey);
    registry.PutText(u"gpio_1", u"lvl=1");
    registry.PutText(u"gpio_2", u"lvl=7");
    // lvl=7 is outside 0 to 1, and gpio_2 is the last text applied.
    EXPECT_FALSE(GpioCommonLoadFromRegistry(handle_));
    registry.PutText(u"gpio_3", u"lvl=1");
    // gpio_2 still fails in this load, but the good gpio_3 comes after it and sets the result.
    EXPECT_TRUE(GpioCommonLoadFromRegistry(handle_));
    EXPECT_FALSE(GpioCommonLoadFromRegistry(nullptr));
}

TEST_F(ConfigStore, LoadSurvivesValuesOfAnyTypeAndSize) {
    RegistryView registry(SubKey);
    // A fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937 random(4242);
    const std::vector<DWORD> types{REG_SZ, REG_BINARY, REG_DWORD, REG_NONE};
    for (int i = 0; i < 60; ++i) {
        // Sizes from 0 to 1099 bytes fall on both sides of the 512 bytes the load reads.
        std::vector<BYTE> data(random() % 1100);
        for (BYTE& b : data) b = static_cast<BYTE>(random());
        // Eight names for 60 writes: later values replace earlier ones, with another type and
        // size.
        const std::u16string name = u"gpio_" + Utf8ToUtf16(std::to_string(i % 8));
        registry.Put(name.c_str(), types[random() % types.size()], data.data(), static_cast<DWORD>(data.size()));
    }
    // The result depends on the last random text, so only the values that reached the setters are
    // checked.
    GpioCommonLoadFromRegistry(handle_);
    for (const fake::SetterCall& call : fake::calls) {
        EXPECT_GE(call.value, fake::Keywords[call.row].min);
        EXPECT_LE(call.value, fake::Keywords[call.row].max);
    }
}

TEST_F(ConfigStore, GetConfigResultsInBytes) {
    fake::pins[1] = {.dir = 1, .lvl = 0, .altfn = 2, .pull = 0, .mode = 1};
    WCHAR buffer[64];
    // The result counts bytes with the terminator: 41 characters give 84.
    EXPECT_EQ(GpioCommonGetConfig(handle_, 0x100001, nullptr, buffer, sizeof buffer), 2u * (41 + 1));
    EXPECT_EQ(std::u16string(buffer), u"dir=out,lvl=0,altfn=2,pull=down,mode=slow");
    EXPECT_EQ(GpioCommonGetConfig(handle_, 0x100001, u"dir,altfn", buffer, sizeof buffer), 2u * (4 + 1));
    // Two bytes hold just the terminator, which is written and counted; one byte holds nothing and
    // gives 0.
    EXPECT_EQ(GpioCommonGetConfig(handle_, 0x100001, nullptr, buffer, 2), 2u);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(GpioCommonGetConfig(handle_, 0x100001, nullptr, buffer, 1), 0u);
    EXPECT_EQ(GpioCommonGetConfig(handle_, 0x100001, nullptr, nullptr, 64), 0u);
    buffer[0] = u'x';
    // An invalid pin reports the two bytes of an empty text but leaves the buffer as it was.
    EXPECT_EQ(GpioCommonGetConfig(handle_, 0xFFFF1234, nullptr, buffer, sizeof buffer), 2u);
    EXPECT_EQ(buffer[0], u'x');
}

TEST_F(ConfigStore, GetConfigValueMatchesCaseAndSkipsTheReadFilter) {
    fake::pins[1].pull = 3;  // the read filter would show it as "up" (6)
    INT value = 99;
    // Success returns the size of the INT, 4 bytes.
    EXPECT_EQ(GpioCommonGetConfigValue(handle_, 0x100001, u"pull", &value), 4u);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(GpioCommonGetConfigValue(handle_, 0x100001, u"irq", &value), 4u);
    EXPECT_EQ(value, 41);
    value = 99;
    // The keyword must match in case here, unlike in a configuration text, where "DIR" works too.
    EXPECT_EQ(GpioCommonGetConfigValue(handle_, 0x100001, u"Dir", &value), 0u);
    EXPECT_EQ(GpioCommonGetConfigValue(handle_, 0x100001, u"colour", &value), 0u);
    // An invalid pin also returns 4 but leaves the value alone, so the count does not prove that a
    // value was written.
    EXPECT_EQ(GpioCommonGetConfigValue(handle_, 0xFFFFFFFF, u"dir", &value), 4u);
    EXPECT_EQ(value, 99);
    EXPECT_EQ(GpioCommonGetConfigValue(handle_, 0x100001, u"dir", nullptr), 0u);
}

}  // namespace

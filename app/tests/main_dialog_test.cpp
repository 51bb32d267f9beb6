// The main dialog driven as a user would, on the recording back-end: what the start shows,
// what each control changes, Read and Write, and closing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app_fixture.h"
#include "app_settings.h"
#include "ce/files.h"
#include "ce/text.h"
#include "main_dialog.h"
#include "main_dialog_driver.h"

namespace {

using namespace main_dialog_testing;
using i2c_testing::Bus;
using ::testing::ElementsAre;

// Runs the real dialog against a recording bus and checks three things after each user action: the
// text and state of the controls, the transfers the bus recorded, and the choices kept in
// g_app.settings. A test first prepares pins, settings and bus answers, because the dialog takes
// them up when it starts. It then hands RunMainDialog a lambda that clicks, types and selects
// while the dialog is up. The dialog closes once the lambda returns, so the settings file is
// looked at after that. A failed ASSERT inside a lambda leaves only the lambda, and the code after
// RunMainDialog still runs.
constexpr PinId Sodimm(DWORD pin) { return MakePinId(PinTypeSodimm, pin); }

class MainDialog : public FreshAppTest {
protected:
    // The base set-up comes first, since the program state and the stored pins build on it.
    // Instance 1 gets pins here so that a test which stores none itself still finds one entry,
    // I2C1, in the instance list.
    void SetUp() override {
        FreshAppTest::SetUp();
        PrepareProgram();
        StorePins(1, Sodimm(194), Sodimm(196));
    }
    // The last transfer the dialog made.
    i2c_testing::RecordedTransfer lastTransfer() {
        // ASSERT cannot be used in a function that returns a value, so an empty record is reported
        // here and a default transfer is returned instead of calling back() on an empty vector.
        // The result is a copy, so it stays as it was when later clicks add transfers.
        EXPECT_FALSE(Bus().transfers.empty());
        return Bus().transfers.empty() ? i2c_testing::RecordedTransfer{} : Bus().transfers.back();
    }
};

TEST_F(MainDialog, InstanceListOffersTheInstancesWithPinsAndFallsBackToTheFirst) {
    StorePins(2, Sodimm(10), Sodimm(12));
    StorePins(3, MakePinId(PinTypeMxm, 5), MakePinId(PinTypeExt, 7));
    StorePins(9, Sodimm(20), Sodimm(22));
    StorePins(4, Sodimm(30), 0);                     // no data pin
    StorePins(5, MakePinId(0xFFFF, 1), Sodimm(32));  // connector type -1
    const struct {
        LONG saved;
        const char16_t* selected;
        LONG instanceAfterStart;
        const char16_t* pins;
    } cases[] = {
        {3, u"I2C3", 3, u"PinsMapping:\nSCL:MXM5\nSDA:EXT7"},
        {9, u"I2C9", 9, u"PinsMapping:\nSCL:SODIMM20\nSDA:SODIMM22"},
        // An instance not offered falls back to the first entry, which is the instance then.
        {4, u"I2C1", 1, u"PinsMapping:\nSCL:SODIMM194\nSDA:SODIMM196"},
        {0, u"I2C1", 1, u"PinsMapping:\nSCL:SODIMM194\nSDA:SODIMM196"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        g_app.settings.instance = c.saved;
        RunMainDialog([&](HWND dialog) {
            EXPECT_THAT(ListEntries(dialog, IdcInstance), ElementsAre(u"I2C1", u"I2C2", u"I2C3", u"I2C9"));
            EXPECT_EQ(DlgText(dialog, IdcInstance), c.selected);
            EXPECT_EQ(g_app.settings.instance, c.instanceAfterStart);
            EXPECT_EQ(DlgText(dialog, IdcPinMapping), c.pins);
            EXPECT_EQ(Bus().calls.back(), "create " + Utf16ToUtf8(c.selected));
        });
    }
}

// No instance qualifies: an empty list, no handle, and every transfer fails.
TEST_F(MainDialog, WithoutInstancesTheListIsEmptyAndTransfersFail) {
    // Held for the whole test, so it covers the dialog's start, its transfers and its closing. The
    // pins of instance 1 are still stored, which shows that pins alone do not put an instance in
    // the list.
    i2c_testing::NoBackendScope noBackend;
    RunMainDialog([&](HWND dialog) {
        EXPECT_TRUE(ListEntries(dialog, IdcInstance).empty());
        EXPECT_EQ(g_app.settings.instance, 0);
        EXPECT_EQ(g_app.handle, nullptr);
        EXPECT_EQ(DlgText(dialog, IdcPinMapping), u"");
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        EXPECT_EQ(DlgText(dialog, IdcData), u"FAIL");
        // Typing replaces the FAIL left by Read, so the FAIL checked next can only come from
        // Write.
        ASSERT_TRUE(CeUiTestType(dialog, IdcData, u"1"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        EXPECT_EQ(DlgText(dialog, IdcData), u"FAIL");
        ASSERT_TRUE(CeUiTestClick(dialog, IdcScan));
        // The scan runs on its own thread. Read being enabled again is the sign that it has ended,
        // and only then is the list checked.
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IdcRead)) != 0; }));
        EXPECT_TRUE(ListEntries(dialog, IdcSlaveAddress).empty());
    });
    // With no instance to choose, closing still writes the file, with 0 as the instance.
    EXPECT_NE(ReadSettingsFile().find("instance=0\n"), std::string::npos);
}

// An instance the settings file names without a number: the dialog uses the first entry and
// saves that one, so that the next command line opens it too.
TEST_F(MainDialog, AFallbackInstanceIsSavedAsTheOneUsed) {
    StorePins(3, Sodimm(10), Sodimm(12));
    std::FILE* file = CeOpenModuleFile(kSettingsPath, "w");
    ASSERT_NE(file, nullptr);
    std::fputs("[i2c]\ninstance=''\n", file);
    std::fclose(file);
    g_app.settings = LoadSettings(kSettingsPath);
    ASSERT_EQ(g_app.settings.instance, 0);
    RunMainDialog([&](HWND dialog) {
        EXPECT_EQ(DlgText(dialog, IdcInstance), u"I2C1");
        EXPECT_EQ(Bus().calls.back(), "create I2C1");
    });
    EXPECT_NE(ReadSettingsFile().find("\ninstance=1\n"), std::string::npos) << ReadSettingsFile();
}

TEST_F(MainDialog, ChoosingAnInstanceReplacesTheHandleAndItsPinDisplay) {
    // Connector type 7 has no name of its own, so its pin is shown as UNKNOWN followed by the pin
    // number.
    StorePins(2, MakePinId(7, 1), MakePinId(PinTypeGpio, 4000));
    RunMainDialog([&](HWND dialog) {
        // The argument is the position in the list, counted from 0, so 1 picks I2C2 here.
        ASSERT_TRUE(CeUiTestSelect(dialog, IdcInstance, 1));
        EXPECT_EQ(g_app.settings.instance, 2);
        // A GPIO that no connector pin carries stays a GPIO number.
        EXPECT_EQ(DlgText(dialog, IdcPinMapping), u"PinsMapping:\nSCL:UNKNOWN1\nSDA:GPIO4000");
        // The order matters: the old handle is given back before the new one is created, so the
        // dialog never holds two at once here.
        EXPECT_THAT(std::vector<std::string>(Bus().calls.end() - 2, Bus().calls.end()),
                    ElementsAre("release", "create I2C2"));
    });
}

// The wheel turned over the instance list while the user types in the data field leaves the
// instance and its handle alone; with the list focused it chooses the next instance.
TEST_F(MainDialog, TheWheelTurnsOnlyTheFocusedControl) {
    StorePins(2, Sodimm(10), Sodimm(12));
    RunMainDialog([&](HWND dialog) {
        for (int presses = 0; presses < 32 && CeUiTestFocus(dialog) != IdcData; ++presses) CeUiTestKey(dialog, VK_TAB);
        ASSERT_EQ(CeUiTestFocus(dialog), IdcData);
        const std::size_t calls = Bus().calls.size();
        ASSERT_TRUE(CeUiTestWheel(dialog, IdcInstance, -1));
        EXPECT_EQ(DlgText(dialog, IdcInstance), u"I2C1");
        EXPECT_EQ(g_app.settings.instance, 1);
        EXPECT_EQ(Bus().calls.size(), calls);

        for (int presses = 0; presses < 32 && CeUiTestFocus(dialog) != IdcInstance; ++presses) {
            CeUiTestKey(dialog, VK_TAB);
        }
        ASSERT_EQ(CeUiTestFocus(dialog), IdcInstance);
        ASSERT_TRUE(CeUiTestWheel(dialog, IdcData, -1));
        EXPECT_EQ(DlgText(dialog, IdcInstance), u"I2C2");
        EXPECT_EQ(g_app.settings.instance, 2);
        EXPECT_EQ(Bus().calls.back(), "create I2C2");
    });
}

TEST_F(MainDialog, StartShowsTheSavedChoices) {
    const struct {
        AppSettings saved;
        std::vector<int> checked;
        const char16_t* speed;
        const char16_t* customCount;
        bool registerFieldEnabled;
    } cases[] = {
        {{1, 100000, 7, 1, 1}, {IdcAddress7Bit, IdcOffset8Bit, IdcData8Bit}, u"100", u"", true},
        {{1, 400000, 10, 2, 2}, {IdcAddress10Bit, IdcOffset16Bit, IdcData16Bit}, u"400", u"", true},
        {{1, 250000, 7, 3, 3}, {IdcAddress7Bit, IdcOffset24Bit, IdcData24Bit}, u"400", u"", true},
        {{1, 100000, 7, 4, 4}, {IdcAddress7Bit, IdcOffset32Bit, IdcData32Bit}, u"100", u"", true},
        {{1, 100000, 7, 0, 255}, {IdcAddress7Bit, IdcOffsetNone, IdcDataString}, u"100", u"", false},
        {{1, 100000, 7, 1, 7}, {IdcAddress7Bit, IdcOffset8Bit, IdcDataCustom}, u"100", u"7", true},
        {{1, 100000, 7, 9, 0}, {IdcAddress7Bit}, u"100", u"", true},  // codes without a button
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.saved.dataWidth << " code " << c.saved.offsetWidth);
        g_app.settings = c.saved;
        RunMainDialog([&](HWND dialog) {
            for (int id = IdcAddress7Bit; id <= IdcDataLittleEndian; ++id) {
                const bool expected = std::count(c.checked.begin(), c.checked.end(), id) != 0 ||
                    id == IdcOffsetBigEndian || id == IdcDataBigEndian;
                if (IsDlgButtonChecked(dialog, id) != (expected ? BST_CHECKED : BST_UNCHECKED)) {
                    ADD_FAILURE() << "button " << id << " should be " << (expected ? "checked" : "unchecked");
                }
            }
            EXPECT_EQ(DlgText(dialog, IdcSpeed), c.speed);
            EXPECT_EQ(DlgText(dialog, IdcDataCustomCount), c.customCount);
            EXPECT_EQ(DlgText(dialog, IdcRegister), u"0x00");
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IdcRegister)) != 0, c.registerFieldEnabled);
            EXPECT_EQ(DlgText(dialog, IdcScan), u"Scan");
            WCHAR title[64] = {};
            GetWindowTextW(dialog, title, 64);
            EXPECT_EQ(std::u16string(title), u"Tandrel V1.3");
            // The start changes no setting but the instance.
            EXPECT_EQ(g_app.settings.speed, c.saved.speed);
            EXPECT_EQ(g_app.settings.dataWidth, c.saved.dataWidth);
        });
    }
}

TEST_F(MainDialog, SavedSpeedIsKeptUntilTheListChanges) {
    // Not one of the list's speeds. The list shows 400 for it, but the first Read below still runs
    // at 250000, since transfers take the speed from the settings and not from the list's text.
    g_app.settings.speed = 250000;
    g_app.slaveAddress = 0x50;
    RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        EXPECT_EQ(lastTransfer().params.bitRateHz, 250000u);
        // The list already shows its second entry, so the first is chosen before it to make the
        // later choice of 400 a real change.
        ASSERT_TRUE(CeUiTestSelect(dialog, IdcSpeed, 0));
        EXPECT_EQ(g_app.settings.speed, 100000);
        ASSERT_TRUE(CeUiTestSelect(dialog, IdcSpeed, 1));
        EXPECT_EQ(g_app.settings.speed, 400000);
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        EXPECT_EQ(lastTransfer().params.bitRateHz, 400000u);
    });
}

TEST_F(MainDialog, RadioButtonsChangeTheTransfer) {
    RunMainDialog([&](HWND dialog) {
        // 0x2A3 is 675, which is above the 7-bit limit of 127 and so needs the 10-bit button
        // clicked next.
        ASSERT_TRUE(CeUiTestType(dialog, IdcSlaveAddress, u"0x2A3"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcAddress10Bit));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcOffset16Bit));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcOffsetLittleEndian));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcData16Bit));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcDataLittleEndian));
        ASSERT_TRUE(CeUiTestType(dialog, IdcRegister, u"0x1234"));
        ASSERT_TRUE(CeUiTestType(dialog, IdcData, u"0xABCD"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        i2c_testing::RecordedTransfer written = lastTransfer();
        EXPECT_EQ(written.params.slaveAddr, 0x2A3u);
        EXPECT_EQ(written.params.slaveAddrSize, 10u);
        // The register bytes go out before the data, each in its own byte order: 0x1234 becomes 34
        // 12 and 0xABCD becomes CD AB.
        EXPECT_THAT(written.BusBytes(), ElementsAre(0x34, 0x12, 0xCD, 0xAB));

        ASSERT_TRUE(CeUiTestClick(dialog, IdcOffsetNone));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IdcRegister)));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcDataBigEndian));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        // Without an offset the register field is ignored, although it still holds 0x1234, and
        // only the two data bytes are sent, now high byte first.
        EXPECT_THAT(lastTransfer().BusBytes(), ElementsAre(0xAB, 0xCD));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcOffset24Bit));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IdcRegister)));
        // Only one button of each group stays checked.
        EXPECT_EQ(IsDlgButtonChecked(dialog, IdcOffsetNone), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IdcData16Bit), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, IdcAddress7Bit), BST_UNCHECKED);
    });
    // The choices outlive the dialog in g_app.settings. The offset width is that of the last
    // click, 24 bits, so 3 bytes.
    EXPECT_EQ(g_app.settings.slaveAddrSize, 10);
    EXPECT_EQ(g_app.settings.offsetWidth, 3);
    EXPECT_EQ(g_app.settings.dataWidth, 2);
}

// Each group of radio buttons excludes only its own members.
TEST_F(MainDialog, RadioGroupsAreIndependent) {
    const std::vector<std::vector<int>> groups{
        {IdcAddress7Bit, IdcAddress10Bit},
        {IdcOffsetNone, IdcOffset8Bit, IdcOffset16Bit, IdcOffset24Bit, IdcOffset32Bit},
        {IdcOffsetBigEndian, IdcOffsetLittleEndian},
        {IdcData8Bit, IdcData16Bit, IdcData24Bit, IdcData32Bit, IdcDataString, IdcDataCustom},
        {IdcDataBigEndian, IdcDataLittleEndian},
    };
    RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestType(dialog, IdcDataCustomCount, u"5"));  // without a count its button is refused
        for (const auto& group : groups) {
            for (int clicked : group) {
                ASSERT_TRUE(CeUiTestClick(dialog, clicked));
                for (const auto& other : groups) {
                    int checked = 0;
                    for (int id : other) checked += IsDlgButtonChecked(dialog, id) == BST_CHECKED;
                    EXPECT_EQ(checked, 1) << "after clicking " << clicked << ", group of " << other.front();
                }
                EXPECT_EQ(IsDlgButtonChecked(dialog, clicked), BST_CHECKED);
            }
        }
    });
}

TEST_F(MainDialog, ReadShowsTheValueInItsWidthOrFail) {
    // `received` is in bus order. The shown value has two lowercase hex digits for each byte of
    // the width, so 00 12 reads as 0x0012 and keeps its leading zeros. The last case repeats the
    // bytes of the second, so only the failing bus can cause its FAIL.
    const struct {
        int widthButton;
        bool littleEndian;
        std::vector<BYTE> received;
        bool fails;
        const char16_t* shown;
    } cases[] = {
        {IdcData8Bit, false, {0x05}, false, u"0x05"},
        {IdcData16Bit, false, {0x00, 0x12}, false, u"0x0012"},
        {IdcData16Bit, true, {0x12, 0x00}, false, u"0x0012"},
        {IdcData24Bit, false, {0xAB, 0xCD, 0xEF}, false, u"0xabcdef"},
        {IdcData32Bit, true, {0x78, 0x56, 0x34, 0x12}, false, u"0x12345678"},
        {IdcData16Bit, false, {0x00, 0x12}, true, u"FAIL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.shown));
        // The bus is set before the dialog runs, and both values are replaced in each round so
        // that no answer or failure carries over from the case before.
        Bus().readBytes.assign(c.received.begin(), c.received.end());
        Bus().failReads = c.fails;
        RunMainDialog([&](HWND dialog) {
            ASSERT_TRUE(CeUiTestClick(dialog, c.widthButton));
            ASSERT_TRUE(CeUiTestClick(dialog, c.littleEndian ? IdcDataLittleEndian : IdcDataBigEndian));
            ASSERT_TRUE(CeUiTestType(dialog, IdcSlaveAddress, u"0x50"));
            ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
            EXPECT_EQ(DlgText(dialog, IdcData), c.shown);
            // The width button decides how many bytes are asked for, for example 3 with the 24-bit
            // button.
            EXPECT_EQ(lastTransfer().length, c.received.size());
            EXPECT_EQ(lastTransfer().params.slaveAddr, 0x50u);
        });
    }
}

// Read and Write address the same register, the field's number in the offset width chosen.
TEST_F(MainDialog, RegisterFieldIsReadAsTheDialogsNumbers) {
    const struct {
        const char16_t* typed;
        DWORD registerAddress;
    } cases[] = {
        {u"0x10", 0x10},
        {u"0x0b1", 1},
        {u"16", 16},
        {u"0x12345", 0x12345},
        {u"", 0},
        {u"zz", 0},
        {u"99999999999999999999", 0x630FFFFF},  // 32-bit wrap-around
    };
    RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestClick(dialog, IdcOffset32Bit));
        for (const auto& c : cases) {
            SCOPED_TRACE(Utf16ToUtf8(c.typed));
            ASSERT_TRUE(CeUiTestType(dialog, IdcRegister, c.typed));
            for (int button : {IdcRead, IdcWrite}) {
                ASSERT_TRUE(CeUiTestClick(dialog, button));
                EXPECT_EQ(lastTransfer().params.registerAddr, c.registerAddress);
                EXPECT_EQ(lastTransfer().params.registerAddrSize, 32u);
            }
        }
        // The same field in 24 bits: the number's low three bytes ahead of the data, both ways.
        ASSERT_TRUE(CeUiTestClick(dialog, IdcOffset24Bit));
        ASSERT_TRUE(CeUiTestType(dialog, IdcRegister, u"0x12345678"));
        ASSERT_TRUE(CeUiTestType(dialog, IdcData, u"0xAB"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        EXPECT_THAT(lastTransfer().BusBytes(), ElementsAre(0x34, 0x56, 0x78, 0xAB));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        EXPECT_EQ(lastTransfer().params.registerAddr & 0xFFFFFF, 0x345678u);
        EXPECT_EQ(lastTransfer().params.registerAddrSize, 24u);
    });
}

TEST_F(MainDialog, WriteSendsTheValueAndShowsFailOnlyOnFailure) {
    // The width sets how many bytes go out, not the text: an empty field still sends four zeros.
    // Too large a number keeps its low 32 bits, so 0x1234567890 sends 34 56 78 90. 10^127 is a
    // multiple of 2^32, so one less than it has all 32 low bits set.
    const struct {
        std::u16string typed;
        std::vector<BYTE> sent;
    } values[] = {
        {u"", {0, 0, 0, 0}},
        {u"zz", {0, 0, 0, 0}},
        {u"0x1234567890", {0x34, 0x56, 0x78, 0x90}},
        {std::u16string(300, u'9'), {0xFF, 0xFF, 0xFF, 0xFF}},  // 127 nines: 10^127 - 1 modulo 2^32
    };
    RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestClick(dialog, IdcData32Bit));
        for (const auto& c : values) {
            ASSERT_TRUE(CeUiTestType(dialog, IdcData, c.typed.c_str()));
            ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
            EXPECT_EQ(lastTransfer().data, c.sent) << Utf16ToUtf8(c.typed);
        }
        // A slave address field with more than it reads: the first 127 characters count.
        ASSERT_TRUE(CeUiTestType(dialog, IdcSlaveAddress, (u"0x" + std::u16string(124, u'0') + u"51").c_str()));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        // The typed text has 2 + 124 + 2 = 128 characters, so the final 1 is cut off and the 5
        // before it is the whole value.
        EXPECT_EQ(lastTransfer().params.slaveAddr, 5u);
        ASSERT_TRUE(CeUiTestType(dialog, IdcData, u"0x12345678"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        EXPECT_THAT(lastTransfer().data, ElementsAre(0x12, 0x34, 0x56, 0x78));
        EXPECT_EQ(DlgText(dialog, IdcData), u"0x12345678");  // left as typed

        // A write can fail in two ways, and both must show FAIL: the transfer itself fails, or,
        // further down, the bus cannot be opened.
        Bus().failWrites = true;
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        EXPECT_EQ(DlgText(dialog, IdcData), u"FAIL");
        Bus().failWrites = false;
        Bus().openSucceeds = false;
        // Replaces the FAIL of the write before, which would otherwise satisfy the check below
        // without a new failure.
        ASSERT_TRUE(CeUiTestType(dialog, IdcData, u"1"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        EXPECT_EQ(DlgText(dialog, IdcData), u"FAIL");
    });
}

TEST_F(MainDialog, StringWriteSendsTheUnescapedLowBytes) {
    // The doubled backslashes are C++ source, so the first case types AB\r\n as six characters. An
    // unknown escape such as \q sends nothing, and neither does a lone backslash at the end.
    // Unlike a value, a string sends as many bytes as its text gives, so an empty field makes a
    // transfer without data.
    const struct {
        std::u16string typed;
        std::vector<BYTE> sent;
    } cases[] = {
        {u"AB\\r\\n", {0x41, 0x42, 0x0D, 0x0A}},
        {u"A\\qB", {0x41, 0x42}},
        {u"AB\\", {0x41, 0x42}},
        {u"\\\\\\'\\\"\\t", {'\\', '\'', '"', '\t'}},
        {u"\u0141x", {0x41, 'x'}},  // the low byte of each unit
        {u"", {}},
        {std::u16string(300, u'z'), std::vector<BYTE>(127, 'z')},  // at most 127 characters
    };
    RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestType(dialog, IdcSlaveAddress, u"0x50"));
        ASSERT_TRUE(CeUiTestType(dialog, IdcRegister, u"0x10"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcDataString));
        for (const auto& c : cases) {
            SCOPED_TRACE(Utf16ToUtf8(c.typed));
            ASSERT_TRUE(CeUiTestType(dialog, IdcData, c.typed.c_str()));
            ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
            EXPECT_EQ(lastTransfer().data, c.sent);
            EXPECT_EQ(lastTransfer().params.registerAddr, 0x10u);
        }
    });
}

// What a String read shows writes back the very bytes it read: every byte value, in reads as
// long as the field can show.
TEST_F(MainDialog, StringReadWrittenBackSendsTheBytesRead) {
    RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestType(dialog, IdcSlaveAddress, u"0x50"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcDataString));
        for (unsigned first = 0; first < 256; first += 31) {
            SCOPED_TRACE(first);
            std::vector<BYTE> piece;
            for (unsigned byte = first; byte < std::min(256u, first + 31); ++byte)
                piece.push_back(static_cast<BYTE>(byte));
            ASSERT_TRUE(CeUiTestType(dialog, IdcDataCustomCount, Utf8ToUtf16(std::to_string(piece.size())).c_str()));
            Bus().readBytes.assign(piece.begin(), piece.end());
            ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
            ASSERT_NE(DlgText(dialog, IdcData), u"FAIL");
            EXPECT_EQ(SendDlgItemMessageW(dialog, IdcData, EM_GETSEL, 0, 0), 0);  // shown from its start
            ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
            EXPECT_EQ(lastTransfer().data, piece);
        }
        ASSERT_TRUE(CeUiTestType(dialog, IdcData, u"\\x41\\x7a\\xfF"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        EXPECT_THAT(lastTransfer().data, ElementsAre(0x41, 0x7A, 0xFF));
    });
}

// The byte count beside the String button: a data width of its own, and the length of string
// reads, shown escaped; a value never takes more than four bytes.
TEST_F(MainDialog, CustomCountAndStringModeReadStrings) {
    const BYTE received[] = {'A', '\\', '\r', '\n', 0x00, 0xFF, '"'};
    Bus().readBytes.assign(std::begin(received), std::end(received));
    RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestType(dialog, IdcDataCustomCount, u"7"));
        EXPECT_EQ(g_app.settings.dataWidth, 1);  // its button is not checked yet
        ASSERT_TRUE(CeUiTestClick(dialog, IdcDataCustom));
        EXPECT_EQ(g_app.settings.dataWidth, 7);
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        EXPECT_EQ(lastTransfer().length, 7u);
        EXPECT_EQ(DlgText(dialog, IdcData), u"A\\\\\\r\\n\\x00\\xFF\"");

        // Wider data writes the field's text.
        ASSERT_TRUE(CeUiTestType(dialog, IdcData, u"hi\\n"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcWrite));
        EXPECT_THAT(lastTransfer().data, ElementsAre('h', 'i', '\n'));

        ASSERT_TRUE(CeUiTestType(dialog, IdcDataCustomCount, u"2"));
        EXPECT_EQ(g_app.settings.dataWidth, 2);
        Bus().readBytes = {0x12, 0x34};
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        EXPECT_EQ(DlgText(dialog, IdcData), u"0x1234");

        // String mode reads as many bytes as the count field gives; with no count of 1 to 31 it reads
        // a value, at most its four bytes, and shows only a failure.
        ASSERT_TRUE(CeUiTestClick(dialog, IdcDataString));
        EXPECT_EQ(g_app.settings.dataWidth, 255);
        ASSERT_TRUE(CeUiTestType(dialog, IdcDataCustomCount, u"3"));
        Bus().readBytes = {'x', 'y', 'z'};
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        EXPECT_EQ(lastTransfer().length, 3u);
        EXPECT_EQ(DlgText(dialog, IdcData), u"xyz");
        for (const char16_t* count : {u"", u"0", u"32", u"0xFFFFFFFF"}) {
            SCOPED_TRACE(Utf16ToUtf8(count));
            const std::size_t transfers = Bus().transfers.size();
            ASSERT_TRUE(CeUiTestType(dialog, IdcDataCustomCount, count));
            ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
            EXPECT_EQ(Bus().transfers.size(), transfers + 1);
            EXPECT_EQ(lastTransfer().length, 4u);
            EXPECT_EQ(DlgText(dialog, IdcData), u"xyz");
        }
        ASSERT_TRUE(CeUiTestType(dialog, IdcDataCustomCount, u"31"));
        Bus().failReads = true;
        ASSERT_TRUE(CeUiTestClick(dialog, IdcRead));
        EXPECT_EQ(lastTransfer().length, 31u);
        EXPECT_EQ(DlgText(dialog, IdcData), u"FAIL");
    });
}

// An empty or zero count is no data width: clicked with it, the button goes back to unchecked
// and the width stays; typed while it is checked, the width stays too.
TEST_F(MainDialog, CustomCountEmptyOrZeroIsRefused) {
    RunMainDialog([&](HWND dialog) {
        ASSERT_TRUE(CeUiTestClick(dialog, IdcData16Bit));
        for (const char16_t* count : {u"", u"0", u"0x0"}) {
            SCOPED_TRACE(Utf16ToUtf8(count));
            ASSERT_TRUE(CeUiTestType(dialog, IdcDataCustomCount, count));
            ASSERT_TRUE(CeUiTestClick(dialog, IdcDataCustom));
            EXPECT_EQ(g_app.settings.dataWidth, 2);
            EXPECT_EQ(IsDlgButtonChecked(dialog, IdcDataCustom), BST_UNCHECKED);
            EXPECT_EQ(IsDlgButtonChecked(dialog, IdcData16Bit), BST_CHECKED);
        }
        ASSERT_TRUE(CeUiTestType(dialog, IdcDataCustomCount, u"6"));
        ASSERT_TRUE(CeUiTestClick(dialog, IdcDataCustom));
        EXPECT_EQ(g_app.settings.dataWidth, 6);
        ASSERT_TRUE(CeUiTestType(dialog, IdcDataCustomCount, u""));
        EXPECT_EQ(g_app.settings.dataWidth, 6);
        // Clicked again with the field empty: the width of its own stays, and shows again.
        ASSERT_TRUE(CeUiTestClick(dialog, IdcDataCustom));
        EXPECT_EQ(IsDlgButtonChecked(dialog, IdcDataCustom), BST_CHECKED);
        EXPECT_EQ(DlgText(dialog, IdcDataCustomCount), u"6");
    });
    EXPECT_NE(ReadSettingsFile().find("\ndatawidth=6\n"), std::string::npos) << ReadSettingsFile();
}

TEST_F(MainDialog, ClosingReleasesTheHandleAndWritesTheSettingsFile) {
    INT_PTR result = RunMainDialog([&](HWND dialog) {
        CeUiTestSelect(dialog, IdcSpeed, 1);
        CeUiTestClick(dialog, IdcAddress10Bit);
        CeUiTestClick(dialog, IdcOffset16Bit);
        CeUiTestClick(dialog, IdcData32Bit);
        EXPECT_EQ(ReadSettingsFile(), "");  // nothing is written before the dialog closes
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_app.handle, nullptr);
    EXPECT_EQ(Bus().calls.back(), "release");
    EXPECT_EQ(ReadSettingsFile(), "[i2c]\ninstance=1\nspeed=400000\nslaveaddrsize=10\noffsetwidth=2\ndatawidth=4\n\n");
}

}  // namespace

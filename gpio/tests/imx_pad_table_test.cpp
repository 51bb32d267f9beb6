// The i.MX pad tables against the SoCs' reference data, through the library on the simulated
// modules: each checked GPIO's function and pad options land in the registers the data give,
// GPIOs the SoC lacks have no pad, and one configuration changes exactly the registers it names.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "ce/board_access.h"
#include "ce/debug.h"
#include "ce/kernel.h"
#include "ce/text.h"
#include "gpio.h"
#include "imx_board_process.h"
#include "imx_pad_reference.h"
#include "kernel_map.h"
#include "sim/i2c_bus.h"

namespace {

using imx_reference::ImxPadSpot;
using imx_test::OnBoard;

constexpr DWORD_PTR Imx6Iomux = 0x020E0000;
constexpr DWORD_PTR Imx7LowPowerIomux = 0x302C0000;
constexpr DWORD_PTR Imx7Iomux = 0x30330000;
constexpr DWORD WindowBytes = 0x1000;

constexpr PinId Gpio(DWORD number) { return MakePinId(PinTypeGpio, number); }

// All words of the multiplexer windows, through views of their own.
struct WindowWords {
    DWORD_PTR base;
    std::array<DWORD, WindowBytes / 4> words;
};

std::vector<WindowWords> ReadWindows(std::initializer_list<DWORD_PTR> bases) {
    std::vector<WindowWords> windows;
    for (const DWORD_PTR base : bases) {
        WindowWords window{base, {}};
        void* view = MapRegisters(base, WindowBytes);
        EXPECT_NE(view, nullptr);
        if (view == nullptr) continue;
        for (DWORD i = 0; i < window.words.size(); ++i)
            window.words[i] =
                READ_REGISTER_ULONG(reinterpret_cast<volatile ULONG*>(static_cast<std::byte*>(view) + 4 * i));
        Unmap(view);
        windows.push_back(window);
    }
    return windows;
}

std::vector<WindowWords> MultiplexerWindows(const std::string& board) {
    return board == "imx7" ? ReadWindows({Imx7LowPowerIomux, Imx7Iomux}) : ReadWindows({Imx6Iomux});
}

// The reference gives pad addresses as 64-bit numbers; the i.MX keeps its pads below 4 GiB.
DWORD ReadPhysical(std::uint64_t physical) {
    const auto address = static_cast<DWORD_PTR>(physical);
    for (const WindowWords& window : ReadWindows({address & ~DWORD_PTR{WindowBytes - 1}}))
        return window.words[(address & (WindowBytes - 1)) / 4];
    return 0xDEADBEEF;
}

struct Change {
    DWORD_PTR address;
    DWORD before;
    DWORD after;
};

// The words that differ between two readings.
std::vector<Change> Changes(const std::vector<WindowWords>& before, const std::vector<WindowWords>& after) {
    std::vector<Change> changes;
    for (std::size_t w = 0; w < before.size() && w < after.size(); ++w)
        for (std::size_t i = 0; i < before[w].words.size(); ++i)
            if (before[w].words[i] != after[w].words[i])
                changes.push_back({before[w].base + 4 * i, before[w].words[i], after[w].words[i]});
    return changes;
}

std::string Describe(const std::vector<Change>& changes) {
    std::string text;
    char line[64];
    for (const Change& c : changes) {
        std::snprintf(line, sizeof line, "0x%08lX: 0x%X -> 0x%X\n", static_cast<unsigned long>(c.address), c.before,
                      c.after);
        text += line;
    }
    return text;
}

struct BoardTables {
    const char* board;
    std::span<const ImxPadSpot> spots;
    std::span<const std::uint32_t> missing;
    INT missingAltFn;
    // "pull=down" on a pad pulled up out of reset: the pull bits it leaves.
    DWORD pullMask;
    DWORD pullDownBits;
};

const BoardTables Boards[] = {
    {"imx6", imx_reference::kZentaroImx6PadSpots, imx_reference::kZentaroImx6PadMissing, -2, 0xF000, 0x3000},
    {"imx6-ombrel", imx_reference::kOmbrelImx6PadSpots, imx_reference::kOmbrelImx6PadMissing, -2, 0xF000, 0x3000},
    {"imx7", imx_reference::kImx7PadSpots, imx_reference::kImx7PadMissing, -1, 0x70, 0x10},
};

void PrintTo(const BoardTables& tables, std::ostream* os) { *os << tables.board; }

std::string BoardName(const ::testing::TestParamInfo<BoardTables>& info) {
    std::string name = info.param.board;
    for (char& c : name) c = c == '-' ? '_' : c;
    return name;
}

class ImxPadTables : public ::testing::TestWithParam<BoardTables> {
protected:
    void TearDown() override { GpioDeinit(handle_); }
    GpioHandle handle_ = nullptr;
};

TEST_P(ImxPadTables, EveryCheckedGpioReachesTheRegistersOfItsPad) {
    const BoardTables& tables = GetParam();
    if (!OnBoard(tables.board)) return;
    handle_ = GpioInit(nullptr);
    ASSERT_NE(handle_, nullptr);
    for (const ImxPadSpot& spot : tables.spots) {
        SCOPED_TRACE("GPIO " + std::to_string(spot.gpio));
        ASSERT_TRUE(GpioSetConfig(handle_, Gpio(spot.gpio), 0, u"altfn=3 pull=down", TRUE));
        EXPECT_EQ(ReadPhysical(spot.mux) & 0xF, 3u);
        EXPECT_EQ(ReadPhysical(spot.padControl) & tables.pullMask, tables.pullDownBits);
        EXPECT_EQ(GpioActiveOps().getAltFn(handle_, Gpio(spot.gpio)), 3);
    }
    // A GPIO the SoC lacks has no pad: setting its function and pull changes no register.
    const auto windows = [&] { return MultiplexerWindows(tables.board); };
    const std::vector<WindowWords> before = windows();
    for (const std::uint32_t gpio : tables.missing) {
        SCOPED_TRACE("GPIO " + std::to_string(gpio) + " (none)");
        EXPECT_EQ(GpioActiveOps().getAltFn(handle_, Gpio(gpio)), tables.missingAltFn);
        GpioSetConfig(handle_, Gpio(gpio), 0, u"altfn=3 pull=down", TRUE);
    }
    EXPECT_EQ(Describe(Changes(before, windows())), "");
}

// One configuration of a pad outside the rows the library was first written with, on each
// module type: the words of the multiplexer windows that change are exactly those the SoC's data
// name (multiplexer register, input select, pad control).
TEST_P(ImxPadTables, AConfigurationChangesExactlyTheRegistersOfItsPad) {
    const std::string board = GetParam().board;
    if (!OnBoard(board)) return;
    struct Case {
        const char* board;
        PinId pin;
        const char16_t* text;
        std::vector<Change> expected;
    };
    const Case cases[] = {
        // EIM_D21, GPIO 85 (SODIMM 88): ALT6 I2C1_SCL, SELECT_INPUT 0x868 = 1; pad control 0x528.
        {"imx6", MakePinId(PinTypeSodimm, 88), u"altfn=6", {{Imx6Iomux + 0x158, 5, 6}, {Imx6Iomux + 0x868, 0, 1}}},
        {"imx6", MakePinId(PinTypeSodimm, 88), u"pull=down", {{Imx6Iomux + 0x528, 0x1B0B0, 0x130B0}}},
        // GPIO_1, GPIO 1 (MXM 4): ALT0 ESAI_RX_CLK, SELECT_INPUT 0x86C = 1; pad control 0x5F4.
        {"imx6-ombrel", MakePinId(PinTypeMxm, 4), u"altfn=0", {{Imx6Iomux + 0x224, 5, 0}, {Imx6Iomux + 0x86C, 0, 1}}},
        {"imx6-ombrel", MakePinId(PinTypeMxm, 4), u"slew=fast", {{Imx6Iomux + 0x5F4, 0x1B0B0, 0x1B0B1}}},
        // GPIO1_IO09, GPIO 9 (SODIMM 28): ALT3 UART3_RX, SELECT_INPUT 0x704 = 1; pad control 0x270.
        {"imx7", MakePinId(PinTypeSodimm, 28), u"altfn=3", {{Imx7Iomux + 0x018, 0, 3}, {Imx7Iomux + 0x704, 0, 1}}},
        // LPSR_GPIO1_IO02, GPIO 2 (SODIMM 135): ALT2 ENET_REF_CLK1, SELECT_INPUT 0x564 = 3 in the
        // main window; its own registers in the low-power window.
        {"imx7",
         MakePinId(PinTypeSodimm, 135),
         u"altfn=2",
         {{Imx7LowPowerIomux + 0x008, 0, 2}, {Imx7Iomux + 0x564, 0, 3}}},
        {"imx7", MakePinId(PinTypeSodimm, 135), u"pull=down", {{Imx7LowPowerIomux + 0x038, 0x71, 0x11}}},
    };
    handle_ = GpioInit(nullptr);
    ASSERT_NE(handle_, nullptr);
    const auto windows = [&] { return MultiplexerWindows(board); };
    for (const Case& c : cases) {
        if (c.board != board) continue;
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        const std::vector<WindowWords> before = windows();
        ASSERT_TRUE(GpioSetConfig(handle_, c.pin, 0, c.text, TRUE));
        EXPECT_EQ(Describe(Changes(before, windows())), Describe(c.expected));
    }
}

// An I2C pad made a push-pull GPIO output driving high while a slave holds the line low: the
// debug output tells of the contention.
TEST(ImxPadContention, APadDrivingAHeldI2cLineHighShowsInTheDebugOutput) {
    if (!OnBoard("imx7")) return;
    sim::I2cBus& bus = *sim::FindI2cBus(CeBoard(), "I2C3");
    sim::I2cFaultConfig hold;
    hold.kind = sim::I2cFaultKind::LineStuckLow;
    hold.stuckLine = sim::I2cLine::Sda;
    std::string error;
    ASSERT_TRUE(bus.SetFault(hold, error)) << error;
    DebugCapture debug;
    GpioHandle handle = GpioInit(nullptr);
    ASSERT_NE(handle, nullptr);
    // SODIMM 28: GPIO 9, a pad of I2C3's SDA; i.MX7 pads have no open drain.
    ASSERT_TRUE(GpioSetConfig(handle, MakePinId(PinTypeSodimm, 28), 0, u"lvl=1 dir=out altfn=-1", TRUE));
    EXPECT_TRUE(
        debug.Contains("I2C3 SDA: contention: GPIO 9 (pad GPIO1_IO09) drives the line high while it is held low"))
        << debug.Lines().size();
    GpioDeinit(handle);
}

INSTANTIATE_TEST_SUITE_P(Boards, ImxPadTables, ::testing::ValuesIn(Boards), BoardName);

}  // namespace

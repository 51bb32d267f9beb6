// KernelIoControl: the board support package's dispatch over its controls.
#include <array>
#include <atomic>

#include "board_ioctl.h"
#include "ce/board_access.h"
#include "ce/board_ioctl.h"
#include "ce/kernel.h"

namespace {

// Pairs a control code with the function that serves it. A pair's index in kControls also selects
// its counter in sentCounts.
struct Control {
    DWORD code;
    BOOL (*handler)(const bsp::IoctlCall&);
};

constexpr std::array kControls{
    Control{IOCTL_HAL_REQUEST_SYSINTR, bsp::RequestSysIntr},
    Control{IOCTL_HAL_RELEASE_SYSINTR, bsp::ReleaseSysIntr},
    Control{IOCTL_BSP_TEGRA_GPIO_TO_IRQ, bsp::TegraGpioToIrq},
    Control{IOCTL_BSP_BOARD_DATA, bsp::BoardData},
    Control{IOCTL_BSP_TEGRA_SET_IRQ_TRIGGER, bsp::TegraSetIrqTrigger},
    Control{IOCTL_BSP_BOARD_VERSION, bsp::BoardVersion},
    Control{IOCTL_BSP_BOARD_DATA_TO_BUFFER, bsp::BoardDataToBuffer},
    Control{IOCTL_BSP_KERNEL_SERVICE, bsp::KernelService},
    Control{IOCTL_BSP_GPIO_SET_IRQ_TRIGGER, bsp::GpioSetIrqTrigger},
    Control{IOCTL_BSP_GPIO_TO_IRQ, bsp::GpioToIrq},
    Control{IOCTL_BSP_SOC_ID, bsp::SocId},
};

// Sized from kControls, so a new control gets its counter without further change. The counts order
// no other data, so relaxed access is enough.
std::array<std::atomic<DWORD>, kControls.size()> sentCounts{};

}  // namespace

// Null when the region is too small for the record; otherwise a pointer into the region itself,
// not a copy.
bsp::PlatformState* bsp::StateOf(sim::Board& board) {
    std::span<std::byte> region = board.PlatformRegion();
    if (region.size() < sizeof(PlatformState)) return nullptr;
    return reinterpret_cast<PlatformState*>(region.data());
}

BOOL KernelIoControl(DWORD code, LPVOID input, DWORD inputBytes, LPVOID output, DWORD outputBytes,
                     DWORD* bytesReturned) {
    if (bytesReturned) *bytesReturned = 0;
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].code != code) continue;
        // Counted before the buffer check, so a call refused for its buffers counts too, while an
        // unsupported code counts nowhere.
        sentCounts[i].fetch_add(1, std::memory_order_relaxed);
        // A null pointer passes only with a size of 0, so a handler that sees a nonzero size also
        // has a pointer.
        if ((!input && inputBytes) || (!output && outputBytes)) return bsp::Refuse();
        return kControls[i].handler(bsp::IoctlCall{input, inputBytes, output, outputBytes, bytesReturned});
    }
    return bsp::Refuse(ERROR_NOT_SUPPORTED);
}

DWORD CeBoardControlCount(DWORD code) {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].code == code) return sentCounts[i].load(std::memory_order_relaxed);
    }
    return 0;
}

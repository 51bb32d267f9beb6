// Wrappers of the board's kernel I/O controls.
#include "board_controls.h"

#include "windows.h"

BOOL BoardQuerySocId(DWORD* socId) {
    return KernelIoControl(IOCTL_BSP_SOC_ID, nullptr, 0, socId, sizeof *socId, nullptr);
}

BOOL BoardReadVersion(void* record, DWORD recordBytes) {
    return KernelIoControl(IOCTL_BSP_BOARD_VERSION, nullptr, 0, record, recordBytes, nullptr);
}

BOOL BoardReadData(DWORD selector, BYTE* record, DWORD* bytesReturned) {
    // The record needs room for kBoardDataBytes whatever the selector; a zero count is left for
    // the caller to check.
    return KernelIoControl(IOCTL_BSP_BOARD_DATA, &selector, sizeof selector, record, kBoardDataBytes, bytesReturned);
}

BOOL BoardReadDataToBuffer(DWORD selector, BYTE* buffer, DWORD bufferBytes, DWORD* bytesReturned) {
    BspBoardDataRequest request{selector, reinterpret_cast<DWORD_PTR>(buffer), bufferBytes};
    return KernelIoControl(IOCTL_BSP_BOARD_DATA_TO_BUFFER, &request, sizeof request, buffer, bufferBytes,
                           bytesReturned);
}

BOOL BoardRequestSysIntr(DWORD irq, DWORD* sysIntr) {
    // The legacy wrapper sends a bare IRQ under the same control code, so this marked record is
    // what sets the two forms apart.
    BspSysIntrRequest request{kSysIntrRequestMarker, kSysIntrFlagReuse, irq};
    return KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, &request, sizeof request, sysIntr, sizeof *sysIntr, nullptr);
}

BOOL BoardRequestSysIntrLegacy(DWORD irq, DWORD* sysIntr) {
    return KernelIoControl(IOCTL_HAL_REQUEST_SYSINTR, &irq, sizeof irq, sysIntr, sizeof *sysIntr, nullptr);
}

BOOL BoardReleaseSysIntr(DWORD sysIntr) {
    return KernelIoControl(IOCTL_HAL_RELEASE_SYSINTR, &sysIntr, sizeof sysIntr, nullptr, 0, nullptr);
}

BOOL BoardSetGpioIrqTrigger(DWORD gpio, DWORD trigger) {
    // Only the low 16 bits of the GPIO number are sent: 0x10025 goes out as 0x25.
    BspGpioTriggerRequest request{gpio & 0xFFFF, trigger};
    return KernelIoControl(IOCTL_BSP_GPIO_SET_IRQ_TRIGGER, &request, sizeof request, nullptr, 0, nullptr);
}

DWORD BoardGetGpioIrq(DWORD gpio) {
    DWORD irq = 0;
    // Failure has its own value because an IRQ of 0 is passed on as a result.
    if (!KernelIoControl(IOCTL_BSP_GPIO_TO_IRQ, &gpio, sizeof gpio, &irq, sizeof irq, nullptr)) return 0xFFFFFFFF;
    return irq;
}

BOOL BoardTegraGpioToIrq(BYTE gpio, BYTE* irq) {
    return KernelIoControl(IOCTL_BSP_TEGRA_GPIO_TO_IRQ, &gpio, 1, irq, 1, nullptr);
}

BOOL BoardTegraSetIrqTrigger(BYTE irq, BYTE trigger) {
    // The trigger travels in the output argument, and anything written back there is lost with
    // this by-value copy.
    return KernelIoControl(IOCTL_BSP_TEGRA_SET_IRQ_TRIGGER, &irq, 1, &trigger, 1, nullptr);
}

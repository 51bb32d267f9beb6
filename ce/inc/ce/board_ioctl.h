// The board support package's kernel I/O controls: codes and the records they carry.
// Words are 32-bit little-endian, except words that carry an address, which are pointer-sized.
#pragma once

#include "ce/types.h"

inline constexpr DWORD IOCTL_HAL_REQUEST_SYSINTR = 0x1010098;
inline constexpr DWORD IOCTL_HAL_RELEASE_SYSINTR = 0x10100D8;
inline constexpr DWORD IOCTL_BSP_TEGRA_GPIO_TO_IRQ = 0x1012000;      // 1 byte GPIO -> 1 byte interrupt
inline constexpr DWORD IOCTL_BSP_BOARD_DATA = 0x1012004;             // selector -> 8 bytes
inline constexpr DWORD IOCTL_BSP_TEGRA_SET_IRQ_TRIGGER = 0x1012008;  // 1 byte interrupt, trigger in the output byte
inline constexpr DWORD IOCTL_BSP_BOARD_VERSION = 0x101200C;          // 20-byte record, or its first 12 bytes
inline constexpr DWORD IOCTL_BSP_BOARD_DATA_TO_BUFFER = 0x1012028;   // BspBoardDataRequest
inline constexpr DWORD IOCTL_BSP_KERNEL_SERVICE = 0x10120D0;         // BspKernelService* records
inline constexpr DWORD IOCTL_BSP_GPIO_SET_IRQ_TRIGGER = 0x1012260;   // BspGpioTriggerRequest
inline constexpr DWORD IOCTL_BSP_GPIO_TO_IRQ = 0x10122F4;            // 4 bytes GPIO -> 4 bytes interrupt
inline constexpr DWORD IOCTL_BSP_SOC_ID = 0x1013004;                 // -> 4 bytes

// Board data selectors.
inline constexpr DWORD kBoardDataMac = 0;
inline constexpr DWORD kBoardDataProduct = 8;
inline constexpr DWORD kBoardDataBytes = 8;

inline constexpr DWORD kBoardVersionLongBytes = 20;
inline constexpr DWORD kBoardVersionShortBytes = 12;

struct BspBoardDataRequest {
    DWORD selector;
    DWORD_PTR buffer;
    DWORD bufferBytes;
};

// IOCTL_HAL_REQUEST_SYSINTR: this form, or the older one of the IRQ alone (4 bytes).
inline constexpr DWORD kSysIntrRequestMarker = 0xFFFFFFFF;
inline constexpr DWORD kSysIntrFlagReuse = 8;  // hand back the id the IRQ already has
struct BspSysIntrRequest {
    DWORD marker;  // kSysIntrRequestMarker
    DWORD flags;
    DWORD irq;
};
static_assert(sizeof(BspSysIntrRequest) == 12);

struct BspGpioTriggerRequest {
    DWORD gpio;  // low 16 bits of the pin's hardware number
    DWORD trigger;
};
static_assert(sizeof(BspGpioTriggerRequest) == 8);

// Sub-codes of IOCTL_BSP_KERNEL_SERVICE. Every record starts with its sub-code word.
enum BspKernelServiceCode : DWORD {
    kKernelServiceCall = 0,
    kKernelServiceVirtualCopy = 1,
    kKernelServiceFunctionTable = 2,
    kKernelServiceSetAttributes = 3,
};
inline constexpr int kKernelCallMaxArguments = 7;
struct BspKernelCallRequest {  // output: the 32-bit result
    DWORD_PTR subCode;
    DWORD_PTR function;
    DWORD_PTR arguments[kKernelCallMaxArguments];
};
struct BspVirtualCopyRequest {  // output: the 32-bit result of VirtualCopy
    DWORD_PTR subCode;
    DWORD_PTR destination;
    DWORD_PTR source;  // physical address >> 8 with PAGE_PHYSICAL, else a kernel virtual address
    DWORD size;
    DWORD protect;
};
struct BspSetAttributesRequest {  // output: the 32-bit result of VirtualSetAttributes
    DWORD_PTR subCode;
    DWORD_PTR address;
    DWORD size;
    DWORD newAttributes;
    DWORD mask;
    DWORD_PTR oldAttributes;  // address of a DWORD for the old attributes, or 0
};
// kKernelServiceFunctionTable: input the sub-code alone (4 bytes or a pointer-sized word);
// output the table of kernel function addresses and a bytes-returned word.
inline constexpr int kKernelFunctionCount = 50;
inline constexpr DWORD kKernelFunctionTableBytes = kKernelFunctionCount * sizeof(DWORD_PTR);
enum KernelFunctionIndex : int {
    kKernelFnAllocPhysMem = 2,
    kKernelFnCreateStaticMapping = 9,
    kKernelFnFreeIntChainHandler = 16,
    kKernelFnFreePhysMem = 17,
    kKernelFnInterruptDisable = 21,
    kKernelFnInterruptDone = 22,
    kKernelFnInterruptInitialize = 23,
    kKernelFnKernelLibIoControl = 25,
    kKernelFnLoadIntChainHandler = 27,
    kKernelFnCloseKernelHandle = 42,
};

// platform-probe: runs the platform's processor identification or a register access in a
// process of its own, for tests of what is per process (caches) or board-wide (registers).
//
//   platform-probe identify          soc, family, module type, each asked twice; control counts
//   platform-probe read PHYS         32-bit register at a physical address
//   platform-probe write PHYS VALUE
//   platform-probe interrupt IRQ TESTER WAITS TIMEOUT_MS
//                                    binds IRQ to an event and waits for it WAITS times; after
//                                    "ready id=N" one line per wait: "got status=S" with the
//                                    STATUS of the interrupt test device at TESTER (then lowered
//                                    before the done), or "timeout"
//   platform-probe bind IRQ          requests and binds an id, prints "id=N" and ends at once
//   platform-probe raise TESTER      for each byte on standard input raises the line of the
//                                    interrupt test device at TESTER and writes the monotonic
//                                    time of the raise (nanoseconds, 8 bytes) to standard output
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>

#include "board_controls.h"
#include "ce/board_support.h"
#include "cpu_id.h"
#include "interrupts.h"
#include "kernel_map.h"
#include "windows.h"

namespace {

int Identify() {
    DWORD socId = CpuGetSocId();
    int family = CpuGetFamily();
    int ombrel = IsOmbrelModule();
    bool stable = CpuGetSocId() == socId && CpuGetFamily() == family && IsOmbrelModule() == ombrel;
    std::printf("soc=0x%X family=%d ombrel=%d stable=%d version_queries=%u soc_queries=%u product=%u variant=%u\n",
                socId, family, ombrel, stable ? 1 : 0, CeBoardControlCount(IOCTL_BSP_BOARD_VERSION),
                CeBoardControlCount(IOCTL_BSP_SOC_ID), ConfigBlockProduct(), ConfigBlockImx6Variant());
    return 0;
}

volatile void* Map(const char* physical) {
    return MapRegisters(static_cast<DWORD_PTR>(std::strtoull(physical, nullptr, 0)), sizeof(DWORD));
}

int WaitForInterrupts(DWORD irq, const char* tester, int waits, DWORD timeoutMs) {
    KernelContext* context = KernelContextCreate();
    auto* device =
        static_cast<volatile BYTE*>(MapRegisters(static_cast<DWORD_PTR>(std::strtoull(tester, nullptr, 0)), 16));
    volatile BYTE* status = device ? device + 8 : nullptr;
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD id = context ? RequestSysIntr(context, irq) : 0;
    if (!status || !id || !IntrInitialize(context, id, event, nullptr, 0)) return 1;
    std::printf("ready id=%u\n", id);
    std::fflush(stdout);
    for (int i = 0; i < waits; ++i) {
        if (WaitForSingleObject(event, timeoutMs) == WAIT_OBJECT_0) {
            std::printf("got status=%u\n", RegisterRead(status, 32));
            RegisterWrite(device, 2, 32);  // served: the device lowers its line
            IntrDone(context, id);
        } else {
            std::printf("timeout\n");
        }
        std::fflush(stdout);
    }
    IntrDisable(context, id);
    ReleaseSysIntr(context, id);
    return 0;
}

// Leaves its id requested and bound: the process ends as if killed.
int BindAndEnd(DWORD irq) {
    KernelContext* context = KernelContextCreate();
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD id = context ? RequestSysIntr(context, irq) : 0;
    if (!id || !IntrInitialize(context, id, event, nullptr, 0)) return 1;
    std::printf("id=%u\n", id);
    std::fflush(stdout);
    std::_Exit(0);
}

int RaiseOnRequest(const char* tester) {
    auto* control =
        static_cast<volatile BYTE*>(MapRegisters(static_cast<DWORD_PTR>(std::strtoull(tester, nullptr, 0)), 4));
    if (!control) return 1;
    char request = 0;
    while (::read(0, &request, 1) == 1) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const std::int64_t raisedAt = std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
        RegisterWrite(control, 1, 32);
        if (::write(1, &raisedAt, sizeof raisedAt) != sizeof raisedAt) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "identify") == 0) return Identify();
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) {
        volatile void* view = Map(argv[2]);
        if (!view) return 1;
        std::printf("0x%X\n", RegisterRead(view, 32));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
        volatile void* view = Map(argv[2]);
        if (!view) return 1;
        RegisterWrite(view, static_cast<DWORD>(std::strtoul(argv[3], nullptr, 0)), 32);
        return 0;
    }
    if (argc == 6 && std::strcmp(argv[1], "interrupt") == 0) {
        return WaitForInterrupts(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 0)), argv[3], std::atoi(argv[4]),
                                 static_cast<DWORD>(std::strtoul(argv[5], nullptr, 0)));
    }
    if (argc == 3 && std::strcmp(argv[1], "raise") == 0) return RaiseOnRequest(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "bind") == 0)
        return BindAndEnd(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 0)));
    std::fprintf(stderr,
                 "usage: platform-probe identify | read PHYS | write PHYS VALUE | interrupt IRQ TESTER WAITS TIMEOUT_MS"
                 " | bind IRQ | raise TESTER\n");
    return 2;
}

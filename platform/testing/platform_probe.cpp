// platform-probe: runs the platform's processor identification or a register access in a
// process of its own, for tests of what is per process (caches) or board-wide (registers).
//
//   platform-probe identify          soc, family, module type, each asked twice; control counts
//   platform-probe read PHYS         32-bit register at a physical address
//   platform-probe write PHYS VALUE
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board_controls.h"
#include "ce/board_support.h"
#include "cpu_id.h"
#include "kernel_map.h"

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
    std::fprintf(stderr, "usage: platform-probe identify | read PHYS | write PHYS VALUE\n");
    return 2;
}

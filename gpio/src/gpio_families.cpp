// The back-end of each processor family. A family without an entry is answered by the
// front-end as an unsupported processor.
#include <array>

#include "cpu_id.h"
#include "gpio_family.h"
#include "imx_backends.h"
#include "tegra_backend.h"
#include "vybrid_backend.h"

namespace {

// Indexed by CpuFamily (1 PXA, 2 Tegra, 3 Vybrid, 4 i.MX6, 5 i.MX7). A back-end declares its
// description (extern const GpioFamilyDesc GpioImx6Family;) in its own header and takes its
// place here.
constexpr std::array<const GpioFamilyDesc*, CpuFamilyImx7 + 1> Backends{
    nullptr, nullptr, &GpioTegraFamily, &GpioVybridFamily, &GpioImx6Family, &GpioImx7Family,
};

}  // namespace

const GpioFamilyDesc* GpioFamilyFor(int cpuFamily) {
    if (cpuFamily < CpuFamilyTegra || cpuFamily > CpuFamilyImx7) return nullptr;
    return Backends[static_cast<std::size_t>(cpuFamily)];
}

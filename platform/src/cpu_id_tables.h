// The processor identification tables: SoC identifiers to families, configuration-block
// product numbers to i.MX6 variants.
#pragma once

#include <array>

#include "cpu_id.h"

namespace cpu_id {

struct SocFamily {
    DWORD socId;
    CpuFamily family;
};
inline constexpr std::array kSocFamilies{
    SocFamily{2, CpuFamilyPxa},           SocFamily{8, CpuFamilyPxa},           SocFamily{9, CpuFamilyPxa},
    SocFamily{17, CpuFamilyPxa},          SocFamily{0x411FC09, CpuFamilyTegra}, SocFamily{0x412FC09, CpuFamilyTegra},
    SocFamily{0x500000, CpuFamilyVybrid}, SocFamily{0x610000, CpuFamilyVybrid}, SocFamily{0x200, CpuFamilyImx6},
    SocFamily{0x201, CpuFamilyImx6},      SocFamily{0x202, CpuFamilyImx6},      SocFamily{0x203, CpuFamilyImx6},
    SocFamily{0x700000, CpuFamilyImx7},   SocFamily{0x710000, CpuFamilyImx7},
};

struct Imx6Product {
    DWORD product;
    DWORD variant;
};
inline constexpr std::array kImx6Products{
    Imx6Product{14, 1}, Imx6Product{16, 1}, Imx6Product{15, 2}, Imx6Product{17, 2},
    Imx6Product{29, 3}, Imx6Product{35, 3}, Imx6Product{27, 4}, Imx6Product{28, 4},
};
inline constexpr DWORD kImx6SocIdBase = 0x1FF;  // variant v is SoC identifier 0x1FF + v

// Variant 1-4 of a product number, 0 for any other.
constexpr DWORD Imx6VariantOf(DWORD product) {
    for (const Imx6Product& row : kImx6Products) {
        if (row.product == product) return row.variant;
    }
    return 0;
}

}  // namespace cpu_id

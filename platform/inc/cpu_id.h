// Processor identification: SoC identifier, processor family and module type, each computed
// once per process.
#pragma once

#include "ce/types.h"

// CpuFamily codes.
enum CpuFamily : int {
    CpuFamilyUnknown = -1,
    CpuFamilyPxa = 1,
    CpuFamilyTegra = 2,
    CpuFamilyVybrid = 3,
    CpuFamilyImx6 = 4,
    CpuFamilyImx7 = 5,
};

DWORD CpuGetSocId();
int CpuGetFamily();
int IsOmbrelModule();
DWORD Imx6GetVariant();

// The i.MX6 module's configuration block, as mapped by Imx6GetVariant.
DWORD ConfigBlockProduct();
WORD ConfigBlockWordAt4();
WORD ConfigBlockWordAt6();
DWORD ConfigBlockFamily();
DWORD ConfigBlockImx6Variant();
DWORD ConfigBlockFlag1();

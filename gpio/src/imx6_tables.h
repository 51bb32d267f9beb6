// Tables of the i.MX6 modules.
#pragma once

#include "imx_pad_mechanism.h"

extern const ImxModuleTables Imx6ZentaroTables;
// Ombrel modules: the MXM connector is wired in one of two variants.
extern const ImxModuleTables Imx6OmbrelTablesA;
extern const ImxModuleTables Imx6OmbrelTablesB;

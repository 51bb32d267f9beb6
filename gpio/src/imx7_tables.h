// Tables of the i.MX7 module.
#pragma once

#include "imx_pad_mechanism.h"

extern const ImxModuleTables Imx7ZentaroTables;

// --settings: what tandrel's command line would take from the program's settings file (speed,
// slave-address size, register-address width, data width) for what the options leave open.
// Without it the file is not read.
#pragma once

#include "bus.h"

namespace i2c_tool {

// Fills the options not given on the command line when --settings was; `registerOptions` and
// `width` may be null for a command without them. A value the file holds that the command cannot
// use is a usage error naming it.
void TakeFromSettings(BusOptions& bus, RegisterOptions* registerOptions, unsigned* width, CLI::Option* widthOption);

}  // namespace i2c_tool

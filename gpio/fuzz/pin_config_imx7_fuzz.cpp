// Pin configuration texts on the i.MX7 module (pin_config_target.h).
namespace {
constexpr const char* kFuzzBoard = "imx7";
}  // namespace

#include "pin_config_target.h"

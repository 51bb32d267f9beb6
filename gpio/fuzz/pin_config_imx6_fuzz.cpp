// Pin configuration texts on the i.MX6 module (pin_config_target.h).
namespace {
constexpr const char* kFuzzBoard = "imx6";
}  // namespace

#include "pin_config_target.h"

// The installers registered with SIM_COMPONENT_INSTALLER, in their running order.
#pragma once

#include <vector>

#include "sim/component.h"

namespace sim {

struct RegisteredInstaller {
    int order;
    const char* name;
    ComponentInstaller installer;
};

std::vector<RegisteredInstaller> InstallersInOrder();

}  // namespace sim

#include "component_registry.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

// Filled by static constructors before main; read only afterwards.
std::vector<RegisteredInstaller>& Installers() {
    // Local to the function, so the first registration constructs it, whichever file's
    // constructors run first.
    static std::vector<RegisteredInstaller> installers;
    return installers;
}

}  // namespace

ComponentInstallerRegistration::ComponentInstallerRegistration(int order, const char* name,
                                                               ComponentInstaller installer) {
    Installers().push_back({order, name, installer});
}

std::vector<RegisteredInstaller> InstallersInOrder() {
    auto installers = Installers();
    std::sort(installers.begin(), installers.end(), [](const RegisteredInstaller& a, const RegisteredInstaller& b) {
        return a.order != b.order ? a.order < b.order : std::strcmp(a.name, b.name) < 0;
    });
    return installers;
}

}  // namespace sim

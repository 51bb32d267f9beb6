#include "command_failure_report.h"

#include <array>
#include <cstdio>

#include "app_state.h"
#include "ce/text.h"

void ReportFailure(const char* operation, const I2cFailure& failure, DWORD slaveAddr) {
    WCHAR instanceName[5];
    FormInstanceName(g_app.settings.instance, instanceName);
    std::array<char, 16> name{};
    Utf16ToUtf8(instanceName, name.data(), name.size());
    std::array<char, 128> cause{};
    I2cFormatFailure(failure, slaveAddr, cause.data(), cause.size());
    std::fprintf(stderr, "tandrel: %s: %s failed: %s\n", name.data(), operation, cause.data());
}

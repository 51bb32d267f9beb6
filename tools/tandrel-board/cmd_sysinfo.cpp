// sysinfo: the module as the system-information library sees it.
#include <cstdio>
#include <string>

#include "ce/text.h"
#include "command_registry.h"
#include "sys_info.h"

namespace board_tool {
namespace {

// Hex and Decimal rows go through the DWORD getter in ValueOf, Text rows through the string
// getter, so a row needs the kind that matches how the library holds its parameter.
enum class Shown { Hex, Decimal, Text };

struct SysRow {
    const WCHAR* name;
    Shown shown;
};

constexpr SysRow kRows[] = {
    {SysParamPid8, Shown::Hex},       {SysParamSerial8, Shown::Decimal}, {SysParamPid8Serial8, Shown::Text},
    {SysParamMac, Shown::Text},       {SysParamBspVersion, Shown::Hex},  {SysParamEbootVersion, Shown::Hex},
    {SysParamBuildDate, Shown::Text}, {SysParamRamMB, Shown::Decimal},   {SysParamFlashMB, Shown::Decimal},
};

// A parameter that cannot be read gives "unavailable" instead of ending the command, so the other
// rows still print.
std::string ValueOf(SysHandle handle, const SysRow& row) {
    if (row.shown == Shown::Text) {
        WCHAR text[64] = {};
        // The size is passed in bytes, 128 for the 64 WCHARs, and not as a count of characters.
        if (SysGetParamString(handle, row.name, text, sizeof text) == 0) return "unavailable";
        return Utf16ToUtf8(text);
    }
    DWORD value = 0;
    // Success is a returned size of exactly one DWORD; any other result leaves nothing worth
    // formatting.
    if (SysGetParam(handle, row.name, &value) != sizeof value) return "unavailable";
    char text[16];
    std::snprintf(text, sizeof text, row.shown == Shown::Hex ? "0x%08X" : "%u", value);
    return text;
}

void RunSysInfo(Context& context) {
    // The profile first, so that a bad one is reported here rather than by the platform.
    if (!context.LoadProfile() || context.StateDir().empty()) return;
    SysHandle handle = SysInit();
    if (!handle) {
        context.Fail("the system information cannot be read");
        return;
    }
    // The rows print in table order. ValueOf borrows the handle, so SysDeinit has to wait until
    // the loop is over.
    for (const SysRow& row : kRows) {
        std::printf("%-13s %s\n", Utf16ToUtf8(row.name).c_str(), ValueOf(handle, row).c_str());
    }
    SysDeinit(handle);
}

void InstallSysInfoCommand(CLI::App& app, Context& context) {
    CLI::App* sysinfo =
        app.add_subcommand("sysinfo", "Print the module's system information, as the libraries read it");
    context.OnRun(sysinfo, [&context] { RunSysInfo(context); });
}

}  // namespace

TANDREL_BOARD_COMMAND(50, InstallSysInfoCommand);

}  // namespace board_tool

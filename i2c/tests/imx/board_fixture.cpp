/*
 * Lets the board tests look at the simulated module from outside the code under test. Bus traffic
 * comes from running a built program through the shell and cutting its output into transactions,
 * while driver state is read in-process from the registry and the device manager. Nothing is
 * cached, so each call sees the state of that moment.
 */
#include "board_fixture.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/wait.h>

#include "ce/device_manager.h"
#include "ce/registry.h"
#include "ce/text.h"

std::string BoardTest::Run(const std::string& programAndWords, int* exitCode) {
    std::string command = ce_testing::BinDir() + "/" + programAndWords + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "<popen failed>";
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = ::pclose(pipe);
    // The signed cast turns exit status 255 into -1; -1000 lies outside that range and marks a
    // program that did not exit normally.
    if (exitCode) *exitCode = WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -1000;
    return output;
}

std::vector<std::string> BoardTest::Trace(const std::string& controller) {
    std::istringstream lines(Run("tandrel-board trace " + controller));
    std::vector<std::string> transactions;
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t at = line.find(" " + controller + " ");
        // Skips the name and the space on either side, 6 characters for I2C1, which also drops
        // whatever precedes it.
        if (at != std::string::npos) transactions.push_back(line.substr(at + controller.size() + 2));
    }
    return transactions;
}

std::string BoardTest::LastTransaction(const std::string& controller) {
    std::vector<std::string> transactions = Trace(controller);
    return transactions.empty() ? "<no transaction>" : transactions.back();
}

std::vector<std::string> BoardTest::KeyValues(const WCHAR* keyPath) {
    std::vector<std::string> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    // Sizes are in-out arguments of RegEnumValueW, so they are set afresh for every value.
    for (DWORD index = 0;; ++index) {
        WCHAR name[64];
        DWORD nameUnits = 64;
        BYTE data[256];
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, data, &dataBytes) != ERROR_SUCCESS) break;
        std::string text = Utf16ToUtf8(name) + "=";
        if (type == REG_DWORD) {
            DWORD value;
            std::memcpy(&value, data, sizeof value);
            text += std::to_string(value);
        } else {
            text += Utf16ToUtf8(reinterpret_cast<const WCHAR*>(data));
        }
        values.push_back(text);
    }
    RegCloseKey(key);
    return values;
}

bool BoardTest::DeviceActive(const WCHAR* legacyName) {
    DEVMGR_DEVICE_INFORMATION info{};
    // The structure's size must be set before the search call.
    info.dwSize = sizeof info;
    HANDLE search = FindFirstDevice(DeviceSearchByLegacyName, legacyName, &info);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

#include <array>
#include <cctype>
#include <cstdio>

#include "app_state.h"
#include "bus_operations.h"
#include "command_failure_report.h"
#include "command_line.h"
#include "settings_summary.h"

const char kUsageText[] = "Tandrel V1.3\r\n"
                          "\r\n"
                          "Usage:\r\n"
                          "/i[nstance] Instance\tSet I2C Instance to use\r\n"
                          "/a[ddress] Address\tSet I2C Slave Address to use\r\n"
                          "/s[can]\t\tScan I2C Bus for Slaves\r\n"
                          "/r[ead] Register\tI2C Read of Register\r\n"
                          "/w[rite] Register Data\tI2C Write of Register with Data memory\r\n"
                          "/h[elp]\t\tThis help\r\n";

void PrintUsage() { std::fputs(kUsageText, stdout); }

namespace {

enum class Option { Help, Instance, Address, Scan, Read, Write };

struct OptionWord {
    const char* prefix;
    Option option;
    int values;  // words the option consumes
};

// Tested in this order; the first two characters decide, without regard to case.
constexpr std::array<OptionWord, 6> kOptions = {{
    {"/h", Option::Help, 0},
    {"/i", Option::Instance, 1},
    {"/a", Option::Address, 1},
    {"/s", Option::Scan, 0},
    {"/r", Option::Read, 1},
    {"/w", Option::Write, 2},
}};

// Compares two characters at most, so "/i", "/I" and "/instance" are the same option. The end of
// both words stops the loop before it reads past them, and the unsigned casts keep tolower within
// its defined range for bytes above 0x7F.
bool hasPrefix(const char* word, const char* prefix) {
    for (int i = 0; i < 2; ++i) {
        int a = std::tolower(static_cast<unsigned char>(word[i]));
        int b = std::tolower(static_cast<unsigned char>(prefix[i]));
        if (a != b) return false;
        if (a == 0) return true;
    }
    return true;
}

const OptionWord* optionOf(const char* word) {
    for (const OptionWord& option : kOptions) {
        if (hasPrefix(word, option.prefix)) return &option;
    }
    return nullptr;
}

// Names the operation for its line on standard error ("read of register 0x10").
template <typename... Values>
void reportFailure(const I2cFailure& failure, const char* format, Values... values) {
    std::array<char, 64> operation{};
    std::snprintf(operation.data(), operation.size(), format, values...);
    ReportFailure(operation.data(), failure, g_app.slaveAddress);
}

}  // namespace

void RunCommandLine(int wordCount, const char* const* words) {
    RecreateI2cHandle(g_app.settings.instance);
    // Without an /a the address would be 0, the general call that every slave may act on: a
    // transfer needs an address given on the line.
    bool addressGiven = false;
    const I2cFailure addressNeeded{I2cFailureCause::AddressNeeded, 0};
    for (int index = 1; index < wordCount; ++index) {
        const OptionWord* option = optionOf(words[index]);
        if (!option) continue;
        // An option whose values are missing at the end of the line shows how to use it.
        if (option->values > wordCount - 1 - index) {
            PrintUsage();
            continue;
        }
        const char* const* values = words + index + 1;
        index += option->values;
        switch (option->option) {
            case Option::Help:
                PrintUsage();
                // Standard output keeps the platform's usage text; what the settings hold goes beside it.
                PrintSettingsSummary();
                break;
            case Option::Instance:
                g_app.settings.instance = ParseNumberWord(values[0]);
                RecreateI2cHandle(g_app.settings.instance);
                break;
            case Option::Address:
                g_app.slaveAddress = static_cast<DWORD>(ParseNumberWord(values[0]));
                addressGiven = true;
                break;
            case Option::Scan: ScanBusOnConsole(); break;
            case Option::Read: {
                const auto registerAddress = static_cast<DWORD>(ParseNumberWord(values[0]));
                DWORD value = 0;
                const BOOL read = addressGiven && ReadRegister(registerAddress, &value);
                std::printf("0x%x\r\n", static_cast<unsigned>(value));
                if (!read) {
                    reportFailure(addressGiven ? LastBusFailure() : addressNeeded, "read of register 0x%x",
                                  static_cast<unsigned>(registerAddress));
                }
                break;
            }
            case Option::Write: {
                const auto registerAddress = static_cast<WORD>(ParseNumberWord(values[0]) & 0xFFFF);
                const auto data = static_cast<DWORD>(ParseNumberWord(values[1]));
                if (!addressGiven || !WriteRegister(registerAddress, data)) {
                    reportFailure(addressGiven ? LastBusFailure() : addressNeeded, "write of 0x%x to register 0x%x",
                                  static_cast<unsigned>(data), static_cast<unsigned>(registerAddress));
                }
                break;
            }
        }
    }
}

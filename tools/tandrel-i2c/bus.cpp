/*
 * Wraps one I2C instance of the library as an object that is open from construction to
 * destruction. The constructor finds the instance, checks its pins, opens it and sets address size
 * and clock; after that a caller selects a slave, sets a register address if it needs one, and
 * reads, writes or probes. Library failures become tool errors, split into usage errors for what
 * was asked wrongly and transfer errors for what went wrong on the bus. The library's last failure
 * is shared state, so it is read right after the call it belongs to.
 */
#include "bus.h"

#include "ce/text.h"
#include "i2c_failure.h"
#include "instance_routes.h"
#include "numbers.h"
#include "tool_error.h"

namespace i2c_tool {
namespace {

constexpr BOOL kDoNotStore = TRUE;
constexpr std::uint32_t kMax7BitAddress = 0x7F;
constexpr std::uint32_t kMax10BitAddress = 0x3FF;

}  // namespace

// The option pointer is kept beside the value because it can tell a typed 100000 from the default,
// which the value alone cannot.
void AddBusOptions(CLI::App* command, BusOptions& options) {
    options.bitRateOption =
        command->add_option("--speed", options.bitRateHz, "Bus clock in Hz (default 100000)")->type_name("HZ");
    options.tenBitOption = command->add_flag("--ten-bit", options.tenBit, "10-bit slave addresses");
    command->add_flag("--settings", options.fromSettings,
                      "Take what the options leave open from the program's settings file, as tandrel does");
}

void AddRegisterOptions(CLI::App* command, RegisterOptions& options) {
    options.bitsOption =
        command
            ->add_option("-r,--register-bits", options.bits, "Register-address width: 0, 8, 16, 24 or 32 (default 8)")
            ->check(CLI::IsMember({0u, 8u, 16u, 24u, 32u}));
    command->add_flag("--register-le", options.littleEndian, "Register address least significant byte first");
}

// The limit depends on --ten-bit: 0x80 is refused with 7 bits and accepted with 10, where 0x3FF is
// the last one allowed.
void Bus::CheckAddress(std::uint32_t address, const BusOptions& options) {
    const std::uint32_t max = options.tenBit ? kMax10BitAddress : kMax7BitAddress;
    if (address > max) {
        UsageError("address " + Hex(address) + " does not fit " + (options.tenBit ? "10" : "7") + " bits");
    }
}

Bus::Bus(int instance, const BusOptions& options, bool resetOnOpen)
    : name_(tool_common::InstanceName(instance)), options_(options) {
    handle_ = I2cInit(Utf8ToUtf16(name_).c_str());
    if (!handle_) UsageError("no such instance " + name_ + " on this module");
    // The destructor does not run for an object whose constructor throws, so the handle has to be
    // closed and released here before the error goes on.
    try {
        Open(resetOnOpen);
    } catch (const ToolError&) {
        if (open_) I2cClose(handle_);
        Release();
        throw;
    }
}

void Bus::Open(bool resetOnOpen) {
    DWORD scl = 0;
    DWORD sda = 0;
    I2cGetParam(handle_, I2cParamIoScl, &scl);
    I2cGetParam(handle_, I2cParamIoSda, &sda);
    // Checked before opening, so that an instance without pins is reported as a usage error and
    // not as a failed open.
    if (!tool_common::IsPin(scl) || !tool_common::IsPin(sda))
        UsageError("no such instance " + name_ + " on this module: it has no pins");
    // Has to be set before I2cOpen, since it governs what opening does.
    if (resetOnOpen) Set(I2cParamBusResetOnOpen, "BusResetOnOpen", 1);
    // Clears an older failure, so that the one read below can only come from this open.
    I2cClearFailure();
    if (!I2cOpen(handle_)) {
        const I2cFailure failure = I2cLastFailure();
        std::string why = "cannot open " + name_;
        if (failure.cause != I2cFailureCause::None) {
            char text[128];
            I2cFormatFailure(failure, 0, text, sizeof text);
            why += std::string(": ") + text;
        }
        if (failure.cause == I2cFailureCause::NoSuchInstance) UsageError(why);
        TransferError(why);
    }
    // Set before the parameters, because a refused one throws and the constructor then has to know
    // that the handle needs closing.
    open_ = true;
    Set(I2cParamSlaveAddrSize, "SlaveAddrSize", options_.tenBit ? 10 : 7);
    Set(I2cParamBitRateHz, "BitRateHz", options_.bitRateHz);
    // Starts without a register address, so transfers carry plain data until a caller sets a
    // width.
    SetRegister(0, 0);
}

Bus::~Bus() {
    if (open_) I2cClose(handle_);
    Release();
}

// Must come after I2cClose when the instance was opened.
void Bus::Release() {
    I2cDeinit(handle_);
    handle_ = nullptr;
}

void Bus::Set(const WCHAR* parameter, const char* parameterName, DWORD value) {
    if (!I2cSetParam(handle_, parameter, value, kDoNotStore)) {
        UsageError(name_ + " refuses " + parameterName + " " + std::to_string(value));
    }
}

// The check comes first, so an address that does not fit leaves the previous selection in place.
// The address is also remembered for the text of a later failure.
void Bus::Select(std::uint32_t address) {
    CheckAddress(address, options_);
    address_ = address;
    Set(I2cParamSlaveAddr, "SlaveAddr", address);
}

// A width of 0 turns the register address off, and byte order and value are then left as they
// were.
void Bus::SetRegister(unsigned bits, std::uint32_t reg, bool littleEndian) {
    Set(I2cParamRegisterAddrSize, "RegisterAddrSize", bits);
    if (bits == 0) return;
    Set(I2cParamRegisterAddrLE, "RegisterAddrLE", littleEndian ? 1 : 0);
    Set(I2cParamRegisterAddr, "RegisterAddr", reg);
}

// Call it directly after the failing operation, as another library call could replace the failure
// it reports. It does not return.
void Bus::Failed(const char* operation) {
    char text[128];
    I2cFormatFailure(I2cLastFailure(), address_, text, sizeof text);
    TransferError(std::string(operation) + " " + name_ + ": " + text);
}

// A short count is a failure too: 3 bytes read out of 4 asked for end in an error, not in a partly
// filled result.
void Bus::Read(std::span<BYTE> bytes) {
    if (I2cRead(handle_, bytes.data(), static_cast<DWORD>(bytes.size())) != static_cast<LONG>(bytes.size())) {
        Failed("read from");
    }
}

void Bus::Write(std::span<const BYTE> bytes) {
    if (I2cWrite(handle_, bytes.data(), static_cast<DWORD>(bytes.size())) != static_cast<LONG>(bytes.size())) {
        Failed("write to");
    }
}

// Each mode is brought to one scale: 1 for an answer, 0 for none, -1 for a failure whose cause
// decides below.
ProbeResult Bus::Probe(ProbeMode mode) {
    LONG answer = -1;
    switch (mode) {
        case ProbeMode::Library: answer = I2cProbe(handle_); break;
        case ProbeMode::Quick:
            // 0 is the length of an address-only write, and also a closed handle's result.
            answer = I2cWrite(handle_, nullptr, 0) == 0 && I2cLastFailure().cause == I2cFailureCause::None ? 1 : -1;
            break;
        // Reads a real byte, so a device that moves its pointer on reads is left one further.
        case ProbeMode::Read: {
            BYTE byte = 0;
            answer = I2cRead(handle_, &byte, 1) == 1 ? 1 : -1;
            break;
        }
    }
    if (answer == 1) return ProbeResult::Answered;
    const I2cFailureCause cause = I2cLastFailure().cause;
    if (cause == I2cFailureCause::AddressOwned) return ProbeResult::Owned;
    // No acknowledge, or a failure nobody named, is an empty address, as the library's probe
    // counts it; anything else kept the probe from being made.
    if (answer == 0 || cause == I2cFailureCause::None || cause == I2cFailureCause::AddressNack ||
        cause == I2cFailureCause::Unknown)
        return ProbeResult::Nothing;
    // Reached for the remaining causes, where the probe says nothing about the address. Failed
    // throws, so no result is returned from here.
    Failed("probe on");
}

}  // namespace i2c_tool

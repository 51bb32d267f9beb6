// The Vybrid I2C modules: four controllers of 8-bit registers (IBAD, IBFD, IBCR, IBSR, IBDR,
// IBIC, IBDBG) in master mode on the board's simulated buses.
//
// How the block behaves, in the reference manual's terms:
// - Setting IBCR[MSSL] sends a START (refused with IBAL when the bus is busy); clearing it
//   sends a STOP. Writing 1 to IBCR[RSTA] while master sends a repeated START; RSTA reads 0.
// - In transmit mode (IBCR[TXRX]) a write of IBDR clocks the byte out: the first byte after a
//   START is the address. TCF clears while the byte is on the wire; when it completes TCF and
//   IBIF are set and RXAK shows the receiver's ninth bit (1: no acknowledge).
// - In receive mode a read of IBDR returns the byte received and starts the next one, which
//   the controller acknowledges unless IBCR[NOACK] is set when it starts.
// - Losing arbitration sets IBAL and IBIF and drops the controller out of master mode.
//   IBAL and IBIF are cleared by writing 1.
// - IBCR[MDIS] holds the module in reset: a transfer in flight is dropped and the lines are
//   let go; the status comes back as after reset.
// - A block whose clock gate is off is not clocked: it reads 0 and ignores writes.
// Slave mode, interrupts, DMA and the debug and glitch-filter controls are not modelled:
// IBAD, IBIC and IBDBG hold what is written and do nothing.
#include <array>
#include <memory>

#include "sim/board.h"
#include "sim/component.h"
#include "sim/i2c_bus.h"
#include "sim/vybrid_clocks.h"
#include "state_check.h"

namespace sim {
namespace {

namespace vi2c {
constexpr std::uint64_t kBlockBytes = 0x1000;
constexpr std::uint64_t IBAD = 0x0, IBFD = 0x1, IBCR = 0x2, IBSR = 0x3, IBDR = 0x4, IBIC = 0x5, IBDBG = 0x6;
constexpr std::uint64_t kRegisterCount = 7;
static_assert(IBDBG + 1 == kRegisterCount);

// IBCR
constexpr std::uint8_t MDIS = 1u << 7, IBIE = 1u << 6, MSSL = 1u << 5, TXRX = 1u << 4, NOACK = 1u << 3, RSTA = 1u << 2,
                       DMAEN = 1u << 1;
constexpr std::uint8_t kIbcrBits = MDIS | IBIE | MSSL | TXRX | NOACK | DMAEN;  // RSTA reads 0
// IBSR
constexpr std::uint8_t TCF = 1u << 7, IAAS = 1u << 6, IBB = 1u << 5, IBAL = 1u << 4, SRW = 1u << 2, IBIF = 1u << 1,
                       RXAK = 1u << 0;
constexpr std::uint8_t kIbsrWriteOneToClear = IBAL | IBIF;
// Reset values.
constexpr std::uint8_t kIbcrReset = MDIS;
constexpr std::uint8_t kIbsrReset = TCF;

// IBFD: MUL in bits 7-6 (factor 1, 2 or 4; 3 is reserved) and ICR in bits 5-0, which selects
// the SCL divider of the module clock.
constexpr unsigned kMulShift = 6;
constexpr std::uint8_t kIcrMask = 0x3F;
constexpr std::array<std::uint16_t, 64> kSclDivider{
    20,  22,  24,  26,   28,   30,   34,   40,   28,   32,   36,   40,   44,   48,   56,   68,
    48,  56,  64,  72,   80,   88,   104,  128,  80,   96,   112,  128,  144,  160,  192,  240,
    160, 192, 224, 256,  288,  320,  384,  480,  320,  384,  448,  512,  576,  640,  768,  960,
    640, 768, 896, 1024, 1152, 1280, 1536, 1920, 1280, 1536, 1792, 2048, 2304, 2560, 3072, 3840};
}  // namespace vi2c

// Per controller index: registers and clock gate (CCGR4 CG6/CG7, CCGR10 CG6/CG7).
struct VybridI2cModule {
    std::uint64_t base;
    unsigned clockGate;
};
constexpr std::array<VybridI2cModule, 4> kModules{
    {{0x40066000, 4 * 16 + 6}, {0x40067000, 4 * 16 + 7}, {0x400E6000, 10 * 16 + 6}, {0x400E7000, 10 * 16 + 7}}};

// The module clock (IPG clock) of the Vybrid variants, by their SoC answer.
constexpr std::uint32_t kVybridLowSpeedSoc = 0x500000;
constexpr std::uint32_t kLowSpeedModuleClockHz = 66'000'000;
constexpr std::uint32_t kModuleClockHz = 83'333'333;

std::uint32_t ModuleClockOf(const Profile& profile) {
    return profile.socQuery == kVybridLowSpeedSoc ? kLowSpeedModuleClockHz : kModuleClockHz;
}

struct VybridI2cState {
    std::array<std::uint8_t, vi2c::kRegisterCount> regs;
    std::uint8_t master;       // this controller holds the bus (its START sent, no STOP yet)
    std::uint8_t addressNext;  // the next byte sent is an address byte
    std::uint8_t inFlight;     // a byte is on the wire; its result shows at doneNs
    std::uint8_t nack;         // of the byte in flight: not acknowledged
    std::uint8_t lost;         // of the byte in flight: arbitration lost
    std::uint8_t received;     // of the byte in flight (receive)
    std::uint8_t receiving;
    std::uint64_t doneNs;
};

// Flags, and the time of the byte in flight no further ahead than a byte takes.
bool VybridI2cStateSound(const VybridI2cState& s, std::uint64_t nowNs) {
    return FlagsUsable({s.master, s.addressNext, s.inFlight, s.nack, s.lost, s.receiving}) &&
        TimesUsable(nowNs, {s.doneNs});
}

class VybridI2c final : public Component, public ByteRegisterDevice {
public:
    VybridI2c(const HardwareState& state, StateRef<VybridI2cState> ref, const VybridClockGates& gates, unsigned gate,
              I2cBus& bus, std::uint32_t moduleClockHz)
        : state_(state), ref_(ref), gates_(gates), gate_(gate), bus_(bus), moduleClockHz_(moduleClockHz) {}

    void PowerOn() override {
        VybridI2cState& s = State();
        s = VybridI2cState{};
        s.regs[vi2c::IBCR] = vi2c::kIbcrReset;
        s.regs[vi2c::IBSR] = vi2c::kIbsrReset;
    }
    bool StateSound() override { return VybridI2cStateSound(State(), Board::NowNs()); }

protected:
    std::uint8_t ReadByte(std::uint64_t offset) override {
        if (!gates_.GateOn(gate_) || offset >= vi2c::kRegisterCount) return 0;
        VybridI2cState& s = State();
        Settle(s);
        switch (offset) {
            case vi2c::IBSR: {
                const bool busy = s.master != 0 || bus_.Busy();
                return static_cast<std::uint8_t>((s.regs[vi2c::IBSR] & ~vi2c::IBB) | (busy ? vi2c::IBB : 0));
            }
            case vi2c::IBDR: {
                const std::uint8_t value = s.regs[vi2c::IBDR];
                if (InMode(s, vi2c::MSSL, vi2c::TXRX) && s.master != 0) StartReceive(s);
                return value;
            }
            default: return s.regs[offset];
        }
    }

    void WriteByte(std::uint64_t offset, std::uint8_t value) override {
        if (!gates_.GateOn(gate_) || offset >= vi2c::kRegisterCount) return;
        VybridI2cState& s = State();
        Settle(s);
        switch (offset) {
            case vi2c::IBFD:
                s.regs[offset] = value;
                bus_.SetBitRate(BitRateOf(value));
                break;
            case vi2c::IBCR: WriteControl(s, value); break;
            case vi2c::IBSR: s.regs[offset] &= static_cast<std::uint8_t>(~(value & vi2c::kIbsrWriteOneToClear)); break;
            case vi2c::IBDR:
                s.regs[offset] = value;
                if (InMode(s, vi2c::MSSL | vi2c::TXRX, 0) && s.master != 0) Transmit(s, value);
                break;
            default: s.regs[offset] = value; break;
        }
    }

private:
    VybridI2cState& State() const { return state_.At(ref_); }

    // Module enabled and the IBCR bits of `set` set and those of `clear` clear.
    static bool InMode(const VybridI2cState& s, std::uint8_t set, std::uint8_t clear) {
        const std::uint8_t ibcr = s.regs[vi2c::IBCR];
        return (ibcr & vi2c::MDIS) == 0 && (ibcr & set) == set && (ibcr & clear) == 0;
    }

    std::uint32_t BitRateOf(std::uint8_t ibfd) const {
        unsigned mul = ibfd >> vi2c::kMulShift;
        if (mul == 3) mul = 2;  // reserved: the largest factor
        const std::uint32_t divider = std::uint32_t{vi2c::kSclDivider[ibfd & vi2c::kIcrMask]} << mul;
        return moduleClockHz_ / divider;
    }

    // The byte on the wire completes once the module clock has passed its completion time.
    void Settle(VybridI2cState& s) {
        if (s.inFlight == 0 || (s.doneNs > Board::NowLowerBoundNs() && Board::NowNs() < s.doneNs)) return;
        s.inFlight = 0;
        std::uint8_t& ibsr = s.regs[vi2c::IBSR];
        ibsr = static_cast<std::uint8_t>((ibsr & ~vi2c::RXAK) | vi2c::TCF | vi2c::IBIF | (s.nack ? vi2c::RXAK : 0));
        if (s.receiving) s.regs[vi2c::IBDR] = s.received;
        if (s.lost) {
            ibsr |= vi2c::IBAL;
            s.regs[vi2c::IBCR] &= static_cast<std::uint8_t>(~vi2c::MSSL);
        }
    }

    void BeginByte(VybridI2cState& s, const I2cStep& step, bool receiving) {
        s.regs[vi2c::IBSR] &= static_cast<std::uint8_t>(~vi2c::TCF);
        s.inFlight = 1;
        s.doneNs = step.doneNs;
        s.receiving = receiving ? 1 : 0;
        s.received = step.data;
        s.lost = step.status == I2cStatus::ArbitrationLost ? 1 : 0;
        s.nack = step.status != I2cStatus::Ack ? 1 : 0;
        // The bus has let go of a controller that lost: no STOP of its own follows.
        if (s.lost) s.master = 0;
    }

    void Transmit(VybridI2cState& s, std::uint8_t value) {
        const I2cStep step = s.addressNext ? bus_.Address(value) : bus_.WriteByte(value);
        s.addressNext = 0;
        BeginByte(s, step, false);
    }

    void StartReceive(VybridI2cState& s) {
        const bool acknowledge = (s.regs[vi2c::IBCR] & vi2c::NOACK) == 0;
        BeginByte(s, bus_.ReadByte(acknowledge), true);
    }

    void LoseArbitration(VybridI2cState& s) {
        s.regs[vi2c::IBSR] |= vi2c::IBAL | vi2c::IBIF;
        s.regs[vi2c::IBCR] &= static_cast<std::uint8_t>(~vi2c::MSSL);
    }

    // The STOP of this controller's transfer, unless the bus has ended it already (abandoned,
    // when the process that drove the controller died).
    void StopIfMaster(const VybridI2cState& s) {
        if (s.master != 0 && bus_.InTransfer()) bus_.Stop();
    }

    void WriteControl(VybridI2cState& s, std::uint8_t value) {
        const std::uint8_t before = s.regs[vi2c::IBCR];
        s.regs[vi2c::IBCR] = value & vi2c::kIbcrBits;
        if (value & vi2c::MDIS) {
            // Held in reset: whatever is on the wire is dropped and the lines are let go.
            StopIfMaster(s);
            s.master = s.addressNext = s.inFlight = 0;
            s.regs[vi2c::IBSR] = vi2c::kIbsrReset;
            return;
        }
        const bool wasMaster = (before & (vi2c::MDIS | vi2c::MSSL)) == vi2c::MSSL;
        const bool isMaster = (value & vi2c::MSSL) != 0;
        if (!wasMaster && isMaster) {
            if (bus_.Start().status != I2cStatus::Ack) return LoseArbitration(s);
            s.master = 1;
            s.addressNext = 1;
        } else if (wasMaster && !isMaster) {
            StopIfMaster(s);
            s.master = s.addressNext = 0;
        } else if (isMaster && (value & vi2c::RSTA)) {
            if (s.master == 0 || bus_.RepeatedStart().status != I2cStatus::Ack) return LoseArbitration(s);
            s.addressNext = 1;
        }
    }

    const HardwareState& state_;
    StateRef<VybridI2cState> ref_;
    const VybridClockGates& gates_;
    unsigned gate_;
    I2cBus& bus_;
    std::uint32_t moduleClockHz_;
};

void InstallVybridI2c(BoardAssembly& assembly) {
    const Profile& profile = assembly.profile();
    if (!IsVybridProfile(profile)) return;
    const VybridClockGates* gates = FindVybridClockGates(assembly);
    for (const I2cControllerConfig& controller : profile.i2c) {
        if (controller.index >= kModules.size() || controller.registerBase != kModules[controller.index].base) continue;
        auto* bus = dynamic_cast<I2cBus*>(assembly.Find(controller.name));
        if (!bus || !gates)
            return assembly.Fail(profile.sourcePath + ": " + controller.name + ": no bus or clock gates");
        auto block = std::make_unique<VybridI2c>(
            assembly.state(), assembly.Reserve<VybridI2cState>("Vybrid I2C " + controller.name), *gates,
            kModules[controller.index].clockGate, *bus, ModuleClockOf(profile));
        assembly.Attach(controller.name + " registers", controller.registerBase, vi2c::kBlockBytes, *block);
        assembly.Add(controller.name + " controller", std::move(block));
    }
}

}  // namespace

SIM_COMPONENT_INSTALLER(kInstallOrderI2c + 10, InstallVybridI2c);

}  // namespace sim

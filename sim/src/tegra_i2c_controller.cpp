// The Tegra I2C controllers in packet mode: the packet FIFO parser, the bus steps of each
// packet, the receive FIFO, the interrupt status with the module time of each event, and the
// IRQ line.
#include <algorithm>
#include <array>
#include <memory>

#include "sim/board.h"
#include "sim/i2c_bus.h"
#include "sim/interrupt_line.h"
#include "sim/tegra_car.h"
#include "sim/tegra_i2c.h"
#include "state_check.h"
#include "tegra_i2c_places.h"

namespace sim {
namespace {

constexpr std::uint32_t kRegisterBytes = 0x100;  // the controllers sit 0x100 apart
constexpr unsigned kControllerClocksPerBit = 8;
constexpr std::uint32_t kStickyBits = kI2cIntArbLost | kI2cIntNoAck | kI2cIntRxFifoUnderflow | kI2cIntTxFifoOverflow |
    kI2cIntAllPacketsXferComplete | kI2cIntPacketXferComplete;
constexpr std::uint64_t kNever = ~std::uint64_t{0};

struct ControllerState {
    std::uint32_t cnfg;
    std::uint32_t fifoControl;
    std::uint32_t intMask;
    std::uint32_t transferStatus;
    std::uint64_t stickyAtNs[8];  // per status bit: the module time it is set from; 0: clear
    // Transmit FIFO: the module time each word still in it is taken by the packet engine.
    std::uint64_t txTakeAtNs[kI2cFifoWords];
    std::uint32_t txCount;
    // Receive FIFO: words with the module time each is complete.
    std::uint32_t rxWords[kI2cFifoWords];
    std::uint64_t rxAtNs[kI2cFifoWords];
    std::uint32_t rxHead, rxCount;
    // The packet being taken in.
    std::uint32_t header[3];
    std::uint32_t headerWords;  // 0-2 header words seen; 3: in the payload
    std::uint32_t bytesLeft;    // payload bytes still to go on the bus
    std::uint32_t bytesDone;
    std::uint8_t busOwned;     // a START has gone out and its STOP not yet
    std::uint8_t started;      // the current packet has sent its START and address
    std::uint8_t halted;       // after an error, until it is written back or flushed
    std::uint64_t lastDoneNs;  // completion of the last bus step
    std::uint64_t irqAtNs;     // the module time the IRQ line is raised from; 0: low
};

// Counts and indices within the FIFOs, the header count within the packet's three words, flags,
// and times no further ahead than the controller schedules.
bool ControllerStateSound(const ControllerState& s, std::uint64_t nowNs) {
    if (s.txCount > kI2cFifoWords || s.rxHead >= kI2cFifoWords || s.rxCount > kI2cFifoWords || s.headerWords > 3 ||
        !FlagsUsable({s.busOwned, s.started, s.halted}) || !TimesUsable(nowNs, {s.lastDoneNs, s.irqAtNs}))
        return false;
    for (std::uint64_t at : s.stickyAtNs) {
        if (!TimesUsable(nowNs, {at})) return false;
    }
    for (unsigned i = 0; i < s.txCount; ++i) {
        if (!TimesUsable(nowNs, {s.txTakeAtNs[i]})) return false;
    }
    for (unsigned i = 0; i < s.rxCount; ++i) {
        if (!TimesUsable(nowNs, {s.rxAtNs[(s.rxHead + i) % kI2cFifoWords]})) return false;
    }
    return true;
}

class TegraI2cController final : public Component, public WordRegisterDevice, public TegraResetListener {
public:
    TegraI2cController(Board& board, const HardwareState& state, StateRef<ControllerState> ref, TegraCar& car,
                       I2cBus& bus, const TegraI2cPlace& place, std::uint32_t irq)
        : state_(state), ref_(ref), car_(car), bus_(bus), place_(place), irq_(board, irq) {
        car.WatchReset(place.peripheral, *this);
    }

    void PowerOn() override {
        state_.At(ref_) = ControllerState{};
        irq_.Lower();
    }
    bool StateSound() override { return ControllerStateSound(state_.At(ref_), Board::NowNs()); }

    // Registers, FIFOs and the packet in progress go back to their reset state. The controller
    // lets go of the lines: a transfer it has on the bus ends there (one of a process that died
    // is not this process's to end; the next START abandons it).
    void ResetAsserted() override {
        ControllerState& s = state_.At(ref_);
        if (s.busOwned && bus_.StateLocked().phase != I2cPhase::Idle) bus_.Stop();
        s = ControllerState{};
        irq_.Lower();
    }

protected:
    std::uint32_t ReadWord(std::uint64_t offset) override {
        if (!car_.PeripheralAnswers(place_.peripheral)) return 0;
        ControllerState& s = state_.At(ref_);
        const std::uint64_t now = Board::NowNs();
        Prune(s, now);
        std::uint32_t value = 0;
        switch (offset) {
            case kI2cCnfg: value = s.cnfg; break;
            case kI2cRxFifo: value = PopReceived(s, now); break;
            case kI2cPacketTransferStatus: value = s.transferStatus; break;
            case kI2cFifoControl: value = s.fifoControl; break;
            case kI2cFifoStatus:
                value = RxArrived(s, now) << kI2cRxFifoFullCntShift |
                    (kI2cFifoWords - s.txCount) << kI2cTxFifoEmptyCntShift;
                break;
            case kI2cInterruptMask: value = s.intMask; break;
            case kI2cInterruptStatus: value = StatusAt(s, now); break;
            default: break;
        }
        UpdateInterrupt(s, now);
        return value;
    }

    void WriteWord(std::uint64_t offset, std::uint32_t value, std::uint32_t byteMask) override {
        if (!car_.PeripheralAnswers(place_.peripheral)) return;
        ControllerState& s = state_.At(ref_);
        const std::uint64_t now = Board::NowNs();
        Prune(s, now);
        switch (offset) {
            case kI2cCnfg: s.cnfg = (s.cnfg & ~byteMask) | value; break;
            case kI2cTxPacketFifo: TakeWord(s, value, now); break;
            case kI2cFifoControl: WriteFifoControl(s, value & byteMask, now); break;
            case kI2cInterruptMask: s.intMask = ((s.intMask & ~byteMask) | value) & 0xFF; break;
            case kI2cInterruptStatus: ClearStatus(s, value & byteMask, now); break;
            default: break;
        }
        UpdateInterrupt(s, now);
    }

private:
    static unsigned BitIndex(std::uint32_t bit) { return static_cast<unsigned>(__builtin_ctz(bit)); }
    static unsigned Trigger(std::uint32_t fifoControl, unsigned shift) {
        return ((fifoControl >> shift) & ((1u << kI2cFifoTrigBits) - 1)) + 1;
    }

    // Words the engine has taken by now leave the transmit FIFO.
    static void Prune(ControllerState& s, std::uint64_t now) {
        unsigned kept = 0;
        for (unsigned i = 0; i < s.txCount; ++i) {
            if (s.txTakeAtNs[i] > now) s.txTakeAtNs[kept++] = s.txTakeAtNs[i];
        }
        s.txCount = kept;
    }

    static std::uint32_t RxArrived(const ControllerState& s, std::uint64_t now) {
        std::uint32_t n = 0;
        while (n < s.rxCount && s.rxAtNs[(s.rxHead + n) % kI2cFifoWords] <= now) ++n;
        return n;
    }

    bool InReadPacket(const ControllerState& s) const { return s.headerWords == 3 && (s.header[2] & kI2cHeaderRead); }

    // The first module time from which the receive request holds, or kNever.
    std::uint64_t RxRequestAt(const ControllerState& s) const {
        const unsigned trigger = Trigger(s.fifoControl, kI2cRxFifoTrigShift);
        const bool packetIn = !(InReadPacket(s) && s.bytesLeft > 0);
        for (unsigned k = 1; k <= s.rxCount; ++k) {
            if (k >= trigger || (k == s.rxCount && packetIn)) return s.rxAtNs[(s.rxHead + k - 1) % kI2cFifoWords];
        }
        return kNever;
    }

    // The first module time from which the transmit FIFO has its trigger level of free words.
    static std::uint64_t TxRequestAt(const ControllerState& s, std::uint64_t now) {
        const unsigned allowedPending = kI2cFifoWords - Trigger(s.fifoControl, kI2cTxFifoTrigShift);
        if (s.txCount <= allowedPending) return now;
        return s.txTakeAtNs[s.txCount - allowedPending - 1];
    }

    std::uint32_t StatusAt(const ControllerState& s, std::uint64_t now) const {
        std::uint32_t status = 0;
        for (unsigned b = 0; b < 8; ++b) {
            if (s.stickyAtNs[b] != 0 && s.stickyAtNs[b] <= now) status |= 1u << b;
        }
        if (RxRequestAt(s) <= now) status |= kI2cIntRxFifoDataReq;
        if (TxRequestAt(s, now) <= now) status |= kI2cIntTxFifoDataReq;
        return status;
    }

    void UpdateInterrupt(ControllerState& s, std::uint64_t now) {
        std::uint64_t at = kNever;
        for (unsigned b = 0; b < 8; ++b) {
            if ((s.intMask & kStickyBits & (1u << b)) && s.stickyAtNs[b] != 0) at = std::min(at, s.stickyAtNs[b]);
        }
        if (s.intMask & kI2cIntRxFifoDataReq) at = std::min(at, RxRequestAt(s));
        if (s.intMask & kI2cIntTxFifoDataReq) at = std::min(at, TxRequestAt(s, now));
        // The line changes only when the condition does: every access comes here.
        if (at == kNever) {
            if (s.irqAtNs != 0) irq_.Lower();
            s.irqAtNs = 0;
            return;
        }
        at = std::max<std::uint64_t>(at, 1);
        if (s.irqAtNs == at || (s.irqAtNs != 0 && s.irqAtNs <= now && at <= now)) return;
        if (s.irqAtNs != 0) irq_.Lower();
        irq_.Raise(at);
        s.irqAtNs = at;
    }

    static void SetSticky(ControllerState& s, std::uint32_t bit, std::uint64_t atNs) {
        std::uint64_t& at = s.stickyAtNs[BitIndex(bit)];
        if (at == 0 || atNs < at) at = std::max<std::uint64_t>(atNs, 1);
    }

    void ClearStatus(ControllerState& s, std::uint32_t value, std::uint64_t now) {
        for (unsigned b = 0; b < 8; ++b) {
            const std::uint32_t bit = 1u << b;
            if (!(value & bit & kStickyBits) || s.stickyAtNs[b] == 0 || s.stickyAtNs[b] > now) continue;
            s.stickyAtNs[b] = 0;
            if (bit == kI2cIntNoAck || bit == kI2cIntArbLost) s.halted = 0;
        }
    }

    void WriteFifoControl(ControllerState& s, std::uint32_t value, std::uint64_t now) {
        if (value & kI2cRxFifoFlush) s.rxHead = s.rxCount = 0;
        if (value & kI2cTxFifoFlush) {
            s.txCount = 0;
            s.headerWords = 0;
            s.bytesLeft = 0;
            s.halted = 0;
        }
        s.fifoControl = value & ~(kI2cRxFifoFlush | kI2cTxFifoFlush);
        ContinueReceive(s, now);
    }

    std::uint32_t PopReceived(ControllerState& s, std::uint64_t now) {
        if (RxArrived(s, now) == 0) {
            SetSticky(s, kI2cIntRxFifoUnderflow, now);
            return 0;
        }
        const std::uint32_t word = s.rxWords[s.rxHead];
        s.rxHead = (s.rxHead + 1) % kI2cFifoWords;
        --s.rxCount;
        ContinueReceive(s, now);
        return word;
    }

    // A word written to the transmit packet FIFO.
    void TakeWord(ControllerState& s, std::uint32_t word, std::uint64_t now) {
        if ((s.cnfg & kI2cCnfgPacketModeEn) == 0 || s.halted) return;
        if (s.txCount == kI2cFifoWords) {
            SetSticky(s, kI2cIntTxFifoOverflow, now);
            return;
        }
        const std::uint64_t takeAt = std::max(now, s.lastDoneNs);
        if (s.headerWords < 3) {
            // A packet that arrives while the one before is still on the bus keeps it from
            // being the last.
            std::uint64_t& allDoneAt = s.stickyAtNs[BitIndex(kI2cIntAllPacketsXferComplete)];
            if (s.headerWords == 0 && allDoneAt > now) allDoneAt = 0;
            s.header[s.headerWords++] = word;
            if (s.headerWords == 3) BeginPacket(s, now);
        } else if (s.bytesLeft > 0 && !InReadPacket(s)) {
            SendPayload(s, word, now);
        }
        if (takeAt > now && !s.halted) s.txTakeAtNs[s.txCount++] = takeAt;
    }

    bool IsI2cPacket(const ControllerState& s) const {
        return ((s.header[0] >> kPacketHeaderProtocolShift) & 0xF) == kPacketHeaderProtocolI2c;
    }

    void BeginPacket(ControllerState& s, std::uint64_t now) {
        s.bytesLeft = (s.header[1] & kPacketHeaderPayloadSizeMask) + 1;
        s.bytesDone = 0;
        s.started = 0;
        s.transferStatus = kI2cTransferControllerBusy;
        if (!IsI2cPacket(s)) {
            // Not ours: its payload passes through unused.
            if (s.header[2] & kI2cHeaderRead) s.bytesLeft = 0;
            if (s.bytesLeft == 0) s.headerWords = 0;
            return;
        }
        if (InReadPacket(s)) {
            if (StartPacket(s, now)) ContinueReceive(s, now);
        }
    }

    // START or repeated START and the address of the current packet; false after an error.
    bool StartPacket(ControllerState& s, std::uint64_t now) {
        s.started = 1;
        const std::uint64_t clockHz = car_.PeripheralClockHz(place_.clockSource, TegraDivider::Whole16);
        bus_.SetBitRate(static_cast<std::uint32_t>(std::max<std::uint64_t>(clockHz / kControllerClocksPerBit, 1)));
        const std::uint32_t h = s.header[2];
        const bool read = h & kI2cHeaderRead;
        I2cStep step = s.busOwned ? bus_.RepeatedStart() : bus_.Start();
        if (!Proceed(s, step, true, now)) return false;
        s.busOwned = 1;
        if (h & kI2cHeader10BitAddr) {
            const std::uint32_t address = h & kI2cHeaderSlaveAddrMask;
            const auto first = static_cast<std::uint8_t>(0xF0 | ((address >> 8) & 3) << 1);
            if (!Proceed(s, bus_.Address(first), true, now)) return false;
            if (!Proceed(s, bus_.WriteByte(static_cast<std::uint8_t>(address)), true, now)) return false;
            if (read) {
                if (!Proceed(s, bus_.RepeatedStart(), true, now)) return false;
                if (!Proceed(s, bus_.Address(first | 1), true, now)) return false;
            }
            return true;
        }
        const auto address = static_cast<std::uint8_t>((h & 0xFE) | (read ? 1 : 0));
        return Proceed(s, bus_.Address(address), true, now);
    }

    void SendPayload(ControllerState& s, std::uint32_t word, std::uint64_t now) {
        if (!IsI2cPacket(s)) {
            s.bytesLeft = s.bytesLeft > 4 ? s.bytesLeft - 4 : 0;
            if (s.bytesLeft == 0) s.headerWords = 0;
            return;
        }
        if (!s.started && !StartPacket(s, now)) return;
        for (unsigned i = 0; i < 4 && s.bytesLeft > 0; ++i) {
            if (!Proceed(s, bus_.WriteByte(static_cast<std::uint8_t>(word >> (8 * i))), false, now)) return;
            --s.bytesLeft;
            ++s.bytesDone;
        }
        if (s.bytesLeft == 0) EndPacket(s, now);
    }

    // Receives into the FIFO while the read packet has bytes and the FIFO has room.
    void ContinueReceive(ControllerState& s, std::uint64_t now) {
        if (!InReadPacket(s) || !s.started || s.halted) return;
        while (s.bytesLeft > 0 && s.rxCount < kI2cFifoWords) {
            std::uint32_t word = 0;
            for (unsigned i = 0; i < 4 && s.bytesLeft > 0; ++i) {
                const bool acknowledge = s.bytesLeft > 1;
                I2cStep step = bus_.ReadByte(acknowledge);
                // The controller's own NACK on the last byte is no error.
                if (!acknowledge && step.status == I2cStatus::Nack) step.status = I2cStatus::Ack;
                if (!Proceed(s, step, false, now)) return;
                word |= std::uint32_t{step.data} << (8 * i);
                --s.bytesLeft;
                ++s.bytesDone;
            }
            const unsigned slot = (s.rxHead + s.rxCount) % kI2cFifoWords;
            s.rxWords[slot] = word;
            s.rxAtNs[slot] = std::max<std::uint64_t>(s.lastDoneNs, 1);
            ++s.rxCount;
        }
        if (s.bytesLeft == 0) EndPacket(s, now);
    }

    // Notes the step's completion; on an error ends the transfer, sets its status and halts.
    bool Proceed(ControllerState& s, const I2cStep& step, bool addressPhase, std::uint64_t now) {
        s.lastDoneNs = std::max(step.doneNs, now);
        if (step.status == I2cStatus::Ack) return true;
        std::uint32_t bit = kI2cIntNoAck;
        if (step.status == I2cStatus::Nack) {
            s.transferStatus |= addressPhase ? kI2cTransferNoAckForAddr : kI2cTransferNoAckForByte;
            if (s.busOwned || addressPhase) s.lastDoneNs = std::max(bus_.Stop().doneNs, now);
        } else {
            // Lost arbitration, or a START the bus refused: the lines are released.
            bit = kI2cIntArbLost;
            s.transferStatus |= kI2cTransferArbLost;
            if (s.busOwned && step.status != I2cStatus::ArbitrationLost)
                s.lastDoneNs = std::max(bus_.Stop().doneNs, now);
        }
        s.transferStatus = (s.transferStatus & ~kI2cTransferControllerBusy) | s.bytesDone << kI2cTransferByteNumShift;
        SetSticky(s, bit, s.lastDoneNs);
        s.busOwned = 0;
        s.halted = 1;
        s.headerWords = 0;
        s.bytesLeft = 0;
        s.txCount = 0;
        return false;
    }

    void EndPacket(ControllerState& s, std::uint64_t now) {
        const bool repeatStart = s.header[2] & kI2cHeaderRepeatStart;
        if (!repeatStart) {
            s.lastDoneNs = std::max(bus_.Stop().doneNs, now);
            s.busOwned = 0;
        }
        s.transferStatus = kI2cTransferComplete | s.bytesDone << kI2cTransferByteNumShift;
        if (s.header[2] & kI2cHeaderIeEnable) SetSticky(s, kI2cIntPacketXferComplete, s.lastDoneNs);
        // Every packet given is done, unless another one comes in before then (TakeWord).
        SetSticky(s, kI2cIntAllPacketsXferComplete, s.lastDoneNs);
        s.headerWords = 0;
    }

    const HardwareState& state_;
    StateRef<ControllerState> ref_;
    const TegraCar& car_;
    I2cBus& bus_;
    TegraI2cPlace place_;
    InterruptLine irq_;
};

void InstallTegraI2cControllers(BoardAssembly& assembly) {
    auto* car = dynamic_cast<TegraCar*>(assembly.Find(kTegraCarComponent));
    if (!car) return;
    for (const I2cControllerConfig& config : assembly.profile().i2c) {
        if (config.registerBase == 0) continue;  // no registers: the resource manager's bus
        const TegraI2cPlace* place = TegraI2cPlaceAt(config.registerBase);
        auto* bus = dynamic_cast<I2cBus*>(assembly.Find(config.name));
        // The profile reader has refused such a controller already; a board without it fails.
        if (!place || !bus) {
            assembly.Fail(assembly.profile().sourcePath + ":" + std::to_string(config.line) + ": " + config.name +
                          ": no Tegra I2C controller to place at this register_base");
            return;
        }
        auto controller = std::make_unique<TegraI2cController>(
            assembly.board(), assembly.state(),
            assembly.Reserve<ControllerState>("Tegra I2C controller " + config.name), *car, *bus, *place, config.irq);
        assembly.Attach("I2C controller " + config.name, place->base, kRegisterBytes, *controller);
        assembly.Add("I2C controller " + config.name, std::move(controller));
    }
}

}  // namespace

SIM_COMPONENT_INSTALLER(kInstallOrderGpio + 10, InstallTegraI2cControllers);

}  // namespace sim

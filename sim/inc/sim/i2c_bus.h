// Simulated I2C buses: one per I2C controller of the board profile ([[i2c]]), its state in
// the shared hardware state, so every process of a state folder sees one bus.
//
// Lines: SCL and SDA are open drain with pull-ups; each is low when any driver pulls it low:
// the controller (while its pads are multiplexed to it), a pad that is a GPIO output driving
// low, a slave holding SDA (fault), a line stuck low (fault).
//
// Two ways onto a bus:
// - Controller level, for the I2C SDK of the platform and for controller register models:
//   Start, RepeatedStart, Address, WriteByte, ReadByte, Stop, ClockPulses. Each step returns
//   its status and its completion time on the bus. With pacing (the default) a step takes the
//   time it takes on the wire at the bus's bit rate (a byte is nine bit times, START and STOP
//   as in the I2C-bus standard; a step begins when the one before it has completed); without
//   pacing a step completes at once. A step never sleeps: a caller that must see bus time
//   pass (an SDK transfer) calls WaitUntilNs with the last completion time after releasing
//   the board's lock.
// - Line level, for GPIO pad models: DrivePad sets what a pad drives; level changes are
//   watched for START and STOP, and SCL falls are counted for a slave holding SDA, so a bus
//   clear done by driving the pads as GPIOs works on the same bus.
//
// Every call takes the board's lock itself; the lock is re-entrant, so a caller may hold it
// around a whole transfer (a transfer of the SDK is one transfer on the bus: nothing of
// another process comes between its START and its STOP):
//
//     sim::I2cBus* bus = sim::FindI2cBus(board, "I2C1");
//     std::uint64_t done = 0;
//     bool ok = false;
//     std::uint8_t value = 0xFF;
//     {
//         sim::Board::Lock lock(board);
//         if (bus->Start().status == sim::I2cStatus::Ack) {          // else: bus busy
//             ok = bus->Address(0x50 << 1).status == sim::I2cStatus::Ack     // write
//                  && bus->WriteByte(0x10).status == sim::I2cStatus::Ack
//                  && bus->RepeatedStart().status == sim::I2cStatus::Ack
//                  && bus->Address((0x50 << 1) | 1).status == sim::I2cStatus::Ack;  // read
//             if (ok) value = bus->ReadByte(false).data;             // last byte: NACK
//             done = bus->Stop().doneNs;
//         }
//     }
//     sim::WaitUntilNs(done);
//
// A START while the bus is busy (another transfer between its START and STOP, or a line held
// low) is refused with BusBusy; FreeAtNs says when the bus time of the last transfer ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/board.h"
#include "sim/component.h"
#include "sim/i2c_bus_state.h"
#include "sim/i2c_fault.h"
#include "sim/i2c_trace.h"
#include "sim/i2c_types.h"
#include "sim/profile.h"
#include "sim/state_layout.h"

namespace sim {

// What a bus needs of the board it sits on: the module clock, the shared state and the lock.
// The board provides it (i2c_board.cpp); tests of the models use a plain one.
class I2cBusHost {
public:
    virtual ~I2cBusHost() = default;
    virtual std::uint64_t NowNs() = 0;
    // A time no later than NowNs would give now, which may cost less than reading the clock
    // (by default it reads it).
    virtual std::uint64_t NowLowerBoundNs() { return NowNs(); }
    virtual HardwareState& State() = 0;
    // Takes the board's lock into `lock` (re-entrant); a host without a lock leaves it empty.
    virtual void Lock(std::optional<Board::Lock>& lock) = 0;
};

// Result of a controller-level step.
struct I2cStep {
    I2cStatus status = I2cStatus::Ack;
    std::uint8_t data = 0xFF;  // the byte read (ReadByte)
    std::uint64_t doneNs = 0;  // module time at which the step completes on the bus
};

class I2cBus final : public Component {
public:
    // The bus of `config`, its state at `state`, its events into `trace` (an empty ref: none).
    // Opens the EEPROM contents (files in `stateDir`); null with a message naming the profile
    // line when a device cannot be made.
    static std::unique_ptr<I2cBus> Create(I2cBusHost& host, const I2cControllerConfig& config,
                                          StateRef<I2cBusState> state, std::optional<StateRef<I2cTraceRing>> trace,
                                          const std::string& stateDir, std::string& error);
    ~I2cBus() override;
    I2cBus(const I2cBus&) = delete;
    I2cBus& operator=(const I2cBus&) = delete;

    void PowerOn() override;
    bool StateSound() override { return Sound(host_.State().At(stateRef_)); }

    const I2cControllerConfig& config() const { return config_; }
    const std::string& controller() const { return config_.name; }

    // Controller level. Address takes the byte as sent: the 7-bit address shifted left with
    // the R/W bit, or the first byte of a 10-bit address (11110 A9 A8 R/W); the low address
    // byte of a 10-bit address follows with WriteByte, and a 10-bit read is a 10-bit write
    // address, a repeated START and the first byte again with R/W set.
    I2cStep Start();
    I2cStep RepeatedStart();
    I2cStep Address(std::uint8_t addressByte);
    I2cStep WriteByte(std::uint8_t byte);
    // `acknowledge` is the controller's ninth bit: false on the last byte of a read.
    I2cStep ReadByte(bool acknowledge);
    I2cStep Stop();
    // SCL pulses with SDA released (a controller's bus clear); Ack when SDA is high after them.
    I2cStep ClockPulses(unsigned pulses);
    // True from a controller's START to its STOP (a transfer whose process died ends as
    // abandoned first).
    bool InTransfer();
    // True while a transfer is in progress (up to the completion of its STOP), a line is
    // held low, or a START seen on the lines awaits its STOP.
    bool Busy();
    // Earliest module time at which the next START can begin.
    std::uint64_t FreeAtNs();

    void SetBitRate(std::uint32_t bitRateHz);  // 0 means 100 kHz
    std::uint32_t BitRate();
    void SetPacing(bool pacing);

    // Line level.
    void DrivePad(I2cLine line, bool low);
    // False while the controller's pads are multiplexed to something else: it drives nothing
    // and nobody sees its steps.
    void ConnectController(bool connected);
    bool LineHigh(I2cLine line);

    // Faults at run time (profile form; a slave fault names a device of the bus). False with
    // a message, and nothing changed, when the fault is out of range or names no device.
    bool SetFault(const I2cFaultConfig& fault, std::string& error);

    // A controller on a host adapter: the kernel carries out its transfers, and the platform
    // records their steps here, marked as recorded at message level.
    void RecordMessageStep(I2cTraceKind kind, std::uint64_t timeNs, std::uint8_t data = 0, bool ack = false);
    void ClearFaults();

    // For tools, with the board's lock held by the caller.
    std::span<std::uint8_t> EepromContents(std::size_t device) const;
    I2cSlaveSlot& SlotLocked(std::size_t device);
    const I2cBusState& StateLocked();

private:
    struct SlaveView;
    class Session;
    I2cBus(I2cBusHost& host, const I2cControllerConfig& config, StateRef<I2cBusState> state,
           std::optional<StateRef<I2cTraceRing>> trace);
    // This process's view of the state; `repair` puts a bus whose state is not sound into its
    // power-up form.
    I2cBusState& Resolve(bool repair = true);
    void PowerUp();
    bool Sound(const I2cBusState& state) const;
    void Bind(I2cBusState& state);
    std::uint64_t Begin(std::uint64_t durationNs, std::uint64_t& beginNs);
    std::uint64_t LineTime();
    void Record(I2cTraceKind kind, std::uint64_t timeNs, std::uint8_t data = 0, std::uint8_t flags = 0,
                std::uint16_t count = 0);
    int FindSlave(std::uint8_t address7) const;
    int FindTenBitSlave(std::uint16_t address) const;
    bool AnyTenBitSlave(std::uint8_t high) const;
    bool OwnedByOther() const;
    bool InDataPhase() const;
    // Ends the transfer at its STOP, or (`stopped` false) as one whose master vanished.
    void EndTransfer(std::uint64_t nowNs, bool stopped = true);
    // Ends a transfer whose process died, as one without a STOP; true when there was one.
    bool AbandonDeadOwnersTransfer();
    void ReleaseController();
    void SclFell();
    void SetLowDriver(I2cLine line, std::uint8_t driver, bool low, std::uint64_t nowNs);
    void WatchLines(bool sclBefore, bool sdaBefore, std::uint64_t nowNs);
    bool BusyLocked() const;
    bool ApplyFault(const I2cFaultConfig& fault, std::string& error);

    I2cBusHost& host_;
    I2cControllerConfig config_;
    StateRef<I2cBusState> stateRef_;
    std::optional<StateRef<I2cTraceRing>> traceRef_;
    std::uint32_t pid_;
    std::vector<std::unique_ptr<SlaveView>> slaves_;
    // Valid inside a Session: the state as this process maps it now.
    I2cBusState* state_ = nullptr;
    I2cTraceRing* trace_ = nullptr;
    I2cBusState* bound_ = nullptr;  // the state the slave views were made for
};

// The bus trace of a board (one ring for all its buses, in the shared state).
class I2cTrace final : public Component {
public:
    I2cTrace(I2cBusHost& host, StateRef<I2cTraceRing> ring) : host_(host), ring_(ring) {}
    // Events from sequence number `from` on; `from` moves past the last one returned.
    std::vector<I2cTraceEvent> CopySince(std::uint64_t& from);
    void Clear();

private:
    I2cBusHost& host_;
    StateRef<I2cTraceRing> ring_;
};

// Sleeps until the module clock (Board::NowNs) reads at least `timeNs`. Call it without the
// board's lock. Only the last stretch watches the clock: as long as this thread's wake-ups
// tend to be late (a few microseconds on a quiet machine, at most 200), so bus time is kept to
// the microsecond while the processor rests through the rest of the wait.
void WaitUntilNs(std::uint64_t timeNs);

// The bus of a controller of the board, by name ("I2C1", case does not matter), or null when
// the board has no such controller. The bus lives as long as the board object.
I2cBus* FindI2cBus(Board& board, std::string_view controller);
// The same by the controller's 0-based index (I2C1 is index 0 on i.MX).
I2cBus* FindI2cBus(Board& board, unsigned controllerIndex);
// The bus trace of the board, or null when it has no I2C controller.
I2cTrace* FindI2cTrace(Board& board);

// Name of the contents file of an EEPROM in the state folder: "eeprom-I2C1-50.bin".
std::string EepromContentsFile(const std::string& controller, std::uint16_t address);

}  // namespace sim

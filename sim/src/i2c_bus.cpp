// The controller level of a simulated I2C bus.
#include "sim/i2c_bus.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "i2c_bus_internal.h"
#include "state_check.h"

namespace sim {
namespace {

// Simulates the controller side of an I2C bus one step at a time, on state that several processes
// share. A START claims the bus for a process, an address byte picks a slave, data bytes go to
// that slave's model, and a STOP, a lost arbitration or the owner's death makes the bus idle
// again. Each step checks the phase and the owner, moves a time cursor on and returns the status
// with the time it ends; it does not wait for that time. Steps also go to a trace ring if the bus
// has one.
constexpr std::uint8_t kTenBitPrefixMask = 0xF8;
constexpr std::uint8_t kTenBitPrefix = 0xF0;  // 11110 A9 A8 R/W

std::uint8_t AckFlag(bool ack) { return ack ? kI2cTraceAck : 0; }
I2cStatus AckStatus(bool ack) { return ack ? I2cStatus::Ack : I2cStatus::Nack; }

}  // namespace

// The controller's name keeps equal addresses on two buses apart. Two digits are the least: 0x50
// on I2C1 gives "eeprom-I2C1-50.bin", and a 10-bit 0x150 ends in "-150.bin".
std::string EepromContentsFile(const std::string& controller, std::uint16_t address) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%02X.bin", address);
    return "eeprom-" + controller + suffix;
}

// The process id is read once here and compared with the owner of each transfer, so a bus object
// stands for the process that made it.
I2cBus::I2cBus(I2cBusHost& host, const I2cControllerConfig& config, StateRef<I2cBusState> state,
               std::optional<StateRef<I2cTraceRing>> trace)
    : host_(host), config_(config), stateRef_(state), traceRef_(trace), pid_(static_cast<std::uint32_t>(::getpid())) {}

I2cBus::~I2cBus() = default;

std::unique_ptr<I2cBus> I2cBus::Create(I2cBusHost& host, const I2cControllerConfig& config, StateRef<I2cBusState> state,
                                       std::optional<StateRef<I2cTraceRing>> trace, const std::string& stateDir,
                                       std::string& error) {
    // Each device has a slot of the same index in the shared state, so more devices than slots
    // would reach past them.
    if (config.devices.size() > kI2cMaxSlaves) {
        error = config.name + ": at most 16 devices on a bus";
        return nullptr;
    }
    std::unique_ptr<I2cBus> bus(new I2cBus(host, config, state, trace));
    // The EEPROMs' files go in the state folder, which the board has made already.
    for (const I2cDeviceConfig& device : bus->config_.devices) {
        auto view = std::make_unique<SlaveView>();
        // Points into the bus's device list, so that list must not change while the bus lives.
        view->config = &device;
        if (device.kind == I2cDeviceKind::Eeprom) {
            view->geometry = {device.eeprom.sizeBytes, static_cast<std::uint16_t>(device.eeprom.pageBytes),
                              static_cast<std::uint8_t>(device.eeprom.addressBytes)};
            // Checked before the contents file is opened, so a bad geometry fails without touching
            // a file.
            if (std::string problem = view->geometry.Check(); !problem.empty()) {
                error = "line " + std::to_string(device.line) + ": " + problem;
                return nullptr;
            }
            // Larger parts take some block bits from the device address and answer at several
            // addresses: 3 block bits make a span of 8.
            view->span = static_cast<std::uint8_t>(1u << view->geometry.BlockBits());
            const std::string path = stateDir + "/" + EepromContentsFile(config.name, device.address);
            if (!view->contents.Open(path, device.eeprom.sizeBytes, error)) return nullptr;
        }
        bus->slaves_.push_back(std::move(view));
    }
    return bus;
}

// Looks the state up anew at each call, because the mapping can change under the bus. The slave
// models are rebuilt only when the state's address differs from the one they were bound to.
I2cBusState& I2cBus::Resolve(bool repair) {
    state_ = &host_.State().At(stateRef_);
    trace_ = traceRef_ ? &host_.State().At(*traceRef_) : nullptr;
    if (state_ != bound_) Bind(*state_);
    // The state is shared with every process and survives them: an index that a damaged file
    // holds would reach past the slaves. Such a bus comes back as at power-up.
    if (repair && !Sound(*state_)) PowerUp();
    return *state_;
}

// Tests what later code uses as an index or a time. It only judges; the caller decides on the
// repair.
bool I2cBus::Sound(const I2cBusState& s) const {
    // -1 stands for no slave. The upper limit is the number of devices on this bus, not the number
    // of slots in the state.
    const auto slaveIndex = [this](std::int8_t index) {
        return index == -1 || (index >= 0 && static_cast<std::size_t>(index) < slaves_.size());
    };
    // Times are checked against the cheaper bound first; the clock is read only when in doubt.
    const std::uint64_t bound = host_.NowLowerBoundNs();
    const auto now = [this] { return host_.NowNs(); };
    // tenBitHigh holds two address bits, so at most 3. A cursor far ahead would carry every later
    // step with it, since Begin starts from the later of clock and cursor.
    if (s.phase > I2cPhase::Released || !slaveIndex(s.selected) || !slaveIndex(s.tenBitSelected) || s.tenBitHigh > 3 ||
        s.bitRateHz == 0 || !TimesUsable(bound, now, {s.cursorNs, s.freeAtNs}))
        return false;
    for (std::size_t i = 0; i < slaves_.size(); ++i) {
        const I2cSlaveModelState& model = s.slaves[i].model;
        switch (slaves_[i]->config->kind) {
            case I2cDeviceKind::Ds1307:
                if (model.clock.pointer >= kRtcRegisterCount ||
                    !TimesUsable(bound, now, {model.clock.setAtNs, model.clock.startNs}))
                    return false;
                break;
            case I2cDeviceKind::Lm75:
                if (model.sensor.pointer > static_cast<std::uint8_t>(Lm75Register::OverTemperature)) return false;
                break;
            case I2cDeviceKind::Eeprom:  // its pointers are masked to the part at every use
                if (!TimesUsable(bound, now, {model.eeprom.busyUntilNs})) return false;
                break;
            case I2cDeviceKind::RegisterFile: break;  // an 8-bit pointer into 256 registers
        }
    }
    return true;
}

// Slot i belongs to device i of the configuration, so every process must have the same devices in
// the same order.
void I2cBus::Bind(I2cBusState& state) {
    // The models refer to the state as this process maps it; a power cycle maps a new file.
    for (std::size_t i = 0; i < slaves_.size(); ++i) {
        SlaveView& view = *slaves_[i];
        I2cSlaveSlot& slot = state.slaves[i];
        std::unique_ptr<I2cSlave> model;
        switch (view.config->kind) {
            case I2cDeviceKind::Eeprom:
                // Microseconds to nanoseconds, widened to 64 bits before the product: 5000 us is
                // 5000000 ns.
                model = std::make_unique<Eeprom24Cxx>(slot.model.eeprom, view.geometry, view.contents.bytes(),
                                                      std::uint64_t{view.config->eeprom.writeCycleUs} * 1000);
                break;
            case I2cDeviceKind::Lm75: model = std::make_unique<Lm75Sensor>(slot.model.sensor); break;
            case I2cDeviceKind::Ds1307: model = std::make_unique<Ds1307Clock>(slot.model.clock); break;
            case I2cDeviceKind::RegisterFile: model = std::make_unique<RegisterFile>(slot.model.registers); break;
        }
        // Every model is wrapped, faulty or not. The fault is read from the shared slot, so one
        // set by another process acts here too.
        view.slave = std::make_unique<I2cFaultySlave>(std::move(model), slot.fault);
    }
    bound_ = &state;
}

// PowerUp overwrites the whole state, so what it held before does not matter.
void I2cBus::PowerOn() {
    Session session(*this, false);
    PowerUp();
}

void I2cBus::PowerUp() {
    const std::uint64_t now = host_.NowNs();
    I2cBusState& s = *state_;
    // Clears everything at once, a transfer in progress, line drivers and slave faults included.
    // Fields for which zero is not the resting value must be set after this.
    s = I2cBusState{};
    // Zero would be a valid index, the first slave.
    s.selected = -1;
    s.tenBitSelected = -1;
    s.controllerConnected = 1;
    s.pacing = config_.pacing ? 1 : 0;
    s.cursorNs = now;
    s.freeAtNs = now;
    s.bitRateHz = config_.bitRateHz == 0 ? 100'000 : config_.bitRateHz;
    s.timing = I2cTimingFor(s.bitRateHz);
    for (std::size_t i = 0; i < slaves_.size(); ++i) {
        const I2cDeviceConfig& device = *slaves_[i]->config;
        I2cSlaveModelState& model = s.slaves[i].model;
        switch (device.kind) {
            case I2cDeviceKind::Eeprom: break;  // contents live in their file
            case I2cDeviceKind::Lm75:
                Lm75PowerUp(model.sensor);
                // Thousandths of a degree: 25.5 becomes 25500. The register value is then derived
                // from this number, so the two agree.
                model.sensor.ambientMilliC = static_cast<std::int32_t>(device.lm75.temperatureC * 1000.0);
                model.sensor.temperature = Lm75Encode(model.sensor.ambientMilliC);
                break;
            case I2cDeviceKind::Ds1307:
                Ds1307PowerUp(model.clock, now);
                // Bit 7 of register 0 is the DS1307's clock halt bit. Zero clears it, so the clock
                // runs, from second 0.
                if (device.rtc.running) model.clock.registers[0] = 0;
                break;
            case I2cDeviceKind::RegisterFile:
                model.registers.registers.fill(device.registerFile.fill);
                // The fill value stays in the registers past the initial ones; an initial list
                // longer than the register file is cut off.
                std::copy_n(device.registerFile.initial.begin(),
                            std::min(device.registerFile.initial.size(), model.registers.registers.size()),
                            model.registers.registers.begin());
                break;
        }
    }
    std::string ignored;  // the profile reader has checked the faults
    // Last, because the reset above wiped the slots that hold the faults.
    for (const I2cFaultConfig& fault : config_.faults) ApplyFault(fault, ignored);
}

// Zero selects 100 kHz, as at power-up. The timing is derived again together with the rate, so no
// step sees one without the other; the end times of earlier steps stay.
void I2cBus::SetBitRate(std::uint32_t bitRateHz) {
    Session session(*this);
    state_->bitRateHz = bitRateHz == 0 ? 100'000 : bitRateHz;
    state_->timing = I2cTimingFor(state_->bitRateHz);
}

std::uint32_t I2cBus::BitRate() {
    Session session(*this);
    return state_->bitRateHz;
}

void I2cBus::SetPacing(bool pacing) {
    Session session(*this);
    state_->pacing = pacing ? 1 : 0;
}

// Places a step on the bus's time line and returns its end; `beginNs` gets its start. With the
// cursor at 1000, the clock at 400 and a duration of 90, the step runs from 1000 to 1090. Without
// pacing it ends where it begins. The cursor is shared, so steps of different processes queue up
// too.
std::uint64_t I2cBus::Begin(std::uint64_t durationNs, std::uint64_t& beginNs) {
    beginNs = std::max(host_.NowNs(), state_->cursorNs);
    state_->cursorNs = beginNs + (state_->pacing != 0 ? durationNs : 0);
    return state_->cursorNs;
}

void I2cBus::Record(I2cTraceKind kind, std::uint64_t timeNs, std::uint8_t data, std::uint8_t flags,
                    std::uint16_t count) {
    if (trace_ == nullptr) return;
    // The trace is what the wires did: a controller whose pads are switched away reaches none.
    const bool wireEvent =
        kind == I2cTraceKind::Line || kind == I2cTraceKind::LineStart || kind == I2cTraceKind::LineStop;
    if (!wireEvent && state_->controllerConnected == 0) return;
    // The bit time goes along with each event, since the rate may change between two of them.
    trace_->Append(I2cTraceEvent{timeNs, pid_, state_->timing.bitNs, static_cast<std::uint8_t>(config_.index), kind,
                                 data, flags, count, 0});
}

// Returns the slave that covers a 7-bit address, or -1. With a base of 0x50 and a span of 8 that
// is 0x50 to 0x57. Where ranges overlap, the first device in the profile wins. Slaves with 10-bit
// addresses are left out.
int I2cBus::FindSlave(std::uint8_t address7) const {
    for (std::size_t i = 0; i < slaves_.size(); ++i) {
        const SlaveView& v = *slaves_[i];
        if (!v.config->tenBitAddress && address7 >= v.config->address && address7 < v.config->address + v.span)
            return static_cast<int>(i);
    }
    return -1;
}

int I2cBus::FindTenBitSlave(std::uint16_t address) const {
    for (std::size_t i = 0; i < slaves_.size(); ++i) {
        if (slaves_[i]->config->tenBitAddress && slaves_[i]->config->address == address) return static_cast<int>(i);
    }
    return -1;
}

// The first byte of a 10-bit address carries only the top two bits, so several slaves may
// acknowledge it together: 0x250 and 0x2A0 both match 2.
bool I2cBus::AnyTenBitSlave(std::uint8_t high) const {
    return std::any_of(slaves_.begin(), slaves_.end(),
                       [high](const auto& v) { return v->config->tenBitAddress && (v->config->address >> 8) == high; });
}

// The phase comes first: on an idle bus the owner's id means nothing.
bool I2cBus::OwnedByOther() const { return state_->phase != I2cPhase::Idle && state_->ownerPid != pid_; }

// Between this controller's address byte and its STOP or repeated START.
bool I2cBus::InDataPhase() const {
    return state_->phase != I2cPhase::Idle && state_->phase != I2cPhase::AwaitAddress && !OwnedByOther();
}

// This controller's own hold on the lines is left out, as the phase tells of it already. Anything
// else that pulls a line low makes the bus busy, even without a transfer.
bool I2cBus::BusyLocked() const {
    const auto others = static_cast<std::uint8_t>(~kI2cDriverController);
    return state_->phase != I2cPhase::Idle || state_->linesBusy != 0 || (state_->sclLowDrivers & others) != 0 ||
        (state_->sdaLowDrivers & others) != 0;
}

bool I2cBus::InTransfer() {
    Session session(*this);
    return state_->phase != I2cPhase::Idle;
}

bool I2cBus::Busy() {
    Session session(*this);
    // With pacing the last step (a STOP, say) may still be on the wire.
    return BusyLocked() || (state_->pacing != 0 && host_.NowNs() < state_->cursorNs);
}

// With pacing this includes the idle time the bus needs after a STOP, the same limit that Start
// applies.
std::uint64_t I2cBus::FreeAtNs() {
    Session session(*this);
    return state_->pacing != 0 ? std::max(state_->cursorNs, state_->freeAtNs) : state_->cursorNs;
}

I2cStep I2cBus::Start() {
    Session session(*this);
    I2cBusState& s = *state_;
    // The bus is refused, not waited for, and nothing changes. That goes for a second START by the
    // owner as well, which has to use RepeatedStart.
    if (BusyLocked()) return {I2cStatus::BusBusy, 0xFF, std::max(host_.NowNs(), s.cursorNs)};
    // Keeps the bus free time after the last STOP or lost arbitration.
    if (s.pacing != 0) s.cursorNs = std::max(s.cursorNs, s.freeAtNs);
    std::uint64_t begin = 0;
    const std::uint64_t done = Begin(s.timing.StartNs(), begin);
    s.phase = I2cPhase::AwaitAddress;
    s.selected = -1;
    s.ownerPid = pid_;
    // With its pads switched away the controller goes through the same phases, but pulls no line.
    if (s.controllerConnected != 0) {
        s.sclLowDrivers |= kI2cDriverController;
        s.sdaLowDrivers |= kI2cDriverController;
    }
    Record(I2cTraceKind::Start, begin);
    return {I2cStatus::Ack, 0xFF, done};
}

I2cStep I2cBus::RepeatedStart() {
    Session session(*this);
    // Only the process that sent the START may repeat it, from any phase of its transfer.
    if (state_->phase == I2cPhase::Idle || OwnedByOther()) return {I2cStatus::NotStarted, 0xFF, state_->cursorNs};
    std::uint64_t begin = 0;
    const std::uint64_t done = Begin(state_->timing.RepeatedStartNs(), begin);
    // No slave is told. The selection stands until the next address byte replaces it.
    state_->phase = I2cPhase::AwaitAddress;
    Record(I2cTraceKind::RepeatedStart, begin);
    return {I2cStatus::Ack, 0xFF, done};
}

I2cStep I2cBus::Address(std::uint8_t addressByte) {
    Session session(*this);
    I2cBusState& s = *state_;
    if (s.phase != I2cPhase::AwaitAddress || OwnedByOther()) return {I2cStatus::NotStarted, 0xFF, s.cursorNs};
    std::uint64_t begin = 0;
    const std::uint64_t done = Begin(s.timing.ByteNs(), begin);
    // Each pending loss uses up one address byte. It is taken before any slave sees the byte.
    if (s.arbitrationLossesLeft > 0) {
        --s.arbitrationLossesLeft;
        Record(I2cTraceKind::ArbitrationLost, begin, addressByte);
        // The winner's transfer goes on; this controller lets go of the lines.
        s.phase = I2cPhase::Idle;
        s.ownerPid = 0;
        ReleaseController();
        // The winner's transfer is not simulated; the bus just stays taken for a STOP and the bus
        // free time after it.
        s.freeAtNs = done + s.timing.StopNs() + s.timing.bufNs;
        return {I2cStatus::ArbitrationLost, 0xFF, done};
    }
    const auto direction = static_cast<I2cDirection>(addressByte & 1u);
    // Holds for the bytes 0xF0 to 0xF7, whatever slaves the bus has.
    const bool tenBit = (addressByte & kTenBitPrefixMask) == kTenBitPrefix;
    bool ack = false;
    int selected = -1;
    if (s.controllerConnected == 0) {
        // Nobody sees this controller: its ninth clock reads the pull-up.
    } else if (tenBit && direction == I2cDirection::Write) {
        // 0xF4 carries the bits 10, so this is 2. The slave itself is known only after the low
        // byte, which WriteByte takes.
        s.tenBitHigh = static_cast<std::uint8_t>((addressByte >> 1) & 0x03);
        s.tenBitSelected = -1;
        ack = AnyTenBitSlave(s.tenBitHigh);
    } else if (tenBit) {
        const auto high = static_cast<std::uint8_t>((addressByte >> 1) & 0x03);
        // A 10-bit read repeats only the first byte after a repeated START. The low byte comes
        // from the write that came before it, so without a slave chosen there nobody answers.
        if (s.tenBitSelected >= 0 && (slaves_[s.tenBitSelected]->config->address >> 8) == high) {
            selected = s.tenBitSelected;
            ack = slaves_[selected]->slave->Start(0, direction, begin);
        }
    } else {
        const auto address7 = static_cast<std::uint8_t>(addressByte >> 1);
        selected = FindSlave(address7);
        // The slave gets the address it was called by, since a part with a span answers at several
        // and has to tell them apart.
        if (selected >= 0) ack = slaves_[selected]->slave->Start(address7, direction, begin);
    }
    if (!ack) {
        // After a NACK the transfer stays open until a STOP or repeated START. Bytes sent in
        // between take bus time and reach no slave.
        s.phase = I2cPhase::Released;
        // A slave may have been found and still have refused; it must not get data, nor the STOP.
        selected = -1;
    } else if (tenBit && direction == I2cDirection::Write) {
        s.phase = I2cPhase::AwaitTenBitLow;
    } else {
        s.phase = direction == I2cDirection::Write ? I2cPhase::Writing : I2cPhase::Reading;
    }
    s.selected = static_cast<std::int8_t>(selected);
    Record(I2cTraceKind::Address, begin, addressByte, AckFlag(ack));
    return {AckStatus(ack), 0xFF, done};
}

I2cStep I2cBus::WriteByte(std::uint8_t byte) {
    Session session(*this);
    I2cBusState& s = *state_;
    if (!InDataPhase()) return {I2cStatus::NotStarted, 0xFF, s.cursorNs};
    std::uint64_t begin = 0;
    const std::uint64_t done = Begin(s.timing.ByteNs(), begin);
    bool ack = false;
    if (s.phase == I2cPhase::AwaitTenBitLow) {
        // The second address byte completes the number: high bits 2 and byte 0x50 give 0x250.
        const int selected = FindTenBitSlave(static_cast<std::uint16_t>((s.tenBitHigh << 8) | byte));
        if (selected >= 0) ack = slaves_[selected]->slave->Start(0, I2cDirection::Write, begin);
        s.selected = static_cast<std::int8_t>(ack ? selected : -1);
        // Remembered apart from the current selection, for a read that follows a repeated START.
        s.tenBitSelected = s.selected;
        s.phase = ack ? I2cPhase::Writing : I2cPhase::Released;
        Record(I2cTraceKind::AddressLow, begin, byte, AckFlag(ack));
        return {AckStatus(ack), 0xFF, done};
    }
    // In the other data phases, Reading and Released, the byte still takes its time and is
    // recorded, but no slave gets it and it reads as not acknowledged.
    if (s.phase == I2cPhase::Writing) ack = slaves_[s.selected]->slave->Write(byte);
    Record(I2cTraceKind::Write, begin, byte, AckFlag(ack));
    return {AckStatus(ack), 0xFF, done};
}

I2cStep I2cBus::ReadByte(bool acknowledge) {
    Session session(*this);
    I2cBusState& s = *state_;
    if (!InDataPhase()) return {I2cStatus::NotStarted, 0xFF, s.cursorNs};
    std::uint64_t begin = 0;
    const std::uint64_t done = Begin(s.timing.ByteNs(), begin);
    // With no slave sending, SDA stays with its pull-up: an idle bus reads 0xFF.
    std::uint8_t value = 0xFF;
    if (s.phase == I2cPhase::Reading) {
        value = slaves_[s.selected]->slave->Read();
        // Reads after this give 0xFF without touching the slave. It stays selected, though, so
        // that the STOP still reaches it.
        if (!acknowledge) s.phase = I2cPhase::Released;  // the slave lets go of SDA
    }
    Record(I2cTraceKind::Read, begin, value, AckFlag(acknowledge));
    // The status repeats the controller's own answer to the byte; it says nothing about whether a
    // slave sent one.
    return {AckStatus(acknowledge), value, done};
}

I2cStep I2cBus::Stop() {
    Session session(*this);
    I2cBusState& s = *state_;
    // Another process's transfer is not this controller's to end, nor is one that just ended
    // as abandoned.
    if (OwnedByOther() || session.Abandoned()) return {I2cStatus::NotStarted, 0xFF, s.cursorNs};
    std::uint64_t begin = 0;
    // On an idle bus a STOP is accepted too: it takes time and is recorded, with no slave to tell.
    const std::uint64_t done = Begin(s.timing.StopNs(), begin);
    Record(I2cTraceKind::Stop, begin);
    // Must come before the test of the lines below, because it clears the controller's own driver
    // bits. The slave is given the time at which the STOP ends.
    EndTransfer(done);
    // The STOP also ends a START seen on the lines, unless something still holds a line low.
    if (s.sclLowDrivers == 0 && s.sdaLowDrivers == 0) s.linesBusy = 0;
    s.freeAtNs = done + s.timing.bufNs;
    return {I2cStatus::Ack, 0xFF, done};
}

// Clears only this controller's bits; a line that something else holds stays low.
void I2cBus::ReleaseController() {
    state_->sclLowDrivers &= static_cast<std::uint8_t>(~kI2cDriverController);
    state_->sdaLowDrivers &= static_cast<std::uint8_t>(~kI2cDriverController);
}

void I2cBus::EndTransfer(std::uint64_t nowNs, bool stopped) {
    // Nothing is selected after a refused address or between the two bytes of a 10-bit one, and
    // then no slave hears of the end.
    if (state_->selected >= 0) {
        I2cSlave& slave = *slaves_[state_->selected]->slave;
        if (stopped)
            slave.Stop(nowNs);
        else
            slave.Abandon(nowNs);
    }
    state_->selected = -1;
    state_->phase = I2cPhase::Idle;
    state_->ownerPid = 0;
    ReleaseController();
}

// A transfer left behind by a process that died would hold the bus for ever. Its master never
// sent the STOP, so it is not one: the slave drops what only a STOP would commit, and the
// controller's lines are let go without the edges that would read as one.
bool I2cBus::AbandonDeadOwnersTransfer() {
    I2cBusState& s = *state_;
    // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means it is
    // gone; EPERM means it runs under another user, and its transfer is left alone.
    if (!OwnedByOther() || ::kill(static_cast<pid_t>(s.ownerPid), 0) == 0 || errno != ESRCH) return false;
    // When the process died is not known, so the end of its last step serves as the time.
    Record(I2cTraceKind::Abandoned, s.cursorNs);
    EndTransfer(s.cursorNs, false);
    return true;
}

// An index past the devices gives an empty span.
std::span<std::uint8_t> I2cBus::EepromContents(std::size_t device) const {
    return device < slaves_.size() ? slaves_[device]->contents.bytes() : std::span<std::uint8_t>{};
}

// The index is not checked, so the caller must keep it within the devices and hold the lock. The
// reference is good only until the state is mapped anew.
I2cSlaveSlot& I2cBus::SlotLocked(std::size_t device) { return Resolve().slaves[device]; }

const I2cBusState& I2cBus::StateLocked() { return Resolve(); }

// `from` goes in as the position to copy from and is passed on by reference, so the ring can move
// it. The lock is held until the copy is made.
std::vector<I2cTraceEvent> I2cTrace::CopySince(std::uint64_t& from) {
    std::optional<Board::Lock> lock;
    host_.Lock(lock);
    return host_.State().At(ring_).CopySince(from);
}

// Empties the ring for every process that shares it, hence the lock.
void I2cTrace::Clear() {
    std::optional<Board::Lock> lock;
    host_.Lock(lock);
    host_.State().At(ring_).Clear();
}

}  // namespace sim

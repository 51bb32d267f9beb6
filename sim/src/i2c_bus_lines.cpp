// The line level of a simulated I2C bus: pads, faults that drive lines, START and STOP seen
// on the lines.
#include <algorithm>

#include "i2c_bus_internal.h"

namespace sim {
namespace {

std::uint8_t LineFlags(I2cLine line, bool high) {
    return static_cast<std::uint8_t>((line == I2cLine::Sda ? kI2cTraceSda : 0) | (high ? kI2cTraceHigh : 0));
}

}  // namespace

// Each line is an open-drain wire with one bit per possible driver. It is high when no bit is set,
// so a line held by both the pad and a fault stays low until both let go.
bool I2cBus::LineHigh(I2cLine line) {
    Session session(*this);
    return (line == I2cLine::Scl ? state_->sclLowDrivers : state_->sdaLowDrivers) == 0;
}

// A pad change is not stamped before the end of the controller's last paced step, which may lie
// ahead of the clock.
std::uint64_t I2cBus::LineTime() { return std::max(host_.NowNs(), state_->cursorNs); }

void I2cBus::DrivePad(I2cLine line, bool low) {
    Session session(*this);
    SetLowDriver(line, kI2cDriverPad, low, LineTime());
}

// Disconnecting in the middle of a transfer lets SCL go first and SDA second. If nothing else
// holds the lines, SDA then rises while SCL is high, which WatchLines takes for a STOP, so the
// transfer ends and the slave is told.
void I2cBus::ConnectController(bool connected) {
    Session session(*this);
    state_->controllerConnected = connected ? 1 : 0;
    if (!connected) {
        SetLowDriver(I2cLine::Scl, kI2cDriverController, false, LineTime());
        SetLowDriver(I2cLine::Sda, kI2cDriverController, false, LineTime());
    }
}

// The levels are taken before the driver bit changes, and WatchLines compares them with the levels
// after it. A second driver on a line already low changes no level and leaves no event.
void I2cBus::SetLowDriver(I2cLine line, std::uint8_t driver, bool low, std::uint64_t nowNs) {
    const bool sclBefore = state_->sclLowDrivers == 0;
    const bool sdaBefore = state_->sdaLowDrivers == 0;
    std::uint8_t& drivers = line == I2cLine::Scl ? state_->sclLowDrivers : state_->sdaLowDrivers;
    drivers = static_cast<std::uint8_t>(low ? drivers | driver : drivers & ~driver);
    WatchLines(sclBefore, sdaBefore, nowNs);
}

void I2cBus::SclFell() {
    // A slave stuck in the middle of a byte lets SDA go once it has been clocked out.
    I2cBusState& s = *state_;
    // The check for a count above zero keeps the decrement from wrapping. With 3 clocks left, the
    // third falling edge frees SDA.
    if (s.holdingSda != 0 && s.holdForever == 0 && s.holdClocksLeft > 0 && --s.holdClocksLeft == 0) {
        s.holdingSda = 0;
        s.sdaLowDrivers &= static_cast<std::uint8_t>(~kI2cDriverSlave);
    }
}

void I2cBus::WatchLines(bool sclBefore, bool sdaBefore, std::uint64_t nowNs) {
    I2cBusState& s = *state_;
    const bool scl = s.sclLowDrivers == 0;
    // This runs before SDA is read, so a slave that lets go on this clock shows up in the same
    // comparison.
    if (sclBefore && !scl) SclFell();
    const bool sda = s.sdaLowDrivers == 0;
    if (scl != sclBefore) Record(I2cTraceKind::Line, nowNs, 0, LineFlags(I2cLine::Scl, scl));
    if (sda != sdaBefore) Record(I2cTraceKind::Line, nowNs, 0, LineFlags(I2cLine::Sda, sda));
    // START and STOP are SDA edges while SCL stays high, falling for START and rising for STOP. If
    // SCL moved or was low, the SDA change is ordinary data.
    if (!scl || !sclBefore || sda == sdaBefore) return;
    if (!sda) {
        s.linesBusy = 1;
        Record(I2cTraceKind::LineStart, nowNs);
    } else {
        // A STOP ends whatever transfer was running, for the controller and for the slaves.
        s.linesBusy = 0;
        EndTransfer(nowNs);
        Record(I2cTraceKind::LineStop, nowNs);
    }
}

I2cStep I2cBus::ClockPulses(unsigned pulses) {
    Session session(*this);
    I2cBusState& s = *state_;
    std::uint64_t begin = 0;
    const std::uint64_t done = Begin(std::uint64_t{pulses} * s.timing.bitNs, begin);
    if (s.controllerConnected != 0 && pulses > 0) {
        Record(I2cTraceKind::Clocks, begin, 0, 0, static_cast<std::uint16_t>(std::min(pulses, 0xFFFFu)));
        const bool sdaBefore = s.sdaLowDrivers == 0;
        s.sdaLowDrivers &= static_cast<std::uint8_t>(~kI2cDriverController);
        // SCL only moves when nothing else holds it low.
        if ((s.sclLowDrivers & ~kI2cDriverController) == 0) {
            for (unsigned i = 0; i < pulses; ++i) SclFell();
        }
        // SDA can only have risen while SCL was low: that is no STOP.
        if ((s.sdaLowDrivers == 0) != sdaBefore)
            Record(I2cTraceKind::Line, done, 0, LineFlags(I2cLine::Sda, !sdaBefore));
    }
    return {s.sdaLowDrivers == 0 ? I2cStatus::Ack : I2cStatus::BusBusy, 0xFF, done};
}

bool I2cBus::SetFault(const I2cFaultConfig& fault, std::string& error) {
    Session session(*this);
    return ApplyFault(fault, error);
}

bool I2cBus::ApplyFault(const I2cFaultConfig& fault, std::string& error) {
    if (std::string problem = CheckI2cFault(fault); !problem.empty()) {
        error = problem;
        return false;
    }
    I2cBusState& s = *state_;
    int device = -1;
    if (fault.address) {
        for (std::size_t i = 0; i < slaves_.size(); ++i) {
            if (slaves_[i]->config->address == *fault.address) device = static_cast<int>(i);
        }
        if (device < 0) {
            error = "no device at that address on " + config_.name;
            return false;
        }
    }
    switch (fault.kind) {
        case I2cFaultKind::ArbitrationLoss: s.arbitrationLossesLeft = fault.count; break;
        case I2cFaultKind::LineStuckLow: SetLowDriver(fault.stuckLine, kI2cDriverStuck, true, LineTime()); break;
        case I2cFaultKind::NackAfterBytes:
            s.slaves[device].fault.nackArmed = 1;
            s.slaves[device].fault.ackBytesLeft = fault.count;
            break;
        case I2cFaultKind::HoldSdaUntilClocks:
            s.holdingSda = 1;
            s.holdForever = fault.forever ? 1 : 0;
            s.holdClocksLeft = fault.count;
            SetLowDriver(I2cLine::Sda, kI2cDriverSlave, true, LineTime());
            break;
    }
    return true;
}

// Pads and the controller keep their hold on the lines. Both lines are changed before a single
// WatchLines call, so two stuck lines rise together without a STOP, while SDA rising alone under a
// high SCL is one and ends the running transfer.
void I2cBus::ClearFaults() {
    Session session(*this);
    I2cBusState& s = *state_;
    const bool sclBefore = s.sclLowDrivers == 0;
    const bool sdaBefore = s.sdaLowDrivers == 0;
    for (I2cSlaveSlot& slot : s.slaves) slot.fault = I2cSlaveFaultState{};
    s.arbitrationLossesLeft = 0;
    s.holdingSda = 0;
    s.holdForever = 0;
    s.holdClocksLeft = 0;
    s.sclLowDrivers &= static_cast<std::uint8_t>(~kI2cDriverStuck);
    s.sdaLowDrivers &= static_cast<std::uint8_t>(~(kI2cDriverStuck | kI2cDriverSlave));
    WatchLines(sclBefore, sdaBefore, LineTime());
}

}  // namespace sim

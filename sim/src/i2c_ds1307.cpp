/*
 * Simulates a real-time clock on the bus without a ticking thread: the registers hold the time as
 * of setAtNs, and the whole seconds since then are added when someone looks. A START brings the
 * registers up to date and copies the time into a snapshot, which reads are served from, so a read
 * of several bytes cannot straddle a change of second. Writes go into the registers at once.
 * Ds1307TimeAt does the same sum on a copy and leaves the state alone. The halt bit in the seconds
 * register stops the count.
 */
#include "sim/i2c_ds1307.h"

#include <algorithm>

namespace sim {
namespace {

enum RtcRegister : std::uint8_t { kSeconds, kMinutes, kHours, kDay, kDate, kMonth, kYear };
constexpr std::uint8_t kHours12 = kRtcHours12;
constexpr std::uint8_t kHoursPm = kRtcHoursPm;
constexpr std::uint64_t kNsPerSecond = 1'000'000'000;

// Each nibble is a decimal digit: 0x59 is 59. A nibble above 9 is not refused, so 0x5F gives 65,
// and Decode has to limit the result.
unsigned FromBcd(std::uint8_t value) { return (value >> 4) * 10u + (value & 0x0F); }
std::uint8_t ToBcd(unsigned value) { return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10)); }

bool IsLeap(unsigned year) { return year % 4 == 0; }  // 2000-2099
// The month must be 1 to 12, as it indexes the table; Decode and AddSeconds keep it there.
unsigned DaysInMonth(unsigned month, unsigned year) {
    constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The calendar fields of registers 0-6, normalised into the ranges the part counts in.
struct CalendarTime {
    unsigned second, minute, hour, weekday, date, month, year;  // hour 0-23
    bool twelveHour;
};

// A master can write any byte into the registers, so each field is masked and forced into its
// range. Month and year come before the date, whose limit depends on them: 31 February 2023
// becomes the 28th.
CalendarTime Decode(const std::array<std::uint8_t, kRtcRegisterCount>& r) {
    CalendarTime t{};
    t.second = std::min(FromBcd(r[kSeconds] & 0x7F), 59u);
    t.minute = std::min(FromBcd(r[kMinutes] & 0x7F), 59u);
    t.twelveHour = (r[kHours] & kHours12) != 0;
    if (t.twelveHour) {
        const unsigned hour12 = std::clamp(FromBcd(r[kHours] & 0x1F), 1u, 12u);
        // 12 AM becomes 0, 12 PM becomes 12 and 11 PM becomes 23.
        t.hour = hour12 % 12 + ((r[kHours] & kHoursPm) != 0 ? 12 : 0);
    } else {
        t.hour = std::min(FromBcd(r[kHours] & 0x3F), 23u);
    }
    t.weekday = std::clamp(FromBcd(r[kDay] & 0x07), 1u, 7u);
    t.year = std::min(FromBcd(r[kYear]), 99u);
    t.month = std::clamp(FromBcd(r[kMonth] & 0x1F), 1u, 12u);
    t.date = std::clamp(FromBcd(r[kDate] & 0x3F), 1u, DaysInMonth(t.month, t.year));
    return t;
}

void Encode(const CalendarTime& t, std::array<std::uint8_t, kRtcRegisterCount>& r) {
    // Decode drops the halt bit, so it is carried over from the old register value.
    r[kSeconds] = static_cast<std::uint8_t>((r[kSeconds] & kRtcClockHalt) | ToBcd(t.second));
    r[kMinutes] = ToBcd(t.minute);
    if (t.twelveHour) {
        // The way back from 0-23: hour 0 is 12 AM and hour 13 is 1 PM.
        const unsigned hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
        r[kHours] = static_cast<std::uint8_t>(kHours12 | (t.hour >= 12 ? kHoursPm : 0) | ToBcd(hour12));
    } else {
        r[kHours] = ToBcd(t.hour);
    }
    r[kDay] = static_cast<std::uint8_t>(t.weekday);
    r[kDate] = ToBcd(t.date);
    r[kMonth] = ToBcd(t.month);
    r[kYear] = ToBcd(t.year);
}

// Carries from seconds up to years. Three seconds after 23:59:58 on 31 December 99, weekday 7, the
// second is 1, minute and hour are 0 and one day is over: weekday 1, 1 January, year 00.
void AddSeconds(CalendarTime& t, std::uint64_t seconds) {
    std::uint64_t total = t.second + seconds;
    t.second = static_cast<unsigned>(total % 60);
    total = t.minute + total / 60;
    t.minute = static_cast<unsigned>(total % 60);
    total = t.hour + total / 60;
    t.hour = static_cast<unsigned>(total % 24);
    std::uint64_t days = total / 24;
    t.weekday = static_cast<unsigned>((t.weekday - 1 + days) % 7 + 1);
    while (days > 0) {
        const unsigned left = DaysInMonth(t.month, t.year) - t.date;  // days to the month's end
        if (days <= left) {
            t.date += static_cast<unsigned>(days);
            break;
        }
        // One day more than is left leads to the first of the next month: 30 January plus 3 days
        // uses 2 to reach 1 February, then 1 to reach the 2nd.
        days -= left + 1;
        t.date = 1;
        if (++t.month > 12) {
            t.month = 1;
            t.year = (t.year + 1) % 100;
        }
    }
}

}  // namespace

// The clock wakes halted at midnight on 1 January 00, and counts once the halt bit is cleared.
void Ds1307PowerUp(Ds1307State& state, std::uint64_t nowNs) {
    state = Ds1307State{};
    state.registers[kSeconds] = kRtcClockHalt;
    state.registers[kDay] = 1;
    state.registers[kDate] = 0x01;
    state.registers[kMonth] = 0x01;
    state.setAtNs = nowNs;
}

namespace {

// Whole seconds the clock has counted since setAtNs (none while it is halted).
std::uint64_t SecondsRun(const Ds1307State& state, std::uint64_t nowNs) {
    // The time check also keeps the unsigned subtraction below from wrapping.
    if ((state.registers[kSeconds] & kRtcClockHalt) != 0 || nowNs <= state.setAtNs) return 0;
    return (nowNs - state.setAtNs) / kNsPerSecond;
}

void AdvanceRegisters(std::array<std::uint8_t, kRtcRegisterCount>& registers, std::uint64_t seconds) {
    CalendarTime t = Decode(registers);
    AddSeconds(t, seconds);
    Encode(t, registers);
}

}  // namespace

std::array<std::uint8_t, kRtcTimeRegisters> Ds1307TimeAt(const Ds1307State& state, std::uint64_t nowNs) {
    std::array<std::uint8_t, kRtcRegisterCount> registers = state.registers;
    if (const std::uint64_t seconds = SecondsRun(state, nowNs); seconds > 0) AdvanceRegisters(registers, seconds);
    std::array<std::uint8_t, kRtcTimeRegisters> time{};
    std::copy_n(registers.begin(), kRtcTimeRegisters, time.begin());
    return time;
}

void Ds1307Clock::Advance(std::uint64_t nowNs) {
    const std::uint64_t seconds = SecondsRun(state_, nowNs);
    if (seconds == 0) {
        // A halted clock does not count: its second starts when it is let run.
        if ((state_.registers[kSeconds] & kRtcClockHalt) != 0) state_.setAtNs = std::max(state_.setAtNs, nowNs);
        return;
    }
    AdvanceRegisters(state_.registers, seconds);
    // After 2.7 s the registers gain 2 s and setAtNs moves by 2 s, so the remaining 0.7 s counts
    // towards the next second.
    state_.setAtNs += seconds * kNsPerSecond;  // keep the fraction of the running second
}

// The pointer is kept, so a read after a repeated START begins at the register the write has just
// chosen.
bool Ds1307Clock::Start(std::uint8_t, I2cDirection direction, std::uint64_t nowNs) {
    Advance(nowNs);
    std::copy_n(state_.registers.begin(), kRtcTimeRegisters, state_.snapshot.begin());
    state_.startNs = nowNs;
    state_.direction = static_cast<std::uint8_t>(direction);
    state_.pointerWritten = 0;
    return true;
}

bool Ds1307Clock::Write(std::uint8_t byte) {
    if (state_.direction != static_cast<std::uint8_t>(I2cDirection::Write)) return false;
    if (state_.pointerWritten == 0) {
        // A refused pointer leaves pointerWritten at 0, so the next byte is again taken as a
        // pointer.
        if (byte >= kRtcRegisterCount) return false;
        state_.pointer = byte;
        state_.pointerWritten = 1;
        return true;
    }
    // The byte takes effect on its acknowledge, so a repeated START that follows (and copies
    // the registers into the buffer) keeps it. The registers were brought up to date at START.
    state_.registers[state_.pointer] = byte;
    if (state_.pointer < kRtcTimeRegisters) {
        state_.snapshot[state_.pointer] = byte;
        // Counting restarts from this transfer's START, so the fraction of the old second is
        // dropped.
        if (state_.pointer == kSeconds) state_.setAtNs = state_.startNs;  // the divider chain restarts
    }
    state_.pointer = static_cast<std::uint8_t>((state_.pointer + 1) % kRtcRegisterCount);
    return true;
}

std::uint8_t Ds1307Clock::Read() {
    if (state_.direction != static_cast<std::uint8_t>(I2cDirection::Read)) return 0xFF;
    const std::uint8_t p = state_.pointer;
    state_.pointer = static_cast<std::uint8_t>((p + 1) % kRtcRegisterCount);
    // Time registers come from the snapshot taken at START, the others straight from the live
    // registers. The pointer wraps to 0 after the last register.
    return p < kRtcTimeRegisters ? state_.snapshot[p] : state_.registers[p];
}

// Each byte of a time write has reached the registers on its acknowledge: nothing to undo.
void Ds1307Clock::Abandon(std::uint64_t) { state_.pointerWritten = 0; }

void Ds1307Clock::Stop(std::uint64_t) { state_.pointerWritten = 0; }

}  // namespace sim

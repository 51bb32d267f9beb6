#include "sim/i2c_vcd.h"

#include <algorithm>
#include <string_view>

#include "sim/i2c_timing.h"

namespace sim {
namespace {

constexpr std::uint64_t kMaxIdleNs = 10'000'000;
constexpr char kSclId = '!';
constexpr char kSdaId = '"';

// Draws edges into the VCD body at nanosecond times, written in ticks of the timescale.
class Waveform {
public:
    explicit Waveform(std::uint64_t tickNs) : tickNs_(tickNs) {}

    void Set(char id, bool high, std::uint64_t atNs) {
        bool& level = id == kSclId ? scl_ : sda_;
        if (level == high) return;
        level = high;
        const std::uint64_t tick = atNs / tickNs_;
        if (tick != lastTick_) {
            body_ += '#' + std::to_string(tick) + '\n';
            lastTick_ = tick;
        }
        body_ += high ? '1' : '0';
        body_ += id;
        body_ += '\n';
    }
    bool scl() const { return scl_; }
    const std::string& body() const { return body_; }

private:
    std::uint64_t tickNs_;
    std::uint64_t lastTick_ = 0;
    bool scl_ = true;
    bool sda_ = true;
    std::string body_;
};

struct Painter {
    Waveform& wave;
    I2cTiming t;
    std::uint64_t at;  // ns

    void Bit(bool high) {
        wave.Set(kSclId, false, at);
        wave.Set(kSdaId, high, at + t.lowNs / 2);
        wave.Set(kSclId, true, at + t.lowNs);
        wave.Set(kSclId, false, at + t.lowNs + t.highNs);
        at += t.bitNs;
    }
    void Byte(std::uint8_t value, bool ack) {
        for (int bit = 7; bit >= 0; --bit) Bit(((value >> bit) & 1u) != 0);
        Bit(!ack);
    }
    void Start() {
        if (!wave.scl()) {  // repeated START: SDA up in SCL low, SCL up, then the START
            wave.Set(kSdaId, true, at + t.lowNs / 2);
            wave.Set(kSclId, true, at + t.lowNs);
            at += t.lowNs + t.suStaNs;
        }
        wave.Set(kSdaId, false, at);
        wave.Set(kSclId, false, at + t.hdStaNs);
        at += t.hdStaNs;
    }
    void Stop() {
        wave.Set(kSclId, false, at);  // after a bus clear SCL is high: SDA may only move in SCL low
        wave.Set(kSdaId, false, at + t.lowNs / 2);
        wave.Set(kSclId, true, at + t.lowNs);
        wave.Set(kSdaId, true, at + t.lowNs + t.suStoNs);
        at += t.lowNs + t.suStoNs + t.bufNs;
    }
};

std::uint64_t TickFor(std::span<const I2cTraceEvent> events, std::uint8_t bus) {
    std::uint32_t shortest = ~0u;
    for (const I2cTraceEvent& e : events) {
        if (e.bus == bus && e.bitNs != 0) shortest = std::min(shortest, e.bitNs);
    }
    // A quarter of SCL low must be a few ticks: 100 ns up to 100 kHz, 10 ns up to 1 MHz.
    if (shortest >= 8000) return 100;
    if (shortest >= 800) return 10;
    return 1;
}

}  // namespace

std::string I2cTraceToVcd(std::span<const I2cTraceEvent> events, std::uint8_t bus) {
    const std::uint64_t tickNs = TickFor(events, bus);
    Waveform wave(tickNs);
    std::uint64_t cursor = 0;  // drawing time (ns) where the next step may begin
    std::uint64_t lastEventNs = 0;
    std::uint64_t mapped = 0;  // drawing time of the last step's own time
    bool first = true;
    for (const I2cTraceEvent& e : events) {
        if (e.bus != bus) continue;
        const I2cTiming timing = I2cTimingFor(static_cast<std::uint32_t>(1'000'000'000ull / std::max(e.bitNs, 1u)));
        // Both lines stay high at #0 for a bus-free time before the first step.
        if (first) {
            mapped = timing.bufNs;
            lastEventNs = e.timeNs;
            first = false;
        }
        mapped += std::min(e.timeNs > lastEventNs ? e.timeNs - lastEventNs : 0, kMaxIdleNs);
        lastEventNs = std::max(lastEventNs, e.timeNs);
        Painter p{wave, timing, std::max(cursor, mapped)};
        switch (e.kind) {
            case I2cTraceKind::Start:
            case I2cTraceKind::RepeatedStart: p.Start(); break;
            case I2cTraceKind::Address:
            case I2cTraceKind::AddressLow:
            case I2cTraceKind::Write:
            case I2cTraceKind::Read: p.Byte(e.data, e.acked()); break;
            case I2cTraceKind::ArbitrationLost:
                p.Byte(e.data, false);  // the winner's transfer is not known: it ends here
                p.Stop();
                break;
            case I2cTraceKind::Stop:
            case I2cTraceKind::Abandoned: p.Stop(); break;  // the dead master's lines are let go
            case I2cTraceKind::Clocks:
                for (unsigned i = 0; i < e.count; ++i) {
                    wave.Set(kSclId, false, p.at);
                    if (i == 0) wave.Set(kSdaId, true, p.at + timing.lowNs / 2);  // the controller lets SDA go
                    wave.Set(kSclId, true, p.at + timing.lowNs);
                    p.at += timing.bitNs;
                }
                break;
            case I2cTraceKind::Line:
                // A pad change: a quarter bit apart, so no change falls on another line's edge.
                wave.Set((e.flags & kI2cTraceSda) != 0 ? kSdaId : kSclId, (e.flags & kI2cTraceHigh) != 0, p.at);
                p.at += timing.bitNs / 4;
                break;
            case I2cTraceKind::LineStart:
            case I2cTraceKind::LineStop: break;  // the line changes draw them
        }
        cursor = p.at;
    }
    std::string vcd;
    vcd += "$version tandrel-board $end\n";
    vcd += "$timescale " + std::to_string(tickNs) + " ns $end\n";
    vcd += "$var wire 1 ! SCL $end\n";
    vcd += "$var wire 1 \" SDA $end\n";
    vcd += "$enddefinitions $end\n";
    vcd += "#0\n1!\n1\"\n";
    vcd += wave.body();
    vcd += '#' + std::to_string(cursor / tickNs + 1) + '\n';
    return vcd;
}

}  // namespace sim

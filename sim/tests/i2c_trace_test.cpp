// The bus trace: its text, and its waveform as logic-analyzer software decodes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "i2c_test_bus.h"
#include "sim/i2c_trace_text.h"
#include "sim/i2c_vcd.h"

namespace {

using sim::I2cDeviceKind;
using sim_test::Device;
using sim_test::Eeprom;
using sim_test::TestBus;

// The formatter hands out lines through the callback, which fills the local vector. Controller
// number 0 gets the name I2C1, the text at which Notation cuts a line.
std::vector<std::string> TextLines(const std::vector<sim::I2cTraceEvent>& events) {
    std::vector<std::string> lines;
    sim::I2cTraceFormatter formatter({{0, "I2C1"}}, [&](const std::string& line) { lines.push_back(line); });
    formatter.Add(events);
    formatter.Flush();
    return lines;
}

// The notation part of a line: from the controller name on.
std::string Notation(const std::string& line) { return line.substr(line.find("I2C1")); }

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Four transfers: a write, a read with repeated START, a probe nobody answers, and a
// 10-bit write and read.
void RunTransfers(TestBus& t) {
    // ASSERT in a helper leaves only the helper, so after a failure here the calling test goes on
    // with a shorter trace.
    ASSERT_TRUE(t.Write(0x50, {0x10, 0x55}));
    // The test's clock stands still unless it is moved, and an EEPROM does not answer its address
    // during a write cycle, so the read below depends on this jump.
    t.host.nowNs = t.bus->FreeAtNs() + 5'000'000;  // past the write cycle
    ASSERT_TRUE(t.Read(0x50, {0x10}, 2));
    // With no data bytes only the address goes out, which is how a bus is probed.
    EXPECT_FALSE(t.Write(0x30, {}));
    t.bus->Start();
    // The first byte of a 10-bit address is 0xF0 with the top two address bits above the direction
    // bit: 0x2A3 has 2 there, giving 0xF4 for a write. The low byte 0xA3 follows as an ordinary
    // byte.
    t.bus->Address(0xF4);
    t.bus->WriteByte(0xA3);
    t.bus->WriteByte(0x05);
    t.bus->RepeatedStart();
    // After a repeated START the device is already selected, so a 10-bit read repeats only the
    // first address byte, now with the read bit.
    t.bus->Address(0xF5);
    t.bus->ReadByte(false);
    t.bus->Stop();
}

// The bus works on the host inside the same TestBus, so the object must not move once built.
// Returning the expression itself constructs it in the caller's variable; a named local would not
// guarantee that.
TestBus MakeBus() {
    sim::I2cDeviceConfig regs = Device(I2cDeviceKind::RegisterFile, 0x2A3);
    regs.tenBitAddress = true;
    return TestBus({Eeprom(0x50, 256, 8, 1), regs});
}

TEST(I2cTraceText, OneTransferPerLineInTheUsualNotation) {
    TestBus t = MakeBus();
    RunTransfers(t);
    const auto lines = TextLines(t.Trace());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Notation(lines[0]), "I2C1 S 50W A 10 A 55 A P");
    // The second byte read is at 0x11, which was never written and so reads FF.
    EXPECT_EQ(Notation(lines[1]), "I2C1 S 50W A 10 A Sr 50R A 55 A FF N P");
    EXPECT_EQ(Notation(lines[2]), "I2C1 S 30W N P");
    // The two address bytes appear as one address, but each keeps its acknowledge, hence "A A"
    // after the write and a single A after the read.
    EXPECT_EQ(Notation(lines[3]), "I2C1 S 2A3W A A 05 A Sr 2A3R A 00 N P");
    // Time of the first step in seconds and the process.
    EXPECT_EQ(lines[0].substr(0, 15), "     1.000000  ");
    EXPECT_NE(lines[0].find("pid " + std::to_string(::getpid())), std::string::npos);
}

TEST(I2cTraceText, AControllerWithItsPadsSwitchedAwayLeavesNothing) {
    TestBus t = MakeBus();
    t.bus->ConnectController(false);
    EXPECT_FALSE(t.Write(0x50, {}));
    t.bus->ClockPulses(9);
    EXPECT_TRUE(t.Trace().empty());
    // A VCD change is the value followed by the signal's identifier, and SCL has the identifier
    // "!".
    EXPECT_EQ(sim::I2cTraceToVcd(t.Trace(), 0).find("0!"), std::string::npos);  // SCL never falls
    // The pads themselves are on the wires.
    t.bus->DrivePad(sim::I2cLine::Sda, true);
    // Letting SDA rise while SCL is high makes a STOP, which closes the START of the line above
    // and leaves the bus free for the write.
    t.bus->DrivePad(sim::I2cLine::Sda, false);
    t.bus->ConnectController(true);
    ASSERT_TRUE(t.Write(0x50, {}));
    const auto lines = TextLines(t.Trace());
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, as the pad changes may put lines before it.
    EXPECT_EQ(Notation(lines.back()), "I2C1 S 50W A P");
}

TEST(I2cTraceRing, KeepsTheNewestEventsAndResumesWhereTheReaderLeft) {
    auto ring = std::make_unique<sim::I2cTraceRing>();
    auto event = [](std::uint64_t n) {
        // The number goes into timeNs, so each event can be told apart when it is read back.
        return sim::I2cTraceEvent{n, 1, 10'000, 0, sim::I2cTraceKind::Write, 0, 0, 0, 0};
    };
    // Ten more than fit, so events 0 to 9 are overwritten.
    for (std::uint64_t n = 0; n < sim::kI2cTraceCapacity + 10; ++n) ring->Append(event(n));
    std::uint64_t from = 0;
    // CopySince takes the position by reference and moves it on. Position 0 is no longer held, so
    // the copy starts at the oldest event left.
    auto events = ring->CopySince(from);
    ASSERT_EQ(events.size(), sim::kI2cTraceCapacity);
    EXPECT_EQ(events.front().timeNs, 10u);  // the ten oldest are gone
    EXPECT_EQ(events.back().timeNs, sim::kI2cTraceCapacity + 9);
    // The position counts all events ever appended and does not wrap with the ring, so the next
    // call returns just the one added after it.
    EXPECT_EQ(from, sim::kI2cTraceCapacity + 10);
    ring->Append(event(99'999));
    events = ring->CopySince(from);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].timeNs, 99'999u);
}

// What sigrok's I2C decoder reads in a VCD file, in the notation of the text trace.
std::vector<std::string> Decode(const std::string& vcd, const std::string& folder) {
    const std::string vcdPath = folder + "/trace.vcd";
    const std::string errPath = folder + "/sigrok.err";
    std::ofstream(vcdPath) << vcd;
    // The decoder finds its inputs by name, so the waveform has to call its signals SCL and SDA.
    // Error text goes to a file, apart from the annotations parsed below.
    const std::string command =
        "sigrok-cli -I vcd -i " + vcdPath + " -P i2c:scl=SCL:sda=SDA -A i2c=addr-data 2>" + errPath;
    std::vector<std::string> tokens;
    FILE* pipe = ::popen(command.c_str(), "r");
    // An empty result differs from what the caller expects, so a decoder that cannot be run fails
    // the test and does not skip it.
    if (pipe == nullptr) return tokens;
    char buffer[256];
    std::string pending;  // an address waiting for its direction letter
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        // Drops the decoder's name, which precedes each annotation up to the first colon.
        line = line.substr(line.find(": ") + 2);
        line.erase(line.find_last_not_of("\r\n") + 1);
        auto value = [&] { return line.substr(line.rfind(' ') + 1); };
        // The direction letter is taken from the "Address write" and "Address read" lines, so
        // these would count it twice. Any annotation not known here becomes a token with a
        // question mark, which makes the comparison fail.
        if (line == "Write" || line == "Read") continue;  // the direction again
        if (line == "Start")
            tokens.push_back("S");
        else if (line == "Start repeat")
            tokens.push_back("Sr");
        else if (line == "Stop")
            tokens.push_back("P");
        else if (line == "ACK")
            tokens.push_back("A");
        else if (line == "NACK")
            tokens.push_back("N");
        else if (line.starts_with("Address write"))
            tokens.push_back(value() + "W");
        else if (line.starts_with("Address read"))
            tokens.push_back(value() + "R");
        else if (line.starts_with("Data"))
            tokens.push_back(value());
        else
            tokens.push_back("?" + line);
    }
    ::pclose(pipe);
    // The error file is read only after pclose, when the decoder has ended and written all of it.
    std::ifstream err(errPath);
    std::stringstream errors;
    errors << err.rdbuf();
    EXPECT_EQ(errors.str().find("No channel with name"), std::string::npos) << errors.str();
    return tokens;
}

TEST(I2cTraceVcd, DecodesToTheSameStepsAsTheText) {
    struct Case {
        bool pacing;
        std::uint32_t bitRateHz;
        const char* timescale;
    };
    // The time unit follows the bit rate and not the pacing: both runs at 100 kHz use 100 ns, the
    // faster ones 10 ns.
    for (const Case c : {Case{false, 100'000, "100 ns"}, Case{true, 100'000, "100 ns"}, Case{true, 400'000, "10 ns"},
                         Case{true, 1'000'000, "10 ns"}}) {
        SCOPED_TRACE(std::to_string(c.bitRateHz) + (c.pacing ? " Hz paced" : " Hz"));
        sim::I2cDeviceConfig regs = Device(I2cDeviceKind::RegisterFile, 0x2A3);
        regs.tenBitAddress = true;
        TestBus t({Eeprom(0x50, 256, 8, 1), regs}, c.pacing);
        t.bus->SetBitRate(c.bitRateHz);
        RunTransfers(t);
        const auto events = t.Trace();
        // sigrok's decoder shows a 10-bit address as its two bytes: "2A3W A A" is
        // "7AW A A3 A" there, "2A3R A" is "7AR A".
        std::vector<std::string> expected;
        for (const std::string& line : TextLines(events)) {
            std::string lowByte;
            for (const std::string& w : Words(Notation(line))) {
                if (w == "I2C1") continue;
                // Three hex digits and a direction letter make four characters, which only a
                // 10-bit address has; a 7-bit one such as "50W" has three.
                if (w.size() == 4 && (w[3] == 'W' || w[3] == 'R')) {
                    const auto address = static_cast<unsigned>(std::stoul(w.substr(0, 3), nullptr, 16));
                    char first[8];
                    // The decoder shows the first byte without its direction bit: 0x78 | (0x2A3 >>
                    // 8) is 0x7A.
                    std::snprintf(first, sizeof first, "%02X%c", 0x78 | (address >> 8), w[3]);
                    expected.push_back(first);
                    // Only a write sends the low byte, so a read leaves nothing to insert.
                    if (w[3] == 'W') lowByte = w.substr(1, 2);
                    continue;
                }
                expected.push_back(w);
                // The low byte belongs between the two acknowledges: "2A3W A A" becomes 7AW, A,
                // then A3, and the second A follows from the text.
                if (!lowByte.empty() && w == "A") {
                    expected.push_back(lowByte);
                    lowByte.clear();
                }
            }
        }
        const std::string vcd = sim::I2cTraceToVcd(events, 0);
        EXPECT_TRUE(vcd.starts_with("$version tandrel-board $end\n$timescale " + std::string(c.timescale) + " $end\n"));
        // Both lines start high at time 0, the idle state; otherwise the first START would not be
        // seen as a falling SDA.
        EXPECT_NE(vcd.find("$enddefinitions $end\n#0\n1!\n1\"\n"), std::string::npos);
        EXPECT_EQ(Decode(vcd, t.folder.path()), expected);
    }
}

// The SCL low and high stretches of a VCD waveform, in ns, read from its text.
struct SclStretches {
    std::vector<std::uint64_t> low, high;
};

// Follows the level of SCL alone and files each stretch when an edge ends it. The first high
// stretch is the idle time before the first fall, and the last stretch is left out because no edge
// ends it.
SclStretches ReadScl(const std::string& vcd) {
    SclStretches out;
    std::istringstream in(vcd);
    std::uint64_t tickNs = 0, now = 0, since = 0;
    bool high = true;
    for (std::string line; std::getline(in, line);) {
        // stoull stops at the space, so "100 ns" gives 100; the unit is taken to be ns.
        if (line.starts_with("$timescale "))
            tickNs = std::stoull(line.substr(11));
        else if (line.starts_with("#"))
            now = std::stoull(line.substr(1)) * tickNs;
        else if ((line == "0!" && high) || (line == "1!" && !high)) {
            // At this point high is still the level that just ended, so it picks the list. It is
            // flipped only afterwards.
            if (now > 0) (high ? out.high : out.low).push_back(now - since);
            high = !high;
            since = now;
        }
    }
    return out;
}

TEST(I2cTraceVcd, SclLowAndHighMeetTheStandardsMinimumsAtTheBitRate) {
    struct Case {
        std::uint32_t bitRateHz;
        std::uint64_t lowMinNs, highMinNs;  // tLOW and tHIGH of the speed mode
    };
    const Case cases[] = {{100'000, 4700, 4000}, {400'000, 1300, 600}, {1'000'000, 500, 260}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitRateHz);
        TestBus t({Eeprom(0x50, 256, 8, 1)});
        t.bus->SetBitRate(c.bitRateHz);
        ASSERT_TRUE(t.Write(0x50, {0x10, 0x55}));
        // Moves past the EEPROM's write cycle, or the read would not be acknowledged.
        t.host.nowNs += 10'000'000;
        ASSERT_TRUE(t.Read(0x50, {0x10}, 2));
        const SclStretches scl = ReadScl(sim::I2cTraceToVcd(t.Trace(), 0));
        // 36 is four bytes of nine clocks, a lower bound only. ASSERT is needed because fixed
        // elements are read below.
        ASSERT_GE(scl.low.size(), 36u);  // four bytes, the clocks of a repeated START and two STOPs
        ASSERT_GE(scl.high.size(), 36u);
        const std::uint64_t periodNs = 1'000'000'000ull / c.bitRateHz;
        for (std::size_t i = 0; i < scl.low.size(); ++i) EXPECT_GE(scl.low[i], c.lowMinNs) << "low " << i;
        for (std::size_t i = 0; i < scl.high.size(); ++i) EXPECT_GE(scl.high[i], c.highMinNs) << "high " << i;
        // Inside a byte each clock is one bit time, with SCL low the longer part.
        const std::uint64_t bitLow = scl.low[1], bitHigh = scl.high[2];
        // Stretches alternate starting with a high one, so low[1] is followed by high[2] and the
        // two make up one clock. At 400 kHz they have to add up to 2500 ns, give or take one 10 ns
        // tick.
        EXPECT_NEAR(static_cast<double>(bitLow + bitHigh), static_cast<double>(periodNs), 10.0);
        EXPECT_GT(bitLow, bitHigh);
    }
}

}  // namespace

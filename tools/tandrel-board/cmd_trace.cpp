// trace: the bus trace as text (one transfer a line, or what each transfer meant to its
// device), as a VCD waveform, followed as it grows, or cleared.
#include <csignal>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "command_registry.h"
#include "sim/i2c_bus.h"
#include "sim/i2c_trace_text.h"
#include "sim/host_adapters.h"
#include "sim/i2c_vcd.h"
#include "trace_annotation.h"

namespace board_tool {
namespace {

constexpr const char* kTraceUsage =
    "Usage: tandrel-board trace [--follow] [--vcd FILE] [--annotate] [--last N] [--clear] [CONTROLLER]";

// The parsed command line. A `last` of 0 means no limit, and an empty `vcd` or `controller` means
// that the word was not given.
struct TraceWords {
    std::string controller;
    bool follow = false;
    std::string vcd;
    bool annotate = false;
    unsigned last = 0;
    bool clear = false;
};

// Set by the signal handlers and polled by the follow loop. A volatile sig_atomic_t is a type that
// a handler may write.
volatile std::sig_atomic_t gStop = 0;

// Lines of the trace, as the raw steps or annotated; each line goes to `emit` once complete.
class TraceLines {
public:
    using Emit = std::function<void(const std::string&)>;
    virtual ~TraceLines() = default;
    virtual void Add(const sim::I2cTraceEvent& event) = 0;
    virtual void Flush(std::uint64_t beforeNs = ~0ull) = 0;
};

class RawLines final : public TraceLines {
public:
    RawLines(std::map<std::uint8_t, std::string> names, Emit emit) : formatter_(std::move(names), std::move(emit)) {}
    void Add(const sim::I2cTraceEvent& event) override { formatter_.Add(event); }
    void Flush(std::uint64_t beforeNs) override { formatter_.Flush(beforeNs); }

private:
    sim::I2cTraceFormatter formatter_;
};

// Collects steps into transfers and writes one described line for each finished one. The
// collector's callback holds `this`, so the object has to stay at its address; RunTrace keeps it
// behind a unique_ptr. The annotator refers to the profile, so the board must outlive this object.
class AnnotatedLines final : public TraceLines {
public:
    AnnotatedLines(const sim::Profile& profile, std::map<std::uint8_t, std::string> names, Emit emit)
        : annotator_(profile), names_(std::move(names)), emit_(std::move(emit)),
          collector_([this](const TraceTransfer& transfer) { Done(transfer); }) {}
    void Add(const sim::I2cTraceEvent& event) override { collector_.Add(event); }
    void Flush(std::uint64_t beforeNs) override { collector_.Flush(beforeNs); }

private:
    // Called by the collector once a transfer closes. The time is that of its first step, in
    // seconds and microseconds: 1234567890 ns prints as 1.234567, the last three digits being
    // dropped.
    void Done(const TraceTransfer& transfer) {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "%6llu.%06llu  pid %-6u  ",
                      static_cast<unsigned long long>(transfer.firstNs / 1'000'000'000),
                      static_cast<unsigned long long>(transfer.firstNs / 1000 % 1'000'000), transfer.pid);
        const auto name = names_.find(transfer.bus);
        emit_(prefix + (name != names_.end() ? name->second : std::string("I2C?")) + " " +
              annotator_.Describe(transfer));
    }

    TraceAnnotator annotator_;
    std::map<std::uint8_t, std::string> names_;
    Emit emit_;
    TraceTransferCollector collector_;
};

// Flushes after each line, so that a reader on a pipe sees a followed transfer at once and not
// when the buffer fills.
void PrintLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Refuses contradictory options before the board is opened, then takes one of three ways: clear
// the trace, write a waveform, or print lines. The printing way shows what is recorded so far and,
// with --follow, goes on polling the trace until a signal comes.
void RunTrace(Context& context, const TraceWords& w) {
    auto refuse = [&](const char* why) { context.Fail(std::string(why) + "\n" + kTraceUsage, kExitUsage); };
    if (w.follow && !w.vcd.empty()) return refuse("--follow and --vcd do not go together");
    if (!w.vcd.empty() && (w.annotate || w.last != 0))
        return refuse("--vcd writes every step: no --annotate or --last");
    if (w.clear && (w.follow || !w.vcd.empty() || w.annotate || w.last != 0 || !w.controller.empty())) {
        return refuse("--clear empties the trace of every bus and takes nothing more");
    }
    auto board = context.OpenBoard();
    if (!board) return;
    std::map<std::uint8_t, std::string> names;
    for (const auto& c : board->profile().i2c) names[static_cast<std::uint8_t>(c.index)] = c.name;
    // -1 stands for every bus. An int can hold it beside the whole range of the 8-bit bus index.
    int only = -1;
    if (!w.controller.empty()) {
        const sim::I2cBus* bus = sim::FindI2cBus(*board, w.controller);
        if (bus == nullptr) {
            context.Fail("no I2C controller " + w.controller + " on this board\n" + kTraceUsage, kExitUsage);
            return;
        }
        only = static_cast<int>(bus->config().index);
    }
    sim::I2cTrace* trace = sim::FindI2cTrace(*board);
    if (trace == nullptr) {
        context.Fail("this board has no I2C controller", kExitUsage);
        return;
    }
    if (w.clear) {
        trace->Clear();
        return;
    }
    // The same `next` goes into the first copy and into each copy of the follow loop, which relies
    // on it to get just the steps that are new. Resetting it in between would print old transfers
    // again.
    std::uint64_t next = 0;
    std::vector<sim::I2cTraceEvent> events = trace->CopySince(next);
    if (only >= 0) std::erase_if(events, [only](const sim::I2cTraceEvent& e) { return e.bus != only; });

    if (!w.vcd.empty()) {
        // One bus per waveform: the one named, else the first that has events.
        const std::uint8_t bus = only >= 0 ? static_cast<std::uint8_t>(only)
            : events.empty()               ? names.begin()->first
                                           : events.front().bus;
        // A bus with an adapter is refused before the file is opened, so an existing file of that
        // name is not truncated for nothing.
        for (const auto& c : board->profile().i2c) {
            if (c.index != bus || c.adapter.empty()) continue;
            context.Fail(c.name + " is " + sim::DescribeHostBus(c.adapter) +
                         ": its trace holds the kernel's messages, not the timing of its lines; no waveform written");
            return;
        }
        std::ofstream file(w.vcd, std::ios::binary | std::ios::trunc);
        file << sim::I2cTraceToVcd(events, bus);
        // Closing first writes out what is still buffered, so the check below also catches a
        // failure that shows up only then, such as a full disk.
        file.close();
        if (!file) context.Fail("cannot write " + w.vcd);
        return;
    }
    // The lines there are now, of which --last keeps the newest; then, following, each as it comes.
    std::deque<std::string> kept;
    bool following = false;
    // Works in two modes. Until `following` is set, lines gather in `kept`, where the oldest is
    // dropped as soon as there are more than --last asks for: with --last 2, a third line pushes
    // out the first. Afterwards each line is printed directly and --last no longer matters.
    auto emit = [&](const std::string& line) {
        if (following) return PrintLine(line);
        kept.push_back(line);
        if (w.last != 0 && kept.size() > w.last) kept.pop_front();
    };
    std::unique_ptr<TraceLines> lines;
    if (w.annotate)
        lines = std::make_unique<AnnotatedLines>(board->profile(), names, emit);
    else
        lines = std::make_unique<RawLines>(names, emit);
    for (const auto& e : events) lines->Add(e);
    // Without --follow, transfers still open are ended here so that they appear in the output.
    // With it they stay open, since their remaining steps may arrive in the loop.
    if (!w.follow) lines->Flush();
    for (const std::string& line : kept) PrintLine(line);
    if (!w.follow) return;
    // Switched after the kept lines are printed and before the loop adds steps. If it were set
    // later, new lines would go into `kept`, which is not printed again.
    following = true;
    // From here on Ctrl-C ends the loop instead of the process, which lets the last Flush show the
    // transfers that are still open.
    std::signal(SIGINT, [](int) { gStop = 1; });
    std::signal(SIGTERM, [](int) { gStop = 1; });
    while (gStop == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The copy holds the steps of all buses, so the controller filter is applied here again.
        for (const auto& e : trace->CopySince(next)) {
            if (only < 0 || e.bus == only) lines->Add(e);
        }
        // A transfer that has not ended for half a second is shown as it stands.
        const std::uint64_t now = sim::Board::NowNs();
        // The test keeps the unsigned subtraction from wrapping round when the clock is below half
        // a second. At 300 ms the limit is 0, and no transfer counts as older than that.
        lines->Flush(now > 500'000'000 ? now - 500'000'000 : 0);
    }
    lines->Flush();
}

void InstallTrace(CLI::App& app, Context& context) {
    // Static because the parser writes into it through references, and the action reads it, after
    // this function has returned.
    static TraceWords w;
    CLI::App* trace =
        app.add_subcommand("trace", "Print the bus trace, one transfer per line, or write it as a VCD waveform");
    trace->add_flag("-f,--follow", w.follow, "Keep printing transfers as they happen");
    trace->add_option("--vcd", w.vcd, "Write the waveform of SCL and SDA of one bus to FILE")->type_name("FILE");
    trace->add_flag("-a,--annotate", w.annotate,
                    "Name each transfer's device and register from the board profile and decode its data");
    // The check refuses a typed 0, which leaves 0 free to mean that no limit was given.
    trace->add_option("-n,--last", w.last, "Only the last N transfers")->type_name("N")->check(CLI::PositiveNumber);
    trace->add_flag("--clear", w.clear, "Empty the trace");
    trace->add_option("controller", w.controller, "Only this controller (I2C1, ...)");
    context.OnRun(trace, [&context] { RunTrace(context, w); });
}

}  // namespace

// Before the other I2C commands (30), where it stood in the help text.
TANDREL_BOARD_COMMAND(29, InstallTrace);

}  // namespace board_tool

// The I2C buses join the board: one bus per controller of the profile, one trace for all.
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cctype>

#include "sim/component.h"
#include "sim/i2c_bus.h"

namespace sim {
namespace {

// Gives a board its I2C buses. The installer reserves shared state for one trace ring and for each
// controller, creates the buses and adds them as components together with the trace and the host
// object, through which they reach the clock, the state and the board's lock. The lookup functions
// find the same components again by the names used at installation. Apart from that, a wait
// function holds a thread until a given time on the board's clock.
constexpr const char* kTraceComponent = "I2C trace";
constexpr const char* kHostComponent = "I2C host";

// A component itself so that the board owns it: the buses and the trace are given a reference to
// it and need it as long as they run.
class BoardBusHost final : public Component, public I2cBusHost {
public:
    BoardBusHost(Board& board, HardwareState& state) : board_(board), state_(state) {}
    std::uint64_t NowNs() override { return Board::NowNs(); }
    std::uint64_t NowLowerBoundNs() override { return Board::NowLowerBoundNs(); }
    HardwareState& State() override { return state_; }
    // The lock is built inside the caller's optional, so it is held until that optional is reset
    // or goes out of scope.
    void Lock(std::optional<Board::Lock>& lock) override { lock.emplace(board_); }

private:
    Board& board_;
    HardwareState& state_;
};

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void InstallI2cBuses(BoardAssembly& assembly) {
    const Profile& profile = assembly.profile();
    if (profile.i2c.empty()) return;
    auto host = std::make_unique<BoardBusHost>(assembly.board(), assembly.state());
    const auto ring = assembly.Reserve<I2cTraceRing>("I2C bus trace");
    for (const I2cControllerConfig& controller : profile.i2c) {
        const auto state = assembly.Reserve<I2cBusState>("I2C bus " + controller.name);
        std::string error;
        auto bus = I2cBus::Create(*host, controller, state, ring, assembly.board().stateDir(), error);
        if (!bus) {
            assembly.Fail(profile.sourcePath + ": " + controller.name + ": " + error);
            return;
        }
        assembly.Add(controller.name, std::move(bus));
    }
    assembly.Add(kTraceComponent, std::make_unique<I2cTrace>(*host, ring));
    // Moved last, since the loop and the trace above still use the pointer. The move hands over
    // the ownership only; the object stays where it is and the references to it stay good.
    assembly.Add(kHostComponent, std::move(host));
}

}  // namespace

SIM_COMPONENT_INSTALLER(kInstallOrderI2c, InstallI2cBuses);

I2cBus* FindI2cBus(Board& board, std::string_view controller) {
    for (const I2cControllerConfig& config : board.profile().i2c) {
        // The component was added under the profile's spelling, so that one is looked up and not
        // the caller's.
        if (SameName(config.name, controller)) return board.Find<I2cBus>(config.name);
    }
    return nullptr;
}

I2cBus* FindI2cBus(Board& board, unsigned controllerIndex) {
    for (const I2cControllerConfig& config : board.profile().i2c) {
        if (config.index == controllerIndex) return board.Find<I2cBus>(config.name);
    }
    return nullptr;
}

I2cTrace* FindI2cTrace(Board& board) { return board.Find<I2cTrace>(kTraceComponent); }

void WaitUntilNs(std::uint64_t timeNs) {
    // Sleep to within this thread's usual wake-up lateness of the end, then watch the clock
    // for the rest: the processor rests through a wait and bus time is kept to the microsecond.
    // The lateness estimate rises quickly with late wake-ups and comes down slowly.
    constexpr std::uint64_t kLeastMarginNs = 3'000;
    constexpr std::uint64_t kMostMarginNs = 200'000;
    // Timer slack belongs to a thread, and so does this estimate. Zero means the thread is not set
    // up yet; the clamp below never lets it return to zero.
    thread_local std::uint64_t marginNs = 0;
    if (marginNs == 0) {
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // wake when asked, not up to 50 us later
        marginNs = 20'000;
    }
    // The clock decides, not the sleep: a wake-up cut short by a signal just goes round again.
    for (std::uint64_t now = Board::NowNs(); now < timeNs; now = Board::NowNs()) {
        if (timeNs - now > marginNs) {
            // An absolute time on CLOCK_MONOTONIC, so Board::NowNs must count on that clock.
            // Nothing is lost if the thread is held up between reading the clock and going to
            // sleep.
            const std::uint64_t wakeNs = timeNs - marginNs;
            timespec wake{static_cast<time_t>(wakeNs / 1'000'000'000), static_cast<long>(wakeNs % 1'000'000'000)};
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
            const std::uint64_t woke = Board::NowNs();
            const std::uint64_t lateNs = woke > wakeNs ? woke - wakeNs : 0;
            const std::uint64_t wanted = lateNs + 2'000;
            // From a margin of 20000 ns, a wake-up 50000 ns late raises it to 52000 at once, while
            // one 5000 ns late wants only 7000 and lowers it by 78, to 19922.
            marginNs = wanted > marginNs ? wanted : marginNs - marginNs / 256;
            // The upper limit also bounds how long the loop may spin after a sleep.
            marginNs = std::clamp(marginNs, kLeastMarginNs, kMostMarginNs);
        } else {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
}

}  // namespace sim

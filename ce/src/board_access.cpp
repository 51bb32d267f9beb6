// Opens the process's board once, and again after a switch of the state folder.
#include "ce/board_access.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "ce/debug.h"
#include "ce/module_state.h"
#include "kernel_interrupts.h"

namespace {

// Keeps the process's one board and opens it on first use. CeBoard normally answers from an atomic
// pointer without locking; when that is null, OpenBoard takes the mutex, attaches the sinks and
// publishes the pointer last. ForgetBoard, registered as the state reset, clears all this, so the
// next CeBoard call opens a board again.
std::mutex openMutex;
std::atomic<sim::Board*> current{nullptr};
std::unique_ptr<sim::Board>& owned() {
    static auto* board = new std::unique_ptr<sim::Board>;  // survives static destruction
    return *board;
}

void ReportUnmappedAccess(std::uint64_t physical, unsigned widthBits, bool write) {
    NKDbgPrintfW(u"Unmapped physical %s of %u bits at 0x%08llX\r\n", write ? u"write" : u"read", widthBits,
                 static_cast<unsigned long long>(physical));
}

void ForgetBoard() {
    CeKernelInterruptsDetach();  // its thread works on the board that goes
    std::lock_guard lock(openMutex);
    // Cleared before the board is destroyed, so a later CeBoard call waits at the mutex.
    // References handed out earlier end here.
    current.store(nullptr, std::memory_order_release);
    owned().reset();
}

sim::Board& OpenBoard() {
    std::lock_guard lock(openMutex);
    // A thread that waited for the mutex while another opened the board takes that one.
    if (sim::Board* board = current.load(std::memory_order_acquire)) return *board;
    static bool resetRegistered = false;
    if (!resetRegistered) {
        CeRegisterStateReset(ForgetBoard);
        resetRegistered = true;
    }
    const std::string& stateDir = CeStateDir();
    if (stateDir.empty()) std::exit(2);  // the state folder already said why
    std::string error;
    std::unique_ptr<sim::Board> board = sim::Board::Open(stateDir, CeBoardSelection(), error);
    if (!board) {
        std::fprintf(stderr, "tandrel: %s\n", error.c_str());
        std::exit(2);
    }
    board->SetUnmappedAccessSink(ReportUnmappedAccess);
    // Captures the plain pointer because the unique_ptr is moved from below; the board's address
    // stays the same.
    board->SetInterruptSink([target = board.get()](std::uint32_t irq, std::uint64_t atNs) {
        CeInterruptRaised(*target, irq, atNs);
    });
    owned() = std::move(board);
    current.store(owned().get(), std::memory_order_release);
    return *owned();
}

}  // namespace

sim::Board& CeBoard() {
    if (sim::Board* board = current.load(std::memory_order_acquire)) return *board;
    return OpenBoard();
}

// Opens the process's board once, and again after a switch of the state folder.
#include "ce/board_access.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "ce/debug.h"
#include "ce/module_state.h"
#include "os_image_files.h"
#include "kernel_interrupts.h"

namespace {

std::mutex openMutex;
std::atomic<sim::Board*> current{nullptr};
std::unique_ptr<sim::Board>& owned() {
    static auto* board = new std::unique_ptr<sim::Board>;  // survives static destruction
    return *board;
}
// The profile read on its own while the board is not open yet.
std::unique_ptr<sim::Profile>& profileAlone() {
    static auto* profile = new std::unique_ptr<sim::Profile>;
    return *profile;
}

void ReportUnmappedAccess(std::uint64_t physical, unsigned widthBits, bool write) {
    NKDbgPrintfW(u"Unmapped physical %s of %u bits at 0x%08llX\r\n", write ? u"write" : u"read", widthBits,
                 static_cast<unsigned long long>(physical));
}

void ReportHardwareNotice(const std::string& text) { NKDbgPrintfW(u"%S\r\n", text.c_str()); }

void ForgetBoard() {
    CeKernelInterruptsDetach();  // its thread works on the board that goes
    std::lock_guard lock(openMutex);
    current.store(nullptr, std::memory_order_release);
    owned().reset();
    profileAlone().reset();
}

void RegisterReset() {
    static bool resetRegistered = false;
    if (!resetRegistered) {
        CeRegisterStateReset(ForgetBoard);
        resetRegistered = true;
    }
}

// The board, opened on first use; null with the reason in `error` (empty when the state
// folder has given it already).
sim::Board* TryOpenBoard(std::string& error) {
    std::lock_guard lock(openMutex);
    if (sim::Board* board = current.load(std::memory_order_acquire)) return board;
    RegisterReset();
    const std::string& stateDir = CeStateDir();
    if (stateDir.empty()) return nullptr;  // the state folder already said why
    // A profile read on its own already is not read again (a copy costs less than a parse), and
    // its files are there.
    const bool profileRead = profileAlone() != nullptr;
    std::unique_ptr<sim::Board> board = profileRead ? sim::Board::Open(stateDir, *profileAlone(), error)
                                                    : sim::Board::Open(stateDir, CeBoardSelection(), error);
    if (!board) return nullptr;
    board->SetUnmappedAccessSink(ReportUnmappedAccess);
    if (!profileRead) CeProvideImageFiles(board->profile());
    board->SetNoticeSink(ReportHardwareNotice);
    board->SetInterruptSink(
        [target = board.get()](std::uint32_t irq, std::uint64_t atNs) { CeInterruptRaised(*target, irq, atNs); });
    if (!board->stateReport().empty()) NKDbgPrintfW(u"%S\r\n", board->stateReport().c_str());
    owned() = std::move(board);
    current.store(owned().get(), std::memory_order_release);
    CeKernelInterruptsAttach(*owned());
    return owned().get();
}

}  // namespace

sim::Board& CeBoard() {
    if (sim::Board* board = current.load(std::memory_order_acquire)) return *board;
    std::string error;
    sim::Board* board = TryOpenBoard(error);
    if (!board) {
        if (!error.empty()) std::fprintf(stderr, "tandrel: %s\n", error.c_str());
        std::exit(2);
    }
    return *board;
}

sim::Board* CeBoardIfAvailable() {
    if (sim::Board* board = current.load(std::memory_order_acquire)) return board;
    std::string error;
    sim::Board* board = TryOpenBoard(error);
    static std::atomic<bool> told{false};
    if (!board && !error.empty() && !told.exchange(true)) std::fprintf(stderr, "tandrel: %s\n", error.c_str());
    return board;
}

const sim::Profile& CeProfile() {
    if (sim::Board* board = current.load(std::memory_order_acquire)) return board->profile();
    const sim::Profile* alone = nullptr;
    bool fresh = false;
    {
        std::lock_guard lock(openMutex);
        if (sim::Board* board = current.load(std::memory_order_acquire)) return board->profile();
        if (!profileAlone()) {
            RegisterReset();
            std::string error;
            std::optional<sim::Profile> profile = sim::LoadProfile(CeBoardSelection(), error);
            if (!profile) {
                std::fprintf(stderr, "tandrel: %s\n", error.c_str());
                std::exit(2);
            }
            profileAlone() = std::make_unique<sim::Profile>(std::move(*profile));
            fresh = true;
        }
        alone = profileAlone().get();
    }
    // The module's files are there whether or not the board itself is opened.
    if (fresh) CeProvideImageFiles(*alone);
    return *alone;
}

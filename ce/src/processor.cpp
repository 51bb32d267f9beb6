// The simulated processor: mode, coprocessor registers and the ARM instructions that reach them.
#include "ce/processor.h"

#include <array>
#include <map>
#include <mutex>

#include "ce/board_access.h"
#include "ce/debug.h"
#include "ce/module_state.h"
#include "ce/safe_read.h"
#include "memory_map.h"

namespace {

thread_local int kernelModeDepth = 0;

// A routine longer than this has run past its return: the processor would be executing
// whatever follows, which here counts as an undefined instruction.
constexpr int kMaxInstructions = 64;

struct CoprocessorKey {
    DWORD coprocessor, opcode1, crn, crm, opcode2;
    auto operator<=>(const CoprocessorKey&) const = default;
};

// The coprocessor registers of this process's processor. Identification registers (CP15 c0)
// are read-only and come from the board; the others hold what was last written, 0 at first.
class CoprocessorRegisters {
public:
    static CoprocessorRegisters& instance() {
        static auto* registers = new CoprocessorRegisters;
        return *registers;
    }
    DWORD Read(const CoprocessorKey& key) {
        if (key == kMainId) return CeProfile().mainId;
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        return it == values_.end() ? 0 : it->second;
    }
    void Write(const CoprocessorKey& key, DWORD value) {
        if (key.coprocessor == 15 && key.crn == 0) return;  // identification: read-only
        std::lock_guard lock(mutex_);
        values_[key] = value;
    }

private:
    CoprocessorRegisters() {
        CeRegisterStateReset([] {
            CoprocessorRegisters& self = instance();
            std::lock_guard lock(self.mutex_);
            self.values_.clear();
        });
    }
    static constexpr CoprocessorKey kMainId{15, 0, 0, 0, 0};
    std::mutex mutex_;
    std::map<CoprocessorKey, DWORD> values_;
};

DWORD Undefined(std::uintptr_t address, std::uint32_t word) {
    NKDbgPrintfW(u"Undefined instruction 0x%08X at 0x%p\r\n", word, reinterpret_cast<void*>(address));
    return 0;
}

bool FetchInstruction(std::uintptr_t address, std::uint32_t& word) {
    if (cemem::ReadInstruction(address, word)) return true;
    return !cemem::IsCodeAddress(address) && CeSafeRead(reinterpret_cast<const void*>(address), &word, 4);
}

}  // namespace

bool CeIsPrivileged() { return kernelModeDepth > 0 || CeProfile().privilege == sim::PrivilegeMode::Kernel; }

DWORD CeReadProgramStatus() { return CeIsPrivileged() ? kArmModeSystem : kArmModeUser; }

CeKernelModeScope::CeKernelModeScope() { ++kernelModeDepth; }
CeKernelModeScope::~CeKernelModeScope() { --kernelModeDepth; }

DWORD CeRunArmCode(const void* code, DWORD argument) {
    constexpr std::uint32_t kConditionAlways = 0xE;
    constexpr std::uint32_t kCoprocessorTransferMask = 0x0F000010;
    constexpr std::uint32_t kCoprocessorTransfer = 0x0E000010;
    constexpr std::uint32_t kLoadBit = 1u << 20;
    constexpr std::uint32_t kPc = 15;

    std::array<DWORD, 16> r{};
    r[0] = argument;
    auto pc = reinterpret_cast<std::uintptr_t>(code);
    for (int step = 0; step < kMaxInstructions; ++step, pc += 4) {
        std::uint32_t word = 0;
        if (!FetchInstruction(pc, word)) return Undefined(pc, word);
        if (word == kArmReturn) return r[0];
        if (word >> 28 != kConditionAlways || (word & kCoprocessorTransferMask) != kCoprocessorTransfer) {
            return Undefined(pc, word);
        }
        CoprocessorKey key{(word >> 8) & 0xF, (word >> 21) & 0x7, (word >> 16) & 0xF, word & 0xF, (word >> 5) & 0x7};
        std::uint32_t rd = (word >> 12) & 0xF;
        // Coprocessor 14 (debug) and 15 (system control) exist, and only privileged code reaches them.
        if ((key.coprocessor != 14 && key.coprocessor != 15) || rd == kPc || !CeIsPrivileged()) {
            return Undefined(pc, word);
        }
        if (word & kLoadBit) {
            r[rd] = CoprocessorRegisters::instance().Read(key);
        } else {
            CoprocessorRegisters::instance().Write(key, r[rd]);
        }
    }
    return Undefined(pc, 0);
}

DWORD CeCallFunction(DWORD_PTR function, std::span<const DWORD_PTR> arguments) {
    std::array<DWORD_PTR, 7> a{};
    for (std::size_t i = 0; i < arguments.size() && i < a.size(); ++i) a[i] = arguments[i];
    if (cemem::IsCodeAddress(function))
        return CeRunArmCode(reinterpret_cast<const void*>(function), static_cast<DWORD>(a[0]));
    // A function of this process. Arguments travel in registers and on the stack, so a
    // function that takes fewer of them ignores the rest; its result is the low 32 bits.
    using NativeFunction = DWORD_PTR (*)(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR);
    auto native = reinterpret_cast<NativeFunction>(function);
    return static_cast<DWORD>(native(a[0], a[1], a[2], a[3], a[4], a[5], a[6]));
}

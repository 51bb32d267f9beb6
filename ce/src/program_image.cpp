// The executable's own loaded image: texts in it (literals, constant tables) are readable for
// as long as the process runs, so checking them needs no system call.
#include <link.h>

#include <array>
#include <cstdint>

#include "ce/safe_read.h"

// The linker places this symbol at the executable's own ELF header, which heads its first
// loaded segment.
extern "C" const ElfW(Ehdr) __ehdr_start;

namespace {

struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// The readable loaded segments of the executable. They are mapped before the program starts
// and stay until it ends, unlike heap, stack or a library that can be unloaded.
class ProgramImage {
public:
    ProgramImage() {
        const auto* header = &__ehdr_start;
        const auto base = reinterpret_cast<std::uintptr_t>(header);
        const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(base + header->e_phoff);
        std::uintptr_t bias = 0;
        for (std::size_t i = 0; i < header->e_phnum; ++i) {
            if (segments[i].p_type == PT_LOAD && segments[i].p_offset == 0) bias = base - segments[i].p_vaddr;
        }
        for (std::size_t i = 0; i < header->e_phnum && count_ < ranges_.size(); ++i) {
            const ElfW(Phdr)& segment = segments[i];
            if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_R)) continue;
            ranges_[count_++] = {bias + segment.p_vaddr, bias + segment.p_vaddr + segment.p_memsz};
        }
    }

    // The end of the readable segment holding the address, or 0.
    std::uintptr_t ReadableEnd(std::uintptr_t address) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (address >= ranges_[i].begin && address < ranges_[i].end) return ranges_[i].end;
        }
        return 0;
    }

private:
    std::array<Range, 8> ranges_{};
    std::size_t count_ = 0;
};

const ProgramImage& Image() {
    static const ProgramImage image;
    return image;
}

}  // namespace

bool CeRangeInProgramImage(const void* address, std::size_t size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t end = Image().ReadableEnd(begin);
    return end != 0 && size <= end - begin;
}

bool CeTextInProgramImage(const char16_t* text) {
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    if (address % alignof(char16_t) != 0) return false;
    const std::uintptr_t end = Image().ReadableEnd(address);
    if (end == 0) return false;
    for (const char16_t* unit = text; reinterpret_cast<std::uintptr_t>(unit) + sizeof(char16_t) <= end; ++unit) {
        if (*unit == 0) return true;
    }
    return false;  // runs past the segment: let the slow check decide
}

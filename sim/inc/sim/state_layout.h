// The hardware state: one memory-mapped file (hardware.state) per state folder, shared by
// every process of that folder.
//
// Layout: a header (magic, layout version, hash of the profile, total size), the board's
// process-shared robust mutex, then the blocks that components reserve while the board is
// assembled, in the order they reserve them (the installers run in a fixed order and walk the
// profile in its order, so every process of one profile computes the same layout). A file made
// for another profile, or by another layout version, is laid out anew.
//
// Inside the file there are offsets, never pointers: each process maps the file at its own
// address, and a power cycle (Board::PowerCycle, `tandrel-board reset`) replaces the file, after
// which every process maps the new one. So a component keeps its StateRef, never a pointer, and
// resolves it through HardwareState::At on every access, with the board lock held.
//
// A state struct is plain data: standard layout, trivially copyable, no pointers, no
// std::atomic that needs construction. A fresh file is zero-filled; Component::PowerOn puts a
// block into its power-up form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>

namespace sim {

// A reserved block: offset from the start of the file and size in bytes.
struct StateBlock {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// A block that holds one T.
template <typename T>
struct StateRef {
    static_assert(std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>, "hardware state must be plain data");
    std::uint64_t offset = 0;
};

// The mapped file as the current process sees it. Valid while the Board lives; the base moves
// when the board follows a power cycle, so resolve references each time.
class HardwareState {
public:
    template <typename T>
    T& At(StateRef<T> ref) const {
        return *std::launder(reinterpret_cast<T*>(base_ + ref.offset));
    }
    std::span<std::byte> Bytes(StateBlock block) const {
        return {base_ + block.offset, static_cast<std::size_t>(block.size)};
    }

    // For the board only.
    void Rebase(std::byte* base) { base_ = base; }

private:
    std::byte* base_ = nullptr;
};

}  // namespace sim

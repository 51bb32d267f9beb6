// A GPIO block joins the board: its pad model over one block of the hardware state, built
// afresh for each access, the pads the profile wires to the I2C buses, and register windows
// that hand their word accesses to the model.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "board_i2c_lines.h"
#include "sim/board.h"
#include "sim/component.h"

namespace sim {

// A register window whose word accesses go to a GPIO block's model.
class GpioWindowDevice final : public WordRegisterDevice {
public:
    using Read = std::function<std::uint32_t(std::uint64_t wordOffset)>;
    using Write = std::function<void(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask)>;
    GpioWindowDevice(Read read, Write write) : read_(std::move(read)), write_(std::move(write)) {}

protected:
    std::uint32_t ReadWord(std::uint64_t wordOffset) override { return read_(wordOffset); }
    void WriteWord(std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) override {
        write_(wordOffset, value, byteMask);
    }

private:
    Read read_;
    Write write_;
};

// `Block` is the family's interface to the block, `PadModel` its model over `State`. What only
// one family's interface has, a derived class adds through Model() and Locked().
template <class Block, class PadModel, class State>
class GpioBlockGlue : public Block {
public:
    using MakeModel = std::function<PadModel(std::span<const I2cPadWire> wires, State& state, I2cPadLines* lines)>;

    GpioBlockGlue(BoardAssembly& assembly, StateRef<State> ref, MakeModel makeModel,
                  BoardI2cLines::PadName padName = {})
        : board_(assembly.board()), state_(assembly.state()), ref_(ref), makeModel_(std::move(makeModel)),
          wires_(PadWiresOfProfile(assembly.profile())),
          lines_(assembly.board(), BoardBusesOf(assembly), std::move(padName)) {}

    PadModel Model() const { return makeModel_(wires_, state_.At(ref_), &lines_); }

    // Attaches a window of the block at [base, base + size) whose word accesses go to the model.
    void AttachWindow(
        BoardAssembly& assembly, std::string_view name, std::uint64_t base, std::uint64_t size,
        std::function<std::uint32_t(PadModel, std::uint64_t wordOffset)> read,
        std::function<void(PadModel, std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask)> write) {
        windows_.push_back(std::make_unique<GpioWindowDevice>(
            [this, read = std::move(read)](std::uint64_t wordOffset) { return read(Model(), wordOffset); },
            [this, write = std::move(write)](std::uint64_t wordOffset, std::uint32_t value, std::uint32_t byteMask) {
                write(Model(), wordOffset, value, byteMask);
            }));
        assembly.Attach(name, base, size, *windows_.back());
    }

    void PowerOn() override { Model().PowerOn(); }
    bool PadLevel(std::uint32_t gpio) override {
        return Locked([gpio](PadModel model) { return model.PadLevel(gpio); });
    }
    bool GpioPullsLineLow(unsigned controllerIndex, I2cLine line) const override {
        return Model().GpioPullsLineLow(controllerIndex, line);
    }

protected:
    // For the calls that take the board lock themselves.
    template <class Call>
    auto Locked(Call call) {
        Board::Lock lock(board_);
        return call(Model());
    }

private:
    Board& board_;
    const HardwareState& state_;
    StateRef<State> ref_;
    MakeModel makeModel_;
    std::vector<I2cPadWire> wires_;
    mutable BoardI2cLines lines_;
    std::vector<std::unique_ptr<GpioWindowDevice>> windows_;
};

}  // namespace sim

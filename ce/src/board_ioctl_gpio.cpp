// GPIO interrupt routing: interrupt numbers by the board's fixed rule, triggers recorded
// board-wide and handed to the SoC's GPIO support through the hook.
#include <atomic>

#include "board_ioctl.h"
#include "ce/board_access.h"
#include "ce/board_ioctl.h"
#include "sim/imx_gpio.h"

namespace {

// Answers interrupt numbers by adding a fixed base to the GPIO number, and keeps triggers in the
// platform state under the board lock. Both trigger controls go through RecordGpioTrigger;
// GpioSetIrqTrigger then also programs the i.MX block where the board has one.
std::atomic<CeGpioTriggerHook> triggerHook{nullptr};

}  // namespace

namespace bsp {

BOOL RecordGpioTrigger(DWORD gpio, DWORD trigger) {
    if (gpio >= kGpioCount) return Refuse();
    sim::Board& board = CeBoard();
    {
        sim::Board::Lock lock(board);
        PlatformState* state = StateOf(board);
        if (!state) return Refuse(ERROR_NOT_SUPPORTED);
        // The 1 marks the slot as written, which tells a recorded trigger of 0 from a slot still
        // zero since power-up.
        state->gpio[gpio] = GpioTriggerSlot{trigger, 1};
    }
    // Runs after the board lock is released, so the hook can itself call CeGpioRecordedTrigger.
    // Loading the pointer once keeps a concurrent change to null from coming between test and
    // call.
    if (CeGpioTriggerHook hook = triggerHook.load(std::memory_order_acquire)) hook(gpio, trigger);
    return TRUE;
}

BOOL GpioSetIrqTrigger(const IoctlCall& call) {
    BspGpioTriggerRequest request{};
    if (!ReadInput(call, request) || call.outputBytes != 0) return Refuse();
    if (!RecordGpioTrigger(request.gpio, request.trigger)) return FALSE;
    // On i.MX the SoC's GPIO block gets the trigger in its interrupt configuration registers.
    if (auto* block = CeBoard().Find<sim::ImxGpioBlock>(sim::kImxGpioComponent)) {
        if (!block->SetInterruptTrigger(request.gpio, request.trigger)) return Refuse();
    }
    return TRUE;
}

BOOL GpioToIrq(const IoctlCall& call) {
    DWORD gpio = 0;
    if (!ReadInput(call, gpio) || !OutputFits(call, sizeof(DWORD)) || gpio >= kGpioCount) return Refuse();
    DWORD irq = kGpioIrqBase + gpio;
    return Answer(call, &irq, sizeof irq);
}

BOOL TegraGpioToIrq(const IoctlCall& call) {
    BYTE gpio = 0;
    if (!ReadInput(call, gpio) || !OutputFits(call, 1) || gpio >= kTegraGpioCount) return Refuse();
    auto irq = static_cast<BYTE>(kTegraGpioIrqBase + gpio);
    return Answer(call, &irq, 1);
}

// The trigger code comes in the output byte.
BOOL TegraSetIrqTrigger(const IoctlCall& call) {
    BYTE irq = 0;
    if (!ReadInput(call, irq) || !OutputFits(call, 1) || irq < kTegraGpioIrqBase ||
        irq >= kTegraGpioIrqBase + kTegraGpioCount) {
        return Refuse();
    }
    // The output byte is read here, not written. The range check above keeps the subtraction from
    // wrapping: kTegraGpioIrqBase + 3 records GPIO 3.
    return RecordGpioTrigger(irq - kTegraGpioIrqBase, *static_cast<const BYTE*>(call.output));
}

}  // namespace bsp

// Leaves `trigger` untouched when it returns false.
bool CeGpioRecordedTrigger(DWORD gpio, DWORD& trigger) {
    if (gpio >= kGpioCount) return false;
    sim::Board& board = CeBoard();
    sim::Board::Lock lock(board);
    bsp::PlatformState* state = bsp::StateOf(board);
    if (!state || !state->gpio[gpio].recorded) return false;
    trigger = state->gpio[gpio].trigger;
    return true;
}

// Replaces the previous hook; null turns it off. Triggers recorded earlier are not replayed to a
// new hook.
void CeSetGpioTriggerHook(CeGpioTriggerHook hook) { triggerHook.store(hook, std::memory_order_release); }

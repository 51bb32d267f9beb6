// Components: the pieces of hardware a board is assembled from (RAM, the configuration
// block, I2C buses and their slaves, GPIO banks, pad multiplexers, ...).
//
// How a model joins the board:
//
//   1. Write an installer, a function that looks at the profile and adds what it describes:
//
//        void InstallI2cBuses(sim::BoardAssembly& assembly) {
//            for (const auto& controller : assembly.profile().i2c) {
//                auto bus = std::make_unique<I2cBus>(assembly.board(), assembly.state(), controller);
//                bus->stateRef = assembly.Reserve<I2cBusState>("I2C bus " + controller.name);
//                assembly.Attach(controller.name, controller.registerBase, 0x1000, *bus);
//                assembly.Add(controller.name, std::move(bus));
//            }
//        }
//
//   2. Register it in the same file:
//
//        SIM_COMPONENT_INSTALLER(sim::kInstallOrderI2c, InstallI2cBuses);
//
// Installers run in the order of their order number (ties by name), whatever the link order,
// so every program computes the same layout for a profile. The sim library is linked whole
// into every program, so a registration is never dropped by the linker.
//
// At run time a component reaches its state through HardwareState::At with the board lock
// held (Board::Lock). Calls from the platform into a component (a bus transfer, a pad level)
// take the lock themselves; register accesses through Board::Read/Write arrive with it held.
// The lock is re-entrant within a thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sim/profile.h"
#include "sim/register_device.h"
#include "sim/state_layout.h"

namespace sim {

class Board;

class Component {
public:
    virtual ~Component() = default;
    // The hardware state was laid out anew (first start, power cycle): put the component's
    // blocks into their power-up form. The file is zero-filled before; the board lock is held.
    virtual void PowerOn() {}
    // Whether the component's blocks hold values its models can use (indices in range, known
    // enumerations). Asked with the board lock held when a process maps a state file that was
    // there already; a file that fails is laid out anew.
    virtual bool StateSound() { return true; }
};

// What an installer gets while the board is being built (inside Board::Open).
class BoardAssembly {
public:
    virtual ~BoardAssembly() = default;

    virtual const Profile& profile() const = 0;
    // The board being built; its address space is usable once Board::Open has returned.
    virtual Board& board() = 0;
    // Resolves StateRefs (the base is set before the first PowerOn and the first access).
    virtual HardwareState& state() = 0;

    // Reserves `size` zero-filled bytes, aligned to `alignment` (a power of two, at most 4096),
    // for `owner` (a label for diagnostics).
    virtual StateBlock Reserve(std::string_view owner, std::size_t size, std::size_t alignment) = 0;
    template <typename T>
    StateRef<T> Reserve(std::string_view owner) {
        return StateRef<T>{Reserve(owner, sizeof(T), alignof(T)).offset};
    }

    // Attaches `device` at [base, base + size) of the physical address space. The device must
    // outlive the board (keep it in a component). Overlapping another device fails the assembly.
    virtual void Attach(std::string_view name, std::uint64_t base, std::uint64_t size, RegisterDevice& device) = 0;

    // Hands a component to the board under a unique name ("I2C1", "GPIO1", ...). The board owns
    // it, calls PowerOn in the order of adding, and finds it again with Board::Find.
    virtual void Add(std::string name, std::unique_ptr<Component> component) = 0;
    // A component added earlier (for wiring models together), or null.
    virtual Component* Find(std::string_view name) = 0;

    // The profile cannot be built: Board::Open returns null with this message (name the
    // profile's file and line, as the profile reader does).
    virtual void Fail(std::string message) = 0;
};

using ComponentInstaller = void (*)(BoardAssembly&);

// Order numbers of the installers. Leave gaps; later subsystems take the next free range.
inline constexpr int kInstallOrderCore = 0;     // platform region, RAM, configuration block
inline constexpr int kInstallOrderClocks = 50;  // clock and reset controllers, timers
inline constexpr int kInstallOrderI2c = 100;    // I2C buses, slaves and faults
inline constexpr int kInstallOrderGpio = 200;   // GPIO banks and pad multiplexers
inline constexpr int kInstallOrderLate = 1000;

// Static registration of an installer (use SIM_COMPONENT_INSTALLER).
struct ComponentInstallerRegistration {
    ComponentInstallerRegistration(int order, const char* name, ComponentInstaller installer);
};

#define SIM_COMPONENT_INSTALLER_CAT2(a, b) a##b
#define SIM_COMPONENT_INSTALLER_CAT(a, b) SIM_COMPONENT_INSTALLER_CAT2(a, b)
#define SIM_COMPONENT_INSTALLER(order, installer) \
    static const ::sim::ComponentInstallerRegistration SIM_COMPONENT_INSTALLER_CAT(simComponentInstaller_, __LINE__) { \
        (order), #installer, (installer) \
    }

}  // namespace sim

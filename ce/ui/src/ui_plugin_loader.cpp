/*
 * Starts the GUI plugin and publishes its function table. StartUiPlugin holds startLock while it
 * checks for a display, hands a static program over, loads the library and starts the GUI. Only
 * then does it store the table in `running`, which RunningUiPlugin reads without the lock. If the
 * GUI fails to start, `loaded` keeps the library, so the next dialog retries only that step.
 */
#include "ui_plugin_loader.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "ce/debug.h"
#include "ce/errors.h"
#include "ce/sync.h"
#include "dialog_twin.h"

namespace {

std::atomic<const UiPluginApi*> running{nullptr};
std::mutex startLock;
const UiPluginApi* loaded = nullptr;  // under startLock

void HostDebugLine(const char* utf8) { NKDbgPrintfW(u"%S\r\n", utf8); }

// The plugin receives this object's address, so it has static storage and outlives every call.
const UiPluginHost host{&SetLastError, &HostDebugLine, &WaitForSingleObject};

// A variable that is set but empty counts as unset.
bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::filesystem::path PluginPath() {
    if (const char* configured = std::getenv("TANDREL_UI_PLUGIN"); configured && *configured) { return configured; }
    return GuiFileBesideProgram(kUiPluginFileName);
}

const UiPluginApi* LoadPlugin(DWORD& error, std::string& reason) {
    const auto path = PluginPath();
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not at some
    // later call.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        error = ERROR_MOD_NOT_FOUND;
        reason = "cannot load the dialog plugin " + path.string() + ": " + ::dlerror() +
            " (set TANDREL_UI_PLUGIN to its path)";
        return nullptr;
    }
    // The plugin stays loaded for the life of the process: Qt cannot be unloaded.
    auto entry = reinterpret_cast<UiPluginEntry>(::dlsym(library, kUiPluginEntryName));
    const UiPluginApi* api = entry ? entry(&host) : nullptr;
    // abiVersion is the first member, so it can be read before the rest of the layout is known to
    // match.
    if (!api || api->abiVersion != kUiPluginAbiVersion) {
        error = ERROR_PROC_NOT_FOUND;
        reason = "the dialog plugin " + path.string() + " does not match this program";
        return nullptr;
    }
    return api;
}

}  // namespace

const UiPluginApi* RunningUiPlugin() { return running.load(std::memory_order_acquire); }

const UiPluginApi* StartUiPlugin(DWORD& error, std::string& reason) {
    std::lock_guard lock(startLock);
    // Another thread may have finished starting the plugin while this one waited for the lock.
    if (const UiPluginApi* api = running.load(std::memory_order_acquire)) return api;
    // Checked before loading anything, so that a run without a display maps no GUI library.
    if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY") && !EnvSet("QT_QPA_PLATFORM")) {
        error = ERROR_DEVICE_NOT_AVAILABLE;
        reason = "cannot show the dialog: no display (set DISPLAY, or QT_QPA_PLATFORM=offscreen)";
        return nullptr;
    }
    // HandOverToDialogTwin comes back only after a failure and has then filled in the reason, so
    // only the code is set here.
    if (!loaded && ProgramLinkedStatically()) {
        HandOverToDialogTwin(reason);
        error = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    if (!loaded) loaded = LoadPlugin(error, reason);
    if (!loaded) return nullptr;
    char why[256] = {};
    if (!loaded->startGui(why, sizeof why)) {
        error = ERROR_DEVICE_NOT_AVAILABLE;
        reason = std::string("cannot show the dialog: ") + why;
        return nullptr;
    }
    // The release store pairs with the acquire load in RunningUiPlugin: a thread that sees the
    // pointer also sees the started plugin.
    running.store(loaded, std::memory_order_release);
    return loaded;
}

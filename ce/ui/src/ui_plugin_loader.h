// Finding and loading the dialog manager's GUI plugin, on the first dialog only.
#pragma once

#include <string>

#include "ui_plugin_api.h"

// The plugin once a dialog has started it, else null (then no window exists).
const UiPluginApi* RunningUiPlugin();

// Loads the plugin and starts its GUI on the calling thread. On failure returns null and
// gives the error code and one line for the user.
const UiPluginApi* StartUiPlugin(DWORD& error, std::string& reason);

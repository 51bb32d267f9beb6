// The module's folders on this machine.
//
// State folder: TANDREL_STATE_DIR, else $XDG_STATE_HOME/tandrel/<board>, else
// ~/.local/state/tandrel/<board>, with <board> from TANDREL_BOARD (default imx7; for a
// profile path, the file's name without extension). It holds the registry, the module file
// system fs/, device contents, the hardware state and the debug log. The runtime folder run/
// inside it holds the lock files of the named mutexes.
#pragma once

#include <string>

// What TANDREL_BOARD selects (a preset name or a profile path), default "imx7".
std::string CeBoardSelection();
// The state folder, created on first use. Empty when it cannot be created; then a message
// naming the path has been printed on standard error once, and callers fail cleanly.
const std::string& CeStateDir();
// The runtime folder (created on first use), or empty.
const std::string& CeRuntimeDir();
// A path inside the state folder, or empty when there is no state folder.
std::string CeStatePath(const std::string& name);

// Switches this process to another state folder (tests do, between cases). Every part of the
// platform that keeps something tied to the folder (registry connection, board, debug log)
// registers a reset that runs here. Also sets TANDREL_STATE_DIR for child processes.
void CeUseStateDir(const std::string& path);
using CeStateResetFn = void (*)();
void CeRegisterStateReset(CeStateResetFn reset);

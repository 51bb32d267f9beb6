// The module's debug log, debug.log in the state folder, appended to by every process of the
// module and kept below a size limit by one rotation to debug.log.1.
#pragma once

#include <string_view>

// Appends one whole line with one write; silently drops it when there is no state folder.
void CeDebugLogWrite(std::string_view text);

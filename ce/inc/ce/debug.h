// Debug output of the platform.
//
// NKDbgPrintfW writes each call's text to debug.log in the module's state folder (bounded in
// size, with one rotation to debug.log.1) and to standard error when TANDREL_DEBUG=stderr.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "ce/types.h"

void NKDbgPrintfW(const WCHAR* format, ...);
void NKDbgPrintfWV(const WCHAR* format, std::va_list args);

// Stops in an attached debugger; does nothing when no debugger is attached.
void DebugBreak();
bool IsDebuggerPresent();

// Collects every line of debug output of this process while it exists (for tests).
// Lines are the exact text of each call, converted to UTF-8.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> Lines() const;
    void Clear();
    // True when some line contains the text.
    bool Contains(const std::string& text) const;

    void Append(const std::string& text);  // called by the debug output

private:
    struct Impl;
    Impl* impl_;
};

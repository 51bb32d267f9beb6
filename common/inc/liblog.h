// The libraries' diagnostic log: one line on the debug output per call.
#pragma once

#include "ce/types.h"

enum LogLevel : int { LogInfo = 0, LogWarning = 1, LogError = 2 };

// Emits "<library> <level word>: <source>, <line>: <message>\r\n". The message is formatted
// with the narrow printf rules (%S takes UTF-16 text) and cut at 511 characters. An Error line
// is followed by a debug break, which stops only an attached debugger.
void LibLog(int level, const char* libraryName, const char* sourceName, int line, const char* format, ...);
// Emits the formatted text alone.
void DebugPrint(const char* format, ...);

// Shared by the parameter engine's source files.
#pragma once

#include "param.h"

// Source name of the engine's log lines.
inline constexpr const char* kParamSource = "config_parser";

inline DWORD ParamRowType(const ParamDesc& row) { return row.flags & ParamTypeMask; }

// Writes a value that was just set to the handle's registry key, as the caller named it.
void ParamPersist(ParamHandle* handle, const WCHAR* name, DWORD type, const void* value);

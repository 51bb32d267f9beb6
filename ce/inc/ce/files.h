// The module's file system: module paths such as \Windows\Tandrel.ini name files in the
// folder fs/ of the state folder. Path components are matched without regard to case; a new
// file keeps the spelling it was given.
#pragma once

#include <cstdio>
#include <string>

#include "ce/types.h"

// Host path of a module path (backslashes or slashes; a leading backslash is optional).
// Existing components are found without regard to case. Empty for a path that leaves the
// module's file system ("..") or when there is no state folder.
std::string CeModulePathToHost(const std::string& modulePath);
// fopen for a module path. Writing modes create missing folders. Null on failure.
std::FILE* CeOpenModuleFile(const char* modulePath, const char* mode);

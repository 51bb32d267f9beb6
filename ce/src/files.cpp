/*
 * Maps the module's paths onto the "fs" folder of its state directory and opens host files there.
 * A path is split at either kind of slash, and each part is matched against the entries of the
 * folder reached so far, which makes lookups ignore case on a case-sensitive host. An empty host
 * path means failure and has to be checked before use.
 */
#include "ce/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "ce/module_state.h"

namespace {

// Empty parts are dropped, so leading, trailing and doubled slashes make no difference.
std::vector<std::string> splitModulePath(const std::string& modulePath) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : modulePath) {
        if (c == '\\' || c == '/') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

// The entry of folder whose name equals name without regard to case, or name itself.
std::string matchEntry(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be read leaves the name as given, so a path to something not yet
    // created can still be built.
    if (!dir) return name;
    std::string found = name;
    bool exact = false;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) != 0) continue;
        // An exact match wins over one that differs in case, wherever it comes in the listing.
        if (name == entry->d_name) exact = true;
        if (!exact) found = entry->d_name;
    }
    ::closedir(dir);
    return exact ? name : found;
}

}  // namespace

std::string CeModulePathToHost(const std::string& modulePath) {
    std::string root = CeStatePath("fs");
    if (root.empty()) return {};
    std::string host = root;
    for (const std::string& part : splitModulePath(modulePath)) {
        // Refusing these parts keeps a path from climbing out of the root by name.
        if (part == "." || part == "..") return {};
        host += "/" + matchEntry(host, part);
    }
    return host;
}

std::FILE* CeOpenModuleFile(const char* modulePath, const char* mode) {
    if (!modulePath || !mode) return nullptr;
    std::string host = CeModulePathToHost(modulePath);
    if (host.empty()) return nullptr;
    // Just the modes that can write create missing folders; a plain read leaves the file system as
    // it was.
    bool writing = mode[0] == 'w' || mode[0] == 'a' || std::string(mode).find('+') != std::string::npos;
    if (writing) {
        std::error_code ec;
        // The error is not looked at: if the folder could not be made, fopen fails and returns
        // null.
        std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
    }
    return std::fopen(host.c_str(), mode);
}

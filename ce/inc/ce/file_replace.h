// Writing a module file anew without ever leaving it empty or cut short: the text goes to a
// new file beside it, which is synced to disk and then renamed over the old one, so a reader
// (or the next run after a kill, a full disk or a power loss) finds either the old text or the
// new one, whole. The new file keeps the old one's permissions.
#pragma once

#include <cstdio>
#include <string>

class CeModuleFileReplacement {
public:
    // Makes the new file beside the module file (and any missing folder).
    explicit CeModuleFileReplacement(const char* modulePath);
    // Removes the new file unless it was committed.
    ~CeModuleFileReplacement();
    CeModuleFileReplacement(const CeModuleFileReplacement&) = delete;
    CeModuleFileReplacement& operator=(const CeModuleFileReplacement&) = delete;

    // Where the new text goes; null when the new file could not be made.
    std::FILE* File() const { return file_; }
    // Puts the new text in place of the old; false when it could not be written whole or put
    // in place (the old file then stays as it was).
    bool Commit();

    // The module file on this machine (empty for a path outside the module's file system), and
    // the errno of what failed.
    const std::string& HostPath() const { return target_; }
    int Error() const { return error_; }

private:
    bool Fail();

    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

/*
 * Makes an empty file and stamps its creation time, taking the profile's optional build time
 * through a FILETIME to the new file; a failing step ends the work quietly, since the caller gets
 * no result.
 */
#include "os_image_files.h"

#include <cstdio>

#include "ce/files.h"
#include "ce/filesys.h"
#include "ce/sync.h"
#include "sim/profile.h"

namespace {

constexpr const char* kImageFile = "\\Windows\\default.fdf";

}  // namespace

void CeProvideImageFiles(const sim::Profile& profile) {
    if (!profile.imageBuilt) return;
    const sim::Profile::BuildTime& built = *profile.imageBuilt;
    const SYSTEMTIME time{built.year, built.month, 0, built.day, built.hour, built.minute, built.second, 0};
    FILETIME creation{};
    // The conversion comes before the file is touched, so a build time that is no valid date
    // leaves nothing behind.
    if (!SystemTimeToFileTime(&time, &creation)) return;
    if (std::FILE* existing = CeOpenModuleFile(kImageFile, "rb")) {
        std::fclose(existing);
        return;
    }
    std::FILE* created = CeOpenModuleFile(kImageFile, "wb");
    if (!created) return;
    std::fclose(created);
    HANDLE file = CreateFileW(u"\\Windows\\default.fdf", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFileTime(file, &creation, nullptr, nullptr);
    CloseHandle(file);
}

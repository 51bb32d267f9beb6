// The files of the module's operating-system image that the profile says exist.
#pragma once

namespace sim {
struct Profile;
}

// Creates \Windows\default.fdf with the image's build time as its creation time when the
// profile names one and the file is missing (a file already there is the module's own).
void CeProvideImageFiles(const sim::Profile& profile);

// What the simulated package manager needs from an APK's compiled
// AndroidManifest.xml (Android's binary XML): the package name and the
// activity that answers MAIN/LAUNCHER.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phonesim {

struct ApkManifest {
    std::string package;
    std::string launchableActivity;  // full class name; empty when none
};

// Reads a compiled manifest. Anything malformed (truncated chunks, indexes
// out of range, a missing package) gives nullopt and a reason in *error.
std::optional<ApkManifest> readBinaryManifest(std::string_view bytes, std::string* error);

}  // namespace phonesim

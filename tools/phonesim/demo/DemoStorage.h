// The userdata image the device-side scanner reads (phone.conf "storage="):
// an ext4 file system holding live media and media deleted with debugfs,
// whose blocks are free but still hold the files' bytes.
#pragma once

#include <string>
#include <vector>

namespace phonesim::demo {

// Paths inside the image of the files that were deleted.
std::vector<std::string> storageDeletedFiles();
// Paths inside the image of the files that are still there.
std::vector<std::string> storageLiveFiles();

// Writes `imagePath` from the media rendered in `workDir`; uses
// `workDir`/userdata as its source folder.
bool makeStorageImage(const std::string& imagePath, const std::string& workDir, std::string* error);

}  // namespace phonesim::demo

#ifndef AGENT_MEDIACATALOGUE_H
#define AGENT_MEDIACATALOGUE_H

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "PhonePath.h"

namespace agent {

// The agent's media type codes, sent as the `type` of each listed item.
// They match the host's own classes of media files (1 image, 2 audio,
// 3 video).
enum MediaType : uint32_t {
    kMediaImage = 1,
    kMediaAudio = 2,
    kMediaVideo = 3,
};

// Lists the images, music and videos of the phone's media folders (DCIM,
// Pictures, Music, Movies, Download, Ringtones, ... under /sdcard), and keeps
// the index of paths the host added or removed. Shared by all connections.
//
// Listing payload, one record per item, little-endian:
//   type (u32), thumbnail path + NUL, duration in whole seconds (i64),
//   path + NUL, size in bytes (i64), display name + NUL.
// The thumbnail is the gallery's /sdcard/DCIM/.thumbnails/<name without
// extension>.jpg (or <name>.jpg) when it exists, else "".
class MediaCatalogue {
public:
    explicit MediaCatalogue(const PhoneRoot &root) : root_(root) {}

    // Paths the index keeps per kind and direction; more are refused.
    static constexpr size_t kMaxIndexEntries = 1000;

    std::string listing(MediaType type) const;
    // 0, or ENOSPC when the index is full.
    int add(MediaType type, const std::string &phonePath);
    int remove(MediaType type, const std::string &phonePath);

    // The class of a file by its name's extension; false when it is no media.
    static bool typeOfName(const std::string &name, MediaType *type);

private:
    struct Index {
        std::set<std::string> added; // phone paths, opened anew for each listing
        std::set<std::string> removed;
    };
    Index &indexOf(MediaType type) { return indexes_[type - 1]; }
    const Index &indexOf(MediaType type) const { return indexes_[type - 1]; }

    const PhoneRoot &root_;
    mutable std::mutex mutex_;
    Index indexes_[3];
};

} // namespace agent

#endif

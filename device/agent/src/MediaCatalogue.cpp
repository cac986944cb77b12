#include "MediaCatalogue.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <vector>

#include "MediaDuration.h"
#include "Wire.h"

namespace agent {
namespace {

// Folders of /sdcard that hold the user's media.
const char *const kMediaFolders[] = {"DCIM", "Pictures", "Music", "Movies", "Download", "Ringtones",
                                     "Notifications", "Alarms", "Podcasts", "Audiobooks", "Recordings",
                                     "Video", "storage"};
constexpr const char *kThumbnailFolder = "/sdcard/DCIM/.thumbnails";
constexpr int kMaxDepth = 24;

struct Item {
    std::string phonePath;
    std::string hostPath;
    int64_t size;
};

std::string baseName(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Walks one folder, skipping hidden entries and symlinks (no loops, no way out).
void walk(const std::string &hostDir, const std::string &phoneDir, MediaType wanted, int depth,
          std::map<std::string, Item> &found) {
    if (depth > kMaxDepth)
        return;
    DIR *dir = opendir(hostDir.c_str());
    if (dir == nullptr)
        return;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        const std::string hostPath = hostDir + "/" + name;
        const std::string phonePath = phoneDir + "/" + name;
        struct stat info;
        if (lstat(hostPath.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            walk(hostPath, phonePath, wanted, depth + 1, found);
        } else if (S_ISREG(info.st_mode)) {
            MediaType type;
            if (MediaCatalogue::typeOfName(name, &type) && type == wanted)
                found.emplace(phonePath, Item{phonePath, hostPath, static_cast<int64_t>(info.st_size)});
        }
    }
    closedir(dir);
}

} // namespace

bool MediaCatalogue::typeOfName(const std::string &name, MediaType *type) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    for (auto &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::map<std::string, MediaType> kByExtension = {
        {"jpg", kMediaImage}, {"jpeg", kMediaImage}, {"png", kMediaImage}, {"gif", kMediaImage},
        {"bmp", kMediaImage}, {"webp", kMediaImage}, {"heic", kMediaImage}, {"heif", kMediaImage},
        {"dng", kMediaImage},
        {"mp3", kMediaAudio}, {"m4a", kMediaAudio}, {"aac", kMediaAudio}, {"wav", kMediaAudio},
        {"ogg", kMediaAudio}, {"oga", kMediaAudio}, {"opus", kMediaAudio}, {"flac", kMediaAudio},
        {"amr", kMediaAudio}, {"awb", kMediaAudio}, {"mid", kMediaAudio}, {"midi", kMediaAudio},
        {"wma", kMediaAudio}, {"3ga", kMediaAudio},
        {"mp4", kMediaVideo}, {"m4v", kMediaVideo}, {"3gp", kMediaVideo}, {"3gpp", kMediaVideo},
        {"3g2", kMediaVideo}, {"mov", kMediaVideo}, {"mkv", kMediaVideo}, {"webm", kMediaVideo},
        {"avi", kMediaVideo}, {"ts", kMediaVideo}, {"wmv", kMediaVideo}, {"flv", kMediaVideo},
    };
    const auto known = kByExtension.find(ext);
    if (known == kByExtension.end())
        return false;
    *type = known->second;
    return true;
}

std::string MediaCatalogue::listing(MediaType type) const {
    Index index;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        index = indexOf(type);
    }
    std::map<std::string, Item> found; // by phone path: a stable order
    for (const char *folder : kMediaFolders) {
        const std::string phoneDir = std::string("/sdcard/") + folder;
        std::string hostDir;
        int error;
        if (root_.resolve(phoneDir, &hostDir, &error))
            walk(hostDir, phoneDir, type, 0, found);
    }
    for (const auto &[path, hostPath] : index.added) {
        struct stat info;
        if (found.count(path) == 0 && lstat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            found.emplace(path, Item{path, hostPath, static_cast<int64_t>(info.st_size)});
    }
    for (const auto &path : index.removed)
        found.erase(path);

    // Names present in the gallery's thumbnail folder.
    std::set<std::string> thumbnails;
    std::string thumbDir;
    int error;
    if (root_.resolve(kThumbnailFolder, &thumbDir, &error)) {
        if (DIR *dir = opendir(thumbDir.c_str())) {
            while (const dirent *entry = readdir(dir))
                thumbnails.insert(entry->d_name);
            closedir(dir);
        }
    }
    auto thumbnailOf = [&thumbnails](const std::string &name) -> std::string {
        const size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        for (const std::string &candidate : {stem + ".jpg", name + ".jpg"})
            if (thumbnails.count(candidate) != 0)
                return std::string(kThumbnailFolder) + "/" + candidate;
        return "";
    };

    std::string out;
    for (const auto &entry : found) {
        const Item &item = entry.second;
        const std::string name = baseName(item.phonePath);
        appendU32(out, type);
        out += thumbnailOf(name);
        out += '\0';
        appendI64(out, type == kMediaImage ? 0 : mediaDurationSeconds(item.hostPath));
        out += item.phonePath;
        out += '\0';
        appendI64(out, item.size);
        out += name;
        out += '\0';
    }
    return out;
}

int MediaCatalogue::add(MediaType type, const std::string &phonePath) {
    std::string hostPath;
    int error = 0;
    if (!root_.resolve(phonePath, &hostPath, &error))
        return error;
    std::lock_guard<std::mutex> lock(mutex_);
    Index &index = indexOf(type);
    index.removed.erase(phonePath);
    if (index.added.size() >= kMaxIndexEntries && index.added.count(phonePath) == 0)
        return ENOSPC;
    index.added[phonePath] = hostPath;
    return 0;
}

int MediaCatalogue::remove(MediaType type, const std::string &phonePath) {
    std::lock_guard<std::mutex> lock(mutex_);
    Index &index = indexOf(type);
    index.added.erase(phonePath);
    if (index.removed.size() >= kMaxIndexEntries && index.removed.count(phonePath) == 0)
        return ENOSPC;
    index.removed.insert(phonePath);
    return 0;
}

} // namespace agent

/*
 * Builds the per-type media listing sent to the host and keeps the host's add and remove index. A
 * listing copies its type's index under the mutex and then works without the lock. It walks each
 * media folder under /sdcard through the phone root and merges in added paths that are still
 * regular files. It then drops the removed paths and encodes one record per item, in phone-path
 * order. Folder walks use descriptors and never follow symlinks, and durations come from
 * mediaDurationSeconds.
 */
#include "MediaCatalogue.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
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
// Folders more than this many levels below a media folder are closed unread; the media folder
// itself is depth 0.
constexpr int kMaxDepth = 24;

// What a record needs beyond its path and name; `found` maps each phone path to one.
struct Item {
    int64_t size;
    int64_t duration; // whole seconds; 0 for images and unknown
};

// "/sdcard/DCIM/a.jpg" gives "a.jpg"; a path without '/' is returned whole.
std::string baseName(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Duration of a file that `openFile` opens for reading (0 for images, and
// when it cannot be opened or is no regular file any more).
template <typename OpenFile>
int64_t durationOf(MediaType type, const std::string &name, OpenFile openFile) {
    if (type == kMediaImage)
        return 0;
    // O_NONBLOCK keeps the open of a FIFO put in the file's place from waiting for a writer;
    // mediaDurationSeconds then yields 0 for anything that is no regular file.
    const int fd = openFile(O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int64_t seconds = mediaDurationSeconds(fd, name);
    ::close(fd);
    return seconds;
}

// Walks one open folder (taking over its descriptor), skipping hidden
// entries and symlinks. Every entry is reached from the folder's own
// descriptor without following symlinks, so a subfolder swapped for a
// symlink meanwhile is skipped, never followed (no loops, no way out).
void walk(int folderFd, const std::string &phoneDir, MediaType wanted, int depth, std::map<std::string, Item> &found) {
    // The depth check still closes the descriptor, because walk owns it from the moment it is
    // called.
    if (depth > kMaxDepth) {
        ::close(folderFd);
        return;
    }
    // On success the DIR owns folderFd, so the closedir at the end closes it; on failure the
    // descriptor must be closed here.
    DIR *dir = fdopendir(folderFd);
    if (dir == nullptr) {
        ::close(folderFd);
        return;
    }
    const int fd = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // This also skips "." and ".." and hidden folders such as .thumbnails.
        if (name.empty() || name[0] == '.')
            continue;
        const std::string phonePath = phoneDir + "/" + name;
        struct stat info;
        // With AT_SYMLINK_NOFOLLOW a symlink is stat'ed itself; it is neither folder nor regular
        // file, so both branches below pass it by.
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                walk(sub, phonePath, wanted, depth + 1, found);
        } else if (S_ISREG(info.st_mode)) {
            MediaType type;
            if (MediaCatalogue::typeOfName(name, &type) && type == wanted) {
                // The file is reopened relative to the same folder descriptor, and durationOf adds
                // O_NOFOLLOW, so the lookup stays in this folder.
                const int64_t duration =
                    durationOf(type, name, [fd, &name](int flags) { return openat(fd, name.c_str(), flags); });
                found.emplace(phonePath, Item{static_cast<int64_t>(info.st_size), duration});
            }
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
    // "Photo.JPG" gives "jpg" and so kMediaImage; "archive.tar.gz" gives "gz", which is no media.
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
        // indexOf indexes by type - 1, so `type` must be 1, 2 or 3. Only this copy is made under
        // the lock; the slow file-system work below runs without it.
        index = indexOf(type);
    }
    std::map<std::string, Item> found; // by phone path: a stable order
    int error = 0;
    for (const char *folder : kMediaFolders) {
        const std::string phoneDir = std::string("/sdcard/") + folder;
        // A media folder that is missing or cannot be opened is skipped; `error` is never read in
        // this method.
        const int fd = root_.open(phoneDir, O_RDONLY | O_DIRECTORY, 0, &error);
        if (fd >= 0)
            walk(fd, phoneDir, type, 0, found);
    }
    // Added paths need no media extension and need not lie under the media folders; the index they
    // were added to decides their type.
    for (const auto &path : index.added) {
        if (found.count(path) != 0)
            continue;
        // O_PATH lets fstat check the kind without opening the file for reading; the file is
        // looked up again through the root for its duration.
        const int fd = root_.open(path, O_PATH, 0, &error);
        if (fd < 0)
            continue;
        struct stat info;
        const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        ::close(fd);
        if (!regular)
            continue;
        const int64_t duration =
            durationOf(type, path, [this, &path, &error](int flags) { return root_.open(path, flags, 0, &error); });
        found.emplace(path, Item{static_cast<int64_t>(info.st_size), duration});
    }
    // Removals are applied last, so a removed path is hidden whether the walk found it or it was
    // added.
    for (const auto &path : index.removed)
        found.erase(path);

    // Names present in the gallery's thumbnail folder.
    std::set<std::string> thumbnails;
    const int thumbFd = root_.open(kThumbnailFolder, O_RDONLY | O_DIRECTORY, 0, &error);
    if (thumbFd >= 0) {
        if (DIR *dir = fdopendir(thumbFd)) {
            while (const dirent *entry = readdir(dir))
                thumbnails.insert(entry->d_name);
            closedir(dir);
        } else {
            ::close(thumbFd);
        }
    }
    // For "clip.mp4" this tries "clip.jpg", then "clip.mp4.jpg"; the first that exists wins, and
    // none gives "".
    auto thumbnailOf = [&thumbnails](const std::string &name) -> std::string {
        const size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        for (const std::string &candidate : {stem + ".jpg", name + ".jpg"})
            if (thumbnails.count(candidate) != 0)
                return std::string(kThumbnailFolder) + "/" + candidate;
        return "";
    };

    std::string out;
    for (const auto &[path, item] : found) {
        const std::string name = baseName(path);
        // Fields follow the record layout described in MediaCatalogue.h: type, thumbnail,
        // duration, path, size, name.
        appendU32(out, type);
        out += thumbnailOf(name);
        out += '\0';
        appendI64(out, item.duration);
        out += path;
        out += '\0';
        appendI64(out, item.size);
        out += name;
        out += '\0';
    }
    return out;
}

int MediaCatalogue::add(MediaType type, const std::string &phonePath) {
    // The path is walked before the mutex is taken, so a slow walk never blocks other connections;
    // the file it names need not exist.
    if (const int error = root_.check(phonePath))
        return error;
    std::lock_guard<std::mutex> lock(mutex_);
    Index &index = indexOf(type);
    // Adding a path cancels an earlier removal of it.
    index.removed.erase(phonePath);
    // Only new paths count against the limit; a path already added is accepted again even when the
    // set is full.
    if (index.added.size() >= kMaxIndexEntries && index.added.count(phonePath) == 0)
        return ENOSPC;
    index.added.insert(phonePath);
    return 0;
}

int MediaCatalogue::remove(MediaType type, const std::string &phonePath) {
    // Unlike add, remove does not walk the path, so any text is recorded as removed.
    std::lock_guard<std::mutex> lock(mutex_);
    Index &index = indexOf(type);
    index.added.erase(phonePath);
    if (index.removed.size() >= kMaxIndexEntries && index.removed.count(phonePath) == 0)
        return ENOSPC;
    index.removed.insert(phonePath);
    return 0;
}

} // namespace agent

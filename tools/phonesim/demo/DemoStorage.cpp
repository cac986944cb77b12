/*
 * Builds the userdata ext4 image. Live media and media to be deleted are copied into a staging
 * tree under workDir, and mke2fs builds a 32M image from that tree. A debugfs script then unlinks
 * the deleted files inside the image, which frees their blocks but leaves their bytes. The two
 * static lists are the only source both for the image contents and for the paths that
 * storageLiveFiles and storageDeletedFiles report.
 */
#include "DemoStorage.h"

#include "DemoFiles.h"
#include "DemoMedia.h"

#include <cstdio>
#include <utility>

namespace phonesim::demo {

namespace {

// (rendered source, path in the image); /media/0 is what the phone shows
// as /sdcard.
const std::vector<std::pair<std::string, std::string>>& liveFiles()
{
    // Built once on the first call and shared by every later caller.
    static const std::vector<std::pair<std::string, std::string>> files = {
        {"photo_01.jpg", "/media/0/DCIM/Camera/IMG_live_01.jpg"},
        {"photo_02.jpg", "/media/0/DCIM/Camera/IMG_live_02.jpg"},
        {"song1.mp3", "/media/0/Music/Morning Walk.mp3"},
        {"movie1.mp4", "/media/0/DCIM/Camera/VID_live_01.mp4"},
        {"boarding.pdf", "/media/0/Download/Boarding pass.pdf"},
    };
    return files;
}

const std::vector<std::pair<std::string, std::string>>& deletedFiles()
{
    static const std::vector<std::pair<std::string, std::string>> files = {
        {"photo_13.jpg", "/media/0/DCIM/Camera/IMG_gone_13.jpg"},
        {"photo_14.jpg", "/media/0/DCIM/Camera/IMG_gone_14.jpg"},
        {"picture_03.png", "/media/0/Pictures/Screenshot_gone.png"},
        {"song2.mp3", "/media/0/Music/Evening Rain.mp3"},
        {"song4.flac", "/media/0/Music/Night Drive.flac"},
        {"movie2.mp4", "/media/0/Movies/Holiday.mp4"},
        {"invoice.pdf", "/media/0/Download/Invoice 2041.pdf"},
    };
    return files;
}

// Keeps list order and drops the rendered source names.
std::vector<std::string> pathsOf(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.second);
    return paths;
}

}  // namespace

std::vector<std::string> storageDeletedFiles()
{
    return pathsOf(deletedFiles());
}

std::vector<std::string> storageLiveFiles()
{
    return pathsOf(liveFiles());
}

bool makeStorageImage(const std::string& imagePath, const std::string& workDir, std::string* error)
{
    const std::string source = joinPath(workDir, "userdata");
    // A tree left by an earlier run would otherwise end up in the image.
    removeTree(source);
    auto copyIn = [&](const std::pair<std::string, std::string>& file) {
        // The parent folder is everything before the last '/': "/media/0/Music/Morning Walk.mp3"
        // gives source + "/media/0/Music".
        std::string to = source + file.second;
        return makeDirs(to.substr(0, to.rfind('/')), 0771, error) &&
               copyFile(renderedFile(workDir, file.first), to, 0660, error);
    };
    for (const auto& file : liveFiles())
        if (!copyIn(file))
            return false;
    // The deleted files are copied in too, so mke2fs writes their bytes into blocks before debugfs
    // frees them.
    for (const auto& file : deletedFiles())
        if (!copyIn(file))
            return false;
    if (!makeDirs(source + "/data/local/tmp", 0771, error) || !makeDirs(source + "/system", 0755, error))
        return false;

    // mke2fs -F forces the build; removing the old image first means no earlier contents remain.
    std::remove(imagePath.c_str());
    // 4 KiB blocks as on a phone's userdata partition; small enough that
    // a scan of the whole image takes moments.
    if (!runProgram({"mke2fs", "-q", "-F", "-t", "ext4", "-b", "4096", "-L", "userdata", "-d", source, imagePath, "32M"},
                    nullptr, error))
        return false;
    std::string script;
    // One rm per line, with the path quoted because names such as "Evening Rain.mp3" contain
    // spaces.
    for (const auto& file : deletedFiles())
        script += "rm \"" + file.second + "\"\n";
    const std::string scriptPath = joinPath(workDir, "debugfs-delete.txt");
    if (!writeFile(scriptPath, script, 0644, error))
        return false;
    std::string output;
    if (!runProgram({"debugfs", "-w", "-f", scriptPath, imagePath}, &output, error))
        return false;
    // debugfs exits 0 even when a command fails; it names the failure.
    if (output.find("File not found") != std::string::npos || output.find("rm:") != std::string::npos) {
        *error = "debugfs could not delete the storage image's files: " + output;
        return false;
    }
    // The staging tree is removed only on success.
    removeTree(source);
    return true;
}

}  // namespace phonesim::demo

#ifndef TESTDISK_TESTS_MEDIASAMPLES_H
#define TESTDISK_TESTS_MEDIASAMPLES_H

// Sample files made by real encoders (the ffmpeg command-line tool), a
// hand-written PDF and a zip-built DOCX, and ext4 images holding them.

#include "androiddb/Files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testdisk_tests {

using Bytes = std::vector<uint8_t>;

struct Sample {
    std::string name;  // file name with its extension, e.g. "photo.jpg"
    std::string extension;
    Bytes bytes;
};

// A fresh temporary folder (removed with its content by the destructor).
class TempDir : public androiddb::TempFolder {
public:
    TempDir() : androiddb::TempFolder("testdisk-test") {}
};

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);
// Runs a shell command quietly; true on exit status 0.
bool run(const std::string& command);

// Makes one sample of each kind in `dir`; `variant` changes the content so
// two calls give different files. Kinds: jpg png bmp gif mp4 mov 3gp mpg
// mp3 ogg flac pdf docx, and docx-streamed (entries with data descriptors).
Sample makeSample(const std::string& dir, const std::string& kind, int variant = 0);
std::vector<std::string> allSampleKinds();

// Builds an ext4 (or ext2) image of `sizeMiB` from `sourceDir` with extra
// mke2fs options, then deletes `deletePaths` (image paths like "/del/a.jpg")
// with debugfs. Returns false when a tool failed.
bool makeImage(const std::string& image, const std::string& sourceDir, int sizeMiB,
               const std::string& mkfsOptions, const std::vector<std::string>& deletePaths);

}  // namespace testdisk_tests

#endif

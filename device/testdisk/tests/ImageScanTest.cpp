// The TestDisk program in standalone mode on ext4 and FAT32 images holding
// deleted files made by real encoders, and live files that must stay
// where they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "MediaSamples.h"

using namespace testdisk_tests;

namespace {

// Without PS_STAGE_DIR, the program is looked up under a stage folder relative to the working
// directory.
std::string testDiskProgram() {
    const char* stage = std::getenv("PS_STAGE_DIR");
    return std::string(stage ? stage : "stage") + "/Resources/TestDisk";
}

struct ScanOutput {
    int status = -1;
    std::vector<std::string> lines;
};

// Paths are wrapped in single quotes for the shell and stderr is discarded, so lines hold only
// what the program prints. status stays -1 when popen fails; otherwise it is pclose's wait status,
// which is 0 only for an exit with code 0.
ScanOutput runStandalone(const std::string& image, const std::string& restoreDir) {
    ScanOutput out;
    std::string cmd = "'" + testDiskProgram() + "' --image '" + image + "' --restore-dir '" + restoreDir + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        out.lines.push_back(s);
    }
    out.status = pclose(p);
    return out;
}

// Deleted and live files, made once.
class Corpus : public ::testing::Environment {
public:
    // Every sample kind is written once as a deleted file and five kinds as live files. A
    // truncated photo and a corrupt video are added too; both are deleted but need not be
    // restored.
    void SetUp() override {
        source = dir.path() + "/src";
        run("mkdir -p '" + source + "/DCIM' '" + source + "/Music' '" + source + "/Docs'");
        for (const std::string& kind : allSampleKinds()) {
            Sample s = makeSample(dir.path(), kind, 1);
            s.name = "deleted-" + s.name;
            add(s, true);
        }
        for (const char* kind : {"jpg", "mp3", "mp4", "pdf", "png"}) {
            Sample s = makeSample(dir.path(), kind, 2);
            s.name = "live-" + s.name;
            add(s, false);
        }
        // A photo cut in half and a video whose atom sizes are broken.
        Sample cut = makeSample(dir.path(), "jpg", 3);
        cut.bytes.resize(cut.bytes.size() / 2);
        cut.name = "truncated.jpg";
        add(cut, true, false);
        Sample broken = makeSample(dir.path(), "mp4", 3);
        // Bytes 2 and 3 are read as a big-endian value, the low half of the first atom's size,
        // which is where the second atom starts: 0x00 and 0x20 give 32. That atom's top size byte
        // then becomes 0x7F, so it claims far more than the file holds, and the first letter of
        // its type is overwritten.
        size_t second = size_t{broken.bytes[3]} | size_t{broken.bytes[2]} << 8;
        broken.bytes[second] = 0x7F;
        broken.bytes[second + 4] = 'm';
        broken.name = "corrupt.mp4";
        add(broken, true, false);
    }

    // The folder follows the extension: mp3, ogg and flac go to Music, pdf and docx to Docs, and
    // the rest to DCIM. Deleted files are listed by their path inside the image, such as
    // /Music/deleted-x.mp3. Only deleted files that must come back join mustCome, and live ones
    // join mustStay.
    void add(const Sample& s, bool deleted, bool mustRestore = true) {
        std::string folder = s.extension == "mp3" || s.extension == "ogg" || s.extension == "flac" ? "Music"
                             : s.extension == "pdf" || s.extension == "docx"                        ? "Docs"
                                                                                                    : "DCIM";
        writeFile(source + "/" + folder + "/" + s.name, s.bytes);
        if (deleted) deletePaths.push_back("/" + folder + "/" + s.name);
        if (deleted && mustRestore) mustCome.push_back(s);
        if (!deleted) mustStay.push_back(s);
    }

    TempDir dir;
    std::string source;
    std::vector<std::string> deletePaths;
    std::vector<Sample> mustCome;
    std::vector<Sample> mustStay;
};
Corpus* gCorpus = static_cast<Corpus*>(::testing::AddGlobalTestEnvironment(new Corpus));

struct Layout {
    const char* name;
    bool fat32;
    const char* mkfsOptions;  // extra mke2fs options for ext4
};

// A FAT32 image of `sizeMiB` with the files of `sourceDir`, some deleted.
bool makeFat32Image(const std::string& image, const std::string& sourceDir, int sizeMiB,
                    const std::vector<std::string>& deletePaths) {
    const std::string mtools = "MTOOLS_SKIP_CHECK=1 ";
    // mkfs.fat -C creates the image file with a size given in 1 KiB blocks, so 48 MiB is passed as
    // 49152.
    if (!run("mkfs.fat -F 32 -C '" + image + "' " + std::to_string(sizeMiB * 1024))) return false;
    // The source tree is copied recursively into the FAT root, then each listed path is deleted
    // with mdel. Any failing step fails the whole build.
    if (!run(mtools + "mcopy -s -i '" + image + "' '" + sourceDir + "'/* ::/")) return false;
    for (const std::string& p : deletePaths) {
        if (!run(mtools + "mdel -i '" + image + "' '::" + p + "'")) return false;
    }
    return true;
}

class ImageScanTest : public ::testing::TestWithParam<Layout> {};

TEST_P(ImageScanTest, RestoresEveryDeletedFileExactlyAndNoLiveOne) {
    TempDir work;
    std::string image = work.path() + "/userdata.img";
    if (GetParam().fat32) {
        ASSERT_TRUE(makeFat32Image(image, gCorpus->source, 48, gCorpus->deletePaths));
    } else {
        ASSERT_TRUE(makeImage(image, gCorpus->source, 48, GetParam().mkfsOptions, gCorpus->deletePaths));
    }
    std::string restoreDir = work.path() + "/restored";
    ScanOutput out = runStandalone(image, restoreDir);
    ASSERT_EQ(out.status, 0);
    ASSERT_FALSE(out.lines.empty());
    // Paths one per line, the count last.
    size_t count = out.lines.size() - 1;
    EXPECT_EQ(out.lines.back(), std::to_string(count));

    std::map<Bytes, std::string> restored;  // content -> path
    for (size_t i = 0; i < count; ++i) {
        const std::string& path = out.lines[i];
        // Each path must lie directly in the restore folder: it starts with the folder and has no
        // further slash.
        ASSERT_EQ(path.rfind(restoreDir + "/", 0), 0u) << path;
        ASSERT_EQ(path.find('/', restoreDir.size() + 1), std::string::npos) << path;
        // Keyed by content, so the checks below look files up by their bytes regardless of name.
        restored[readFile(path)] = path;
    }
    for (const Sample& s : gCorpus->mustCome) {
        auto it = restored.find(s.bytes);
        ASSERT_NE(it, restored.end()) << s.name << " was not restored byte-identical";
        const std::string& path = it->second;
        // The restored file's extension is whatever follows its last dot, and it must match the
        // sample's kind.
        EXPECT_EQ(path.substr(path.rfind('.') + 1), s.extension) << path;
    }
    for (const Sample& s : gCorpus->mustStay) {
        // No restored file may carry a live file's bytes.
        EXPECT_EQ(restored.count(s.bytes), 0u) << s.name << " still exists but was restored";
    }
}

// Each layout becomes its own test, named after its name field, such as ext4_1k_blocks.
INSTANTIATE_TEST_SUITE_P(
    FileSystems, ImageScanTest,
    ::testing::Values(Layout{"ext4", false, ""}, Layout{"ext4_1k_blocks", false, "-b 1024"},
                      Layout{"ext4_32bit_descriptors", false, "-O ^64bit"},
                      Layout{"ext4_meta_bg", false, "-O meta_bg,^resize_inode"},
                      Layout{"ext4_without_flex_bg", false, "-O ^flex_bg"}, Layout{"fat32", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RawDeviceScan, FindsFilesAtSectorBoundariesWithoutFileSystem) {
    TempDir work;
    Bytes device(8u << 20, 0);
    std::vector<Sample> placed;
    // Files start on sector boundaries with at least two free sectors between them. The first sits
    // at 512 × 3 = 1536; a 10000-byte file then moves the offset by (19 + 3) × 512 = 11264 to
    // 12800, leaving 1264 zero bytes.
    size_t offset = 512 * 3;
    for (const char* kind : {"jpg", "mp3", "pdf"}) {
        Sample s = makeSample(work.path(), kind, 4);
        std::copy(s.bytes.begin(), s.bytes.end(), device.begin() + static_cast<long>(offset));
        offset += (s.bytes.size() / 512 + 3) * 512;
        placed.push_back(s);
    }
    writeFile(work.path() + "/raw.img", device);
    ScanOutput out = runStandalone(work.path() + "/raw.img", work.path() + "/out");
    ASSERT_EQ(out.status, 0);
    // Exactly one path per placed file plus the count, and the paths come back in the order the
    // files lie on the device.
    ASSERT_EQ(out.lines.size(), placed.size() + 1);
    for (size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(readFile(out.lines[i]), placed[i].bytes);
}

TEST(StandaloneErrors, MissingImageOrUnusableFolderFailsWithCountZero) {
    TempDir work;
    // The image is 1 MiB of zeros. file is a plain file, so file/out cannot be made as a folder,
    // which is the second case.
    writeFile(work.path() + "/image.img", Bytes(1 << 20, 0));
    writeFile(work.path() + "/file", Bytes{1});
    const std::pair<std::string, std::string> cases[] = {
        {work.path() + "/absent.img", work.path() + "/out"},
        {work.path() + "/image.img", work.path() + "/file/out"},  // a file where a folder should be
    };
    for (const auto& [image, folder] : cases) {
        ScanOutput out = runStandalone(image, folder);
        EXPECT_NE(out.status, 0) << image << " " << folder;
        // Even a failed run prints the count, and it must be 0.
        ASSERT_FALSE(out.lines.empty());
        EXPECT_EQ(out.lines.back(), "0");
    }
}

}  // namespace

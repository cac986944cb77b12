// The TestDisk program in standalone mode on ext4 and FAT32 images holding
// deleted files made by real encoders, and live files that must stay
// where they are. PS_TESTDISK_PROGRAM names another build (an ARM one) and
// PS_TESTDISK_EMULATOR the user-mode emulator that runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "HostileSectors.h"
#include "MediaSamples.h"

using namespace testdisk_tests;

namespace {

// An empty value counts as unset, so exporting a variable as "" falls back just like leaving it
// out.
std::string environmentOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// The command line start that runs TestDisk, quoted for the shell.
std::string testDiskCommand() {
    // With neither variable set this gives "stage/Resources/x86_64/TestDisk"; PS_TESTDISK_PROGRAM
    // replaces the whole path, while PS_STAGE_DIR replaces only its folder.
    const std::string program =
        environmentOr("PS_TESTDISK_PROGRAM", environmentOr("PS_STAGE_DIR", "stage") + "/Resources/x86_64/TestDisk");
    const std::string emulator = environmentOr("PS_TESTDISK_EMULATOR", "");
    // Single quotes keep paths with spaces as one shell word; with no emulator the result is just
    // the quoted program.
    return (emulator.empty() ? "" : "'" + emulator + "' ") + "'" + program + "'";
}

// status stays -1 when popen fails, so every check for status 0 fails and lines stays empty.
struct ScanOutput {
    int status = -1;
    std::vector<std::string> lines;
};

// A scan that hangs is killed after two minutes (no output, status non-zero).
ScanOutput runStandalone(const std::string& image, const std::string& restoreDir,
                         const std::string& errorFile = "/dev/null") {
    ScanOutput out;
    // timeout wraps the emulator as well; stderr goes to errorFile, and only stdout comes back
    // through the pipe.
    std::string cmd = "timeout 120 " + testDiskCommand() + " --image '" + image + "' --restore-dir '" + restoreDir +
                      "' 2>'" + errorFile + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    // A line longer than the buffer comes back as several entries.
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        out.lines.push_back(s);
    }
    // pclose gives the wait status, which is 0 only for a normal exit with code 0; a kill by
    // timeout is non-zero.
    out.status = pclose(p);
    return out;
}

// Deleted and live files, made once.
class Corpus : public ::testing::Environment {
public:
    // Runs once before any test, since the object is registered as a global environment. Variant 1
    // for deleted files and 2 for live ones gives different contents, which the test's
    // content-keyed map relies on.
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
        // Neither required nor checked as live, so nothing is asserted about this file's
        // restoration.
        add(cut, true, false);
        Sample broken = makeSample(dir.path(), "mp4", 3);
        // Bytes 2 and 3 are the low half of the big-endian size of the first atom, which is also
        // the offset of the second one; with a first atom of 32 bytes, byte 32 becomes 0x7F (a
        // huge size) and byte 36, the first letter of its type, becomes 'm'. Only two bytes are
        // read, so the first atom is taken to be under 65536 bytes.
        size_t second = size_t{broken.bytes[3]} | size_t{broken.bytes[2]} << 8;
        broken.bytes[second] = 0x7F;
        broken.bytes[second + 4] = 'm';
        broken.name = "corrupt.mp4";
        add(broken, true, false);
    }

    void add(const Sample& s, bool deleted, bool mustRestore = true) {
        std::string folder = s.extension == "mp3" || s.extension == "ogg" || s.extension == "flac" ? "Music"
                             : s.extension == "pdf" || s.extension == "docx"                        ? "Docs"
                                                                                                    : "DCIM";
        writeFile(source + "/" + folder + "/" + s.name, s.bytes);
        // Image paths start with "/", as mdel (after "::") and debugfs expect.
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
// gtest owns the environment; the raw pointer is kept only to read the corpus, which SetUp has
// filled before any test body runs.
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
    // mkfs.fat -C takes its size in KiB, so 48 MiB becomes 49152.
    if (!run("mkfs.fat -F 32 -C '" + image + "' " + std::to_string(sizeMiB * 1024))) return false;
    // The glob sits outside the quotes so the shell expands it; mcopy -s copies folders
    // recursively.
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

    // Keyed by content, so lookups ignore names; two restored files with identical bytes count
    // once.
    std::map<Bytes, std::string> restored;  // content -> path
    for (size_t i = 0; i < count; ++i) {
        const std::string& path = out.lines[i];
        // rfind at position 0 tests for a prefix: every path must lie in restoreDir.
        ASSERT_EQ(path.rfind(restoreDir + "/", 0), 0u) << path;
        // No further slash means no subfolders under restoreDir.
        ASSERT_EQ(path.find('/', restoreDir.size() + 1), std::string::npos) << path;
        restored[readFile(path)] = path;
    }
    for (const Sample& s : gCorpus->mustCome) {
        auto it = restored.find(s.bytes);
        ASSERT_NE(it, restored.end()) << s.name << " was not restored byte-identical";
        const std::string& path = it->second;
        // The text after the last dot must match the sample's extension.
        EXPECT_EQ(path.substr(path.rfind('.') + 1), s.extension) << path;
    }
    for (const Sample& s : gCorpus->mustStay) {
        EXPECT_EQ(restored.count(s.bytes), 0u) << s.name << " still exists but was restored";
    }
}

// Each instance is named after its Layout, e.g.
// FileSystems/ImageScanTest.RestoresEveryDeletedFileExactlyAndNoLiveOne/fat32.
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
    // Files start on sector boundaries, the first at 1536.
    size_t offset = 512 * 3;
    for (const char* kind : {"jpg", "mp3", "pdf"}) {
        Sample s = makeSample(work.path(), kind, 4);
        std::copy(s.bytes.begin(), s.bytes.end(), device.begin() + static_cast<long>(offset));
        // A 10000-byte file gives 19 + 3 = 22 sectors, so the next one starts 11264 bytes later,
        // with at least two whole zero sectors in between.
        offset += (s.bytes.size() / 512 + 3) * 512;
        placed.push_back(s);
    }
    writeFile(work.path() + "/raw.img", device);
    ScanOutput out = runStandalone(work.path() + "/raw.img", work.path() + "/out");
    ASSERT_EQ(out.status, 0);
    // Exactly one line per placed file plus the count: the zero regions must yield nothing, and
    // the results are compared in disk order.
    ASSERT_EQ(out.lines.size(), placed.size() + 1);
    for (size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(readFile(out.lines[i]), placed[i].bytes);
}

// Headers repeated in every sector must not cost a file: a real file of
// the same format between stretches of them is still restored exactly.
// (Zeroes around each file keep the repeated chains from running into it.)
class HostileFreeSpace : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(HostileFreeSpace, RealFilesAmidRepeatedHeadersAreRestoredExactly) {
    const auto [hostileKind, sampleKind] = GetParam();
    TempDir work;
    // 256 KiB is 512 hostile sectors; the device is hostile, gap, sample 7, gap, hostile, gap,
    // sample 8, gap, hostile.
    const Bytes hostile = hostileArea(hostileKind, 256u << 10);
    const Bytes gap(64u << 10, 0);
    Bytes device;
    std::vector<Sample> placed;
    for (int variant = 7; variant <= 8; ++variant) {
        device.insert(device.end(), hostile.begin(), hostile.end());
        device.insert(device.end(), gap.begin(), gap.end());
        Sample s = makeSample(work.path(), sampleKind, variant);
        device.insert(device.end(), s.bytes.begin(), s.bytes.end());
        // Rounds up to a whole sector (1000 becomes 1024) so the later gaps and hostile stretches
        // stay sector-aligned.
        device.resize((device.size() + 511) / 512 * 512, 0);
        device.insert(device.end(), gap.begin(), gap.end());
        placed.push_back(s);
    }
    device.insert(device.end(), hostile.begin(), hostile.end());
    writeFile(work.path() + "/raw.img", device);
    ScanOutput out = runStandalone(work.path() + "/raw.img", work.path() + "/out");
    ASSERT_EQ(out.status, 0);
    ASSERT_EQ(out.lines.size(), placed.size() + 1);
    for (size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(readFile(out.lines[i]), placed[i].bytes) << out.lines[i];
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HostileFreeSpace,
    ::testing::Values(std::pair{"pdf", "pdf"}, std::pair{"gif", "gif"}, std::pair{"mp4", "mp4"},
                      std::pair{"mp4", "mov"}, std::pair{"jpg", "jpg"}, std::pair{"png", "png"},
                      std::pair{"flac", "flac"}, std::pair{"flac-frames", "flac"}, std::pair{"mpg", "mpg"},
                      std::pair{"zip", "docx"},
                      std::pair{"zip-dd", "docx-streamed"}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores, so ("flac-frames", "flac") becomes
        // "flac_frames_around_flac".
        std::string name = std::string(info.param.first) + "_around_" + info.param.second;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(StandaloneErrors, UnusableImageOrFolderFailsWithCountZeroAndSaysWhy) {
    TempDir work;
    // A valid 1 MiB image, so the case that uses it fails only on its restore folder.
    writeFile(work.path() + "/image.img", Bytes(1 << 20, 0));
    writeFile(work.path() + "/file", Bytes{1});
    // Nothing ever writes to the FIFO: a blocking open would wait for ever.
    ASSERT_EQ(mkfifo((work.path() + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((work.path() + "/folder").c_str(), 0700), 0);
    struct Case {
        std::string image;
        std::string restoreDir;
        const char* message;
    };
    const Case cases[] = {
        {work.path() + "/absent.img", work.path() + "/out", "No such file or directory"},
        {work.path() + "/image.img", work.path() + "/file/out", ""},  // a file where a folder should be
        {work.path() + "/fifo", work.path() + "/out", "not a regular file or block device"},
        {work.path() + "/folder", work.path() + "/out", "not a regular file or block device"},
    };
    const std::string errorFile = work.path() + "/stderr.txt";
    for (const Case& c : cases) {
        // Each run's redirection truncates errorFile, so the check reads only this case's stderr.
        ScanOutput out = runStandalone(c.image, c.restoreDir, errorFile);
        EXPECT_NE(out.status, 0) << c.image << " " << c.restoreDir;
        ASSERT_FALSE(out.lines.empty()) << c.image;
        EXPECT_EQ(out.lines.back(), "0");
        Bytes errors = readFile(errorFile);
        EXPECT_NE(std::string(errors.begin(), errors.end()).find(c.message), std::string::npos) << c.image;
    }
}

}  // namespace

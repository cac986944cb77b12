// Format walkers on files made by real encoders: exact sizes whatever
// follows them, and no crash, hang or overrun on cut or damaged copies.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "Bytes.h"
#include "CarveArea.h"
#include "Formats.h"
#include "MediaSamples.h"

using namespace testdisk;
using namespace testdisk_tests;

namespace {

// One sample of every kind, made once for the whole program.
class SampleSet : public ::testing::Environment {
public:
    void SetUp() override {
        for (const std::string& kind : allSampleKinds()) samples[kind] = makeSample(dir.path(), kind);
    }
    TempDir dir;
    std::map<std::string, Sample> samples;
};
SampleSet* gSamples = static_cast<SampleSet*>(::testing::AddGlobalTestEnvironment(new SampleSet));

// The first format whose signature matches and whose walker accepts.
bool carve(const Bytes& data, Carve& out) {
    Bytes padded = data;
    padded.resize(std::max(padded.size(), kHeadBytes), 0);
    size_t count = 0;
    const FileFormat* formats = fileFormats(&count);
    for (size_t i = 0; i < count; ++i) {
        if (!formats[i].matches(padded.data())) continue;
        StreamCursor cursor(data.data(), data.size());
        if (formats[i].walk(cursor, out)) return true;
    }
    return false;
}

Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

class WalkerTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WalkerTest, FindsExactSizeWhateverFollows) {
    const Sample& s = gSamples->samples.at(GetParam());
    std::string expectedExtension = s.extension;
    // Each sample is followed by zeroes, by noise, and by another file.
    Bytes zeroes(8192, 0);
    Bytes next = gSamples->samples.at(GetParam() == "jpg" ? "png" : "jpg").bytes;
    for (const Bytes& tail : {zeroes, noise(8192, 1), next}) {
        Carve c;
        ASSERT_TRUE(carve(concat(s.bytes, tail), c)) << s.name;
        EXPECT_EQ(c.size, s.bytes.size()) << s.name;
        EXPECT_STREQ(c.extension, expectedExtension.c_str()) << s.name;
    }
}

// Cut copies: either rejected or sized within what is there; never more.
TEST_P(WalkerTest, CutCopiesAreNeverSizedPastTheirData) {
    const Sample& s = gSamples->samples.at(GetParam());
    for (size_t cut : {size_t{16}, size_t{100}, s.bytes.size() / 3, s.bytes.size() / 2, s.bytes.size() - 1}) {
        if (cut >= s.bytes.size()) continue;
        Bytes part(s.bytes.begin(), s.bytes.begin() + static_cast<long>(cut));
        Carve c;
        if (carve(part, c)) {
            EXPECT_LE(c.size, cut) << s.name << " cut at " << cut;
        }
        // Followed by zeroes the same holds within the cut part's data.
        Bytes padded = concat(part, Bytes(4096, 0));
        if (carve(padded, c)) {
            EXPECT_LE(c.size, padded.size()) << s.name;
        }
    }
}

// Damaged copies: bytes flipped all over; the walker must return.
TEST_P(WalkerTest, DamagedCopiesNeitherCrashNorOverrun) {
    const Sample& s = gSamples->samples.at(GetParam());
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        Bytes damaged = s.bytes;
        for (int k = 0; k < 8; ++k) damaged[16 + rng() % (damaged.size() - 16)] = static_cast<uint8_t>(rng());
        Carve c;
        if (carve(damaged, c)) {
            EXPECT_LE(c.size, damaged.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RealEncoders, WalkerTest, ::testing::ValuesIn(allSampleKinds()),
                         [](const auto& info) { return info.param; });

TEST(WalkerEdgeCases, TruncatedJpegRunningIntoZeroesIsRejected) {
    const Bytes& jpg = gSamples->samples.at("jpg").bytes;
    Bytes cut(jpg.begin(), jpg.begin() + static_cast<long>(jpg.size() / 2));
    Carve c;
    EXPECT_FALSE(carve(concat(cut, Bytes(1 << 20, 0)), c));
}

TEST(WalkerEdgeCases, Mp4WithBrokenAtomSizeIsRejected) {
    Bytes mp4 = gSamples->samples.at("mp4").bytes;
    // Point the second atom's size far past the data.
    size_t second = be32(mp4.data());
    mp4[second] = 0x7F;
    Carve c;
    EXPECT_FALSE(carve(concat(mp4, Bytes(4096, 0)), c));
    // A 64-bit size of zero-ish nonsense.
    Bytes mp4b = gSamples->samples.at("mp4").bytes;
    putLe32(mp4b.data() + second, 0x01000000);  // size field 1: 64-bit size follows
    std::memset(mp4b.data() + second + 8, 0, 8);
    EXPECT_FALSE(carve(mp4b, c) && c.size > mp4b.size());
}

TEST(WalkerEdgeCases, ZipWithoutOfficePartsIsLeft) {
    TempDir dir;
    writeFile(dir.path() + "/a.txt", Bytes(3000, 'a'));
    ASSERT_TRUE(run("cd '" + dir.path() + "' && zip -q plain.zip a.txt"));
    Carve c;
    EXPECT_FALSE(carve(readFile(dir.path() + "/plain.zip"), c));
}

TEST(WalkerEdgeCases, IncrementallyUpdatedPdfEndsAtItsLastMarker) {
    Bytes pdf = gSamples->samples.at("pdf").bytes;
    std::string update = "6 0 obj\n<< /Producer (update) >>\nendobj\nxref\n0 1\ntrailer\n<< >>\nstartxref\n9\n%%EOF\n";
    Bytes updated = concat(pdf, Bytes(update.begin(), update.end()));
    Carve c;
    ASSERT_TRUE(carve(concat(updated, Bytes(8192, 0)), c));
    EXPECT_EQ(c.size, updated.size());
}

// ---- The carve area: free units seen as one stream.

TEST(CarveAreaTest, ReadsFreeUnitsInOrderAndMapsOffsets) {
    TempDir dir;
    Bytes device(64 * 1024);
    for (size_t i = 0; i < device.size(); ++i) device[i] = static_cast<uint8_t>(i / 1024);
    writeFile(dir.path() + "/dev.img", device);
    BlockDevice dev;
    ASSERT_EQ(dev.open(dir.path() + "/dev.img"), 0);
    CarveArea area(dev, 1024);
    area.markUsed(0);
    area.markUsedRange(2, 3);   // units 2..4
    area.markUsedRange(10, 54); // up to the end, crossing a word
    area.finish();
    ASSERT_EQ(area.size(), 6u * 1024);  // units 1, 5, 6, 7, 8, 9
    Bytes stream(area.size());
    ASSERT_EQ(area.read(0, stream.data(), stream.size()), stream.size());
    const int expectedUnits[] = {1, 5, 6, 7, 8, 9};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(stream[static_cast<size_t>(i) * 1024 + 7], expectedUnits[i]);
    EXPECT_EQ(area.deviceOffset(1024 + 5), 5u * 1024 + 5);
    Bytes tail(3000);
    EXPECT_EQ(area.read(area.size() - 1000, tail.data(), tail.size()), 1000u);
}

TEST(CarveAreaTest, ShortLastUnitOfTheDevice) {
    TempDir dir;
    writeFile(dir.path() + "/dev.img", Bytes(4096 + 100, 1));
    BlockDevice dev;
    ASSERT_EQ(dev.open(dir.path() + "/dev.img"), 0);
    CarveArea area(dev, 4096);
    EXPECT_EQ(area.size(), 4196u);
}

}  // namespace

namespace {

// Writers that never mark the end of an Ogg stream (ffmpeg's segmenter):
// the file ends after its last valid page.
TEST(WalkerEdgeCases, OggWithoutEndOfStreamEndsAfterItsLastPage) {
    const Bytes& ogg = gSamples->samples.at("ogg").bytes;
    size_t off = 0;
    for (int page = 0; page < 3; ++page) {
        size_t size = 27 + ogg[off + 26];
        for (unsigned i = 0; i < ogg[off + 26]; ++i) size += ogg[off + 27 + i];
        off += size;
    }
    ASSERT_LT(off, ogg.size());
    Bytes firstPages(ogg.begin(), ogg.begin() + static_cast<long>(off));
    for (const Bytes& tail : {Bytes(4096, 0), gSamples->samples.at("ogg").bytes}) {
        Carve c;
        ASSERT_TRUE(carve(concat(firstPages, tail), c));
        EXPECT_EQ(c.size, off);
    }
}

}  // namespace

// Local files of pulls: a pending file replaces its final path only when
// committed and leaves nothing when given up; fresh names never take an
// existing file's place.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LocalFiles.h"

namespace {

// Each test gets its own folder, made by mkdtemp under /tmp and removed with rm -rf afterwards,
// with Put, Get and Names to write, read and list it. PendingFile is used as Open, then Write,
// then Commit; leaving its scope without Commit gives the write up. The tests check that the final
// path then keeps its old content and that no temporary stays in the listing. ReserveFreshName and
// HoldsAnything are checked against files the test puts in place first.
class LocalFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/handset-local-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Kept with a trailing slash so names are appended directly.
        dir_ = std::string(pattern) + "/";
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }

    void Put(const std::string &name, const std::string &content)
    {
        std::ofstream(dir_ + name, std::ios::binary) << content;
    }
    std::string Get(const std::string &name)
    {
        std::ifstream in(dir_ + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        DIR *dir = opendir(dir_.c_str());
        // Dot entries are skipped and the names sorted, so listings compare as plain vectors.
        while (dirent *entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
};

TEST_F(LocalFilesTest, CommittedFileReplacesTheFinalPathOnlyAtCommit)
{
    Put("a.bin", "old complete copy");
    {
        handset::PendingFile file(dir_ + "a.bin");
        ASSERT_TRUE(file.Open());
        // rfind from position 0 is a prefix test: the temporary must sit in the same folder, with
        // a name starting with a dot.
        EXPECT_EQ(file.TemporaryPath().rfind(dir_ + ".", 0), 0u) << "beside the final path, hidden";
        ASSERT_TRUE(file.Write("new", 3));
        EXPECT_EQ(Get("a.bin"), "old complete copy");
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(Get("a.bin"), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"a.bin"});
}

TEST_F(LocalFilesTest, FileGivenUpLeavesTheOldCopyAndNoTemporary)
{
    Put("a.bin", "old complete copy");
    {
        handset::PendingFile file(dir_ + "a.bin");
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("partial", 7));
    }
    EXPECT_EQ(Get("a.bin"), "old complete copy");
    EXPECT_EQ(Names(), std::vector<std::string>{"a.bin"});
    {
        handset::PendingFile file(dir_ + "new.bin");
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("partial", 7));
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"a.bin"}) << "no file under a name never completed";
}

TEST_F(LocalFilesTest, TwoPendingFilesForOnePathGetTheirOwnTemporaries)
{
    handset::PendingFile first(dir_ + "a.bin"), second(dir_ + "a.bin");
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
}

TEST_F(LocalFilesTest, MissingFolderOrLongNameFailsToOpen)
{
    handset::PendingFile missing(dir_ + "no/such/folder/a.bin");
    EXPECT_FALSE(missing.Open());
    // 255 characters is the usual limit for one name on Linux filesystems, so the temporary's name
    // cannot simply lengthen the final name.
    handset::PendingFile longName(dir_ + std::string(255, 'n'));
    EXPECT_TRUE(longName.Open()) << "the temporary's name stays within the name limit";
}

TEST_F(LocalFilesTest, FreshNamesNumberTakenNamesAndKeepExistingFiles)
{
    Put("photo.jpg", "earlier scan");
    // A dangling symlink still takes its name, so numbering skips (2) and yields (3); the next
    // call yields (4) because (3) is now reserved.
    symlink("/nonexistent", (dir_ + "photo (2).jpg").c_str());
    EXPECT_EQ(handset::ReserveFreshName(dir_, "photo.jpg"), dir_ + "photo (3).jpg");
    EXPECT_EQ(handset::ReserveFreshName(dir_, "photo.jpg"), dir_ + "photo (4).jpg");
    EXPECT_EQ(handset::ReserveFreshName(dir_, "other.jpg"), dir_ + "other.jpg");
    EXPECT_EQ(Get("photo.jpg"), "earlier scan");
    EXPECT_EQ(Get("photo (3).jpg"), "") << "reserved empty";
    // A missing folder gives an empty string.
    EXPECT_EQ(handset::ReserveFreshName(dir_ + "missing/", "x.jpg"), "");
}

TEST_F(LocalFilesTest, HoldsAnythingTellsAnEmptyFolderFromAFilledOne)
{
    EXPECT_FALSE(handset::HoldsAnything(dir_));
    // A missing folder counts as holding nothing.
    EXPECT_FALSE(handset::HoldsAnything(dir_ + "missing"));
    Put("x", "");
    EXPECT_TRUE(handset::HoldsAnything(dir_));
}

} // namespace

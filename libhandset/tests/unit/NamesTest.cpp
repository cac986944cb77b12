// File kinds, local names of phone paths, numbered names, the scanner's
// folder rule, shipped resource paths and the root-shell scripts.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "DevicePaths.h"
#include "PathRules.h"
#include "handset/AnRecover.h"

namespace {

// One expected result: a file name and the kind AnFindTypeOfName should give it, with 0 meaning no
// kind.
struct KindCase {
    const char *name;
    int type;
};

// Only the text after the last dot decides, and case matters: "f1.JPG" and "s.FLAC" fall to
// document like any other extension, including the empty one of "trail.", while a name with no
// dot, empty or null gets 0 and ".jpg" is an image.
TEST(FindTypeTest, ExtensionDecidesTheKindCaseIncluded)
{
    const KindCase cases[] = {
        {"f1.jpg", FIND_TYPE_IMAGE},  {"f1.png", FIND_TYPE_IMAGE},   {"a.b.bmp", FIND_TYPE_IMAGE},
        {"s.mp3", FIND_TYPE_AUDIO},   {"s.ogg", FIND_TYPE_AUDIO},    {"s.flac", FIND_TYPE_AUDIO},
        {"v.mov", FIND_TYPE_VIDEO},   {"v.mp4", FIND_TYPE_VIDEO},    {"v.mpg", FIND_TYPE_VIDEO},
        {"v.3gp", FIND_TYPE_VIDEO},   {"f1.JPG", FIND_TYPE_DOCUMENT}, {"s.FLAC", FIND_TYPE_DOCUMENT},
        {"d.pdf", FIND_TYPE_DOCUMENT}, {"x.jpg.txt", FIND_TYPE_DOCUMENT}, {"trail.", FIND_TYPE_DOCUMENT},
        {".jpg", FIND_TYPE_IMAGE},    {"noext", 0},                   {"", 0},
    };
    for (const KindCase &c : cases)
        EXPECT_EQ(AnFindTypeOfName(c.name), c.type) << c.name;
    EXPECT_EQ(AnFindTypeOfName(nullptr), 0);
}

// The local name is what follows the last slash; a path with no slash, nothing after its last
// slash, "." or ".." gives the empty string, while "..." stays an ordinary name.
TEST(LocalNameTest, NameAfterLastSlashAndUnsafeNamesDropped)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/data/local/tmp/sv_recover.1/f0001.jpg", "f0001.jpg"},
        {"/a/b c.mp4", "b c.mp4"},
        {"/noslash/", ""},
        {"noslash.jpg", ""},
        {"/a/..", ""},
        {"/a/.", ""},
        {"/a/...", "..."},
        {"..", ""},
        {"", ""},
    };
    for (const auto &[path, name] : cases)
        EXPECT_EQ(handset::LocalNameOfPhonePath(path), name) << path;
}

// The number in parentheses goes before the last dot, so "a.tar.gz" becomes "a.tar (3).gz"; with
// no dot, or only a leading one as in ".hidden", it goes at the end. The second check requires the
// kind to stay the same, so "photo (2).jpg" is still an image.
TEST(NumberedNameTest, NumberGoesBeforeTheLastExtension)
{
    const std::tuple<const char *, int, const char *> cases[] = {
        {"photo.jpg", 2, "photo (2).jpg"},
        {"f0000000008.jpg", 12, "f0000000008 (12).jpg"},
        {"a.tar.gz", 3, "a.tar (3).gz"},
        {"README", 2, "README (2)"},
        {".hidden", 2, ".hidden (2)"},
        {"trail.", 2, "trail (2)."},
    };
    for (const auto &[name, number, numbered] : cases) {
        EXPECT_EQ(handset::NumberedName(name, number), numbered) << name;
        EXPECT_EQ(AnFindTypeOfName(handset::NumberedName(name, number).c_str()), AnFindTypeOfName(name))
            << "the kind must not change: " << name;
    }
}

// Inside means the folder followed by "/" and a non-empty rest with no ".", ".." or empty segment;
// a sibling sharing the prefix ("sv_recover.10", folder + "0") or a relative path is outside, and
// "..." counts as a plain name.
TEST(RestoreFolderTest, OnlyPlainNamesInsideTheFolderCount)
{
    const std::string folder = handset::RestoreFolder();
    EXPECT_EQ(folder, "/data/local/tmp/sv_recover.1");
    const std::pair<std::string, bool> cases[] = {
        {folder + "/f0000000008.jpg", true},
        {folder + "/sub/f1.jpg", true},
        {folder + "/...", true},
        {folder, false},
        {folder + "/", false},
        {folder + "/..", false},
        {folder + "/../scan-script.txt", false},
        {folder + "/sub/../../TestDisk", false},
        {folder + "/./f1.jpg", false},
        {folder + "//f1.jpg", false},
        {folder + "/sub/", false},
        {folder + "0/f1.jpg", false},
        {"/data/local/tmp/sv_recover.10/f1.jpg", false},
        {"/sdcard/DCIM/Camera/IMG_1.jpg", false},
        {"data/local/tmp/sv_recover.1/f1.jpg", false},
        {"", false},
    };
    for (const auto &[path, inside] : cases)
        EXPECT_EQ(handset::IsLexicallyInside(path, folder), inside) << path;
}

// Compared byte for byte: three commands, each followed by "\r\r\n".
TEST(ScannerStartScriptTest, RemovesTheOldRestoreFolderAndStartsTheScannerBesideIt)
{
    EXPECT_EQ(handset::ScannerStartScript(),
              "cd /data/local/tmp\r\r\nrm -r sv_recover.1\r\r\n./TestDisk&\r\r\n");
}

// The executable path is cut before its second slash from the end and "/Resources/" plus the name
// is appended: "/x/tests/t" keeps "/x". "prog", with no slash, is kept whole.
TEST(ResourcePathTest, CutAtSecondSlashFromTheEnd)
{
    EXPECT_EQ(handset::ResourcePathFor("/opt/ps/stage/bin/phone-salvage", "service.apk"),
              "/opt/ps/stage/Resources/service.apk");
    EXPECT_EQ(handset::ResourcePathFor("/x/tests/t", "TestDisk"), "/x/Resources/TestDisk");
    EXPECT_EQ(handset::ResourcePathFor("prog", "adb"), "prog/Resources/adb");
}

// Only the three listed ABIs map to a scanner resource; each of the other values tried, including
// ones with slashes or "..", maps to "".
TEST(ResourcePathTest, ScannerOnlyForTheAbisItIsBuiltFor)
{
    const std::pair<const char *, const char *> cases[] = {
        {"arm64-v8a", "arm64-v8a/TestDisk"},
        {"armeabi-v7a", "armeabi-v7a/TestDisk"},
        {"x86_64", "x86_64/TestDisk"},
        {"armeabi", ""},             // ARMv5: the v7 build would not run
        {"x86", ""},                 // 32-bit emulators
        {"", ""},                    // property missing
        {"../../bin/x86_64", ""},    // a phone's answer never becomes a path
        {"x86_64/../../lib", ""},
    };
    for (const auto &[abi, resource] : cases)
        EXPECT_EQ(handset::ScannerResourceFor(abi), resource) << abi;
}

// rfind at position 0 returning 0 is a starts-with test. Lines after the first start with four
// tabs and a space, as both searched fragments show.
TEST(PermissionScriptTest, OneChmodLinePerFolderIndentedAfterTheFirst)
{
    std::string script = handset::PermissionScript();
    EXPECT_EQ(script.rfind("chmod -R 777 /data/data/com.android.providers.telephony/databases\r\n"
                           "\t\t\t\t chmod -R 777 /dbdata/databases/com.android.providers.telephony\r\n",
                           0),
              0u);
    EXPECT_NE(script.find("\t\t\t\t chmod -R 777 /data/data/com.sec.android.provider.logsprovider/"
                          "databases\r\n\t\t\t\t chmod -R 777 /data/user_de/0/"
                          "com.android.providers.telephony/databases\r\n"),
              std::string::npos);
    size_t lines = 0;
    // Stepping 2 past each match counts every "\r\n" once; the script must have ten of them and
    // end with one.
    for (size_t at = 0; (at = script.find("\r\n", at)) != std::string::npos; at += 2)
        lines++;
    EXPECT_EQ(lines, 10u);
    EXPECT_EQ(script.substr(script.size() - 2), "\r\n");
}

} // namespace

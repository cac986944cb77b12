// File kinds, local names of phone paths, shipped resource paths and the
// permission script.
#include <gtest/gtest.h>

#include <string>

#include "DevicePaths.h"
#include "PathRules.h"
#include "handset/AnRecover.h"

namespace {

struct KindCase {
    const char *name;
    int type;
};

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

TEST(ResourcePathTest, CutAtSecondSlashFromTheEnd)
{
    EXPECT_EQ(handset::ResourcePathFor("/opt/ps/stage/bin/phone-salvage", "service.apk"),
              "/opt/ps/stage/Resources/service.apk");
    EXPECT_EQ(handset::ResourcePathFor("/x/tests/t", "TestDisk"), "/x/Resources/TestDisk");
    EXPECT_EQ(handset::ResourcePathFor("prog", "adb"), "prog/Resources/adb");
}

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
    for (size_t at = 0; (at = script.find("\r\n", at)) != std::string::npos; at += 2)
        lines++;
    EXPECT_EQ(lines, 10u);
    EXPECT_EQ(script.substr(script.size() - 2), "\r\n");
}

} // namespace

/*
 * Tests SvConfig reading a plist from the Resources folder under a test root set through
 * SvAppFolders. The plist has a base dictionary plus per-site, per-language dictionaries. A key is
 * taken from the section for the base's site and the current language first, then from the base.
 * Each test writes its own file into a temporary root. Teardown clears the root and calls refresh,
 * so the cached configuration does not reach other tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/SvAppFolders.h"
#include "platform/SvCommon.h"
#include "platform/SvConfig.h"

namespace {

// Url_Help contains a space, which is expected back as %20 once read as a URL. Other Site's
// English section must be ignored, because the base names Test Site.
const char kConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>Base Info</key><dict>
    <key>Site</key><string>Test Site</string>
    <key>Version</key><string>2.3.1</string>
    <key>Site ID</key><integer>42</integer>
    <key>Url_Help</key><string>https://example.org/help page/</string>
    <key>Only Base</key><string>base</string>
  </dict>
  <key>Test Site</key><dict>
    <key>German</key><dict>
      <key>Url_Help</key><string>https://example.org/de/hilfe/</string>
      <key>Version</key><string>2.3.1-de</string>
    </dict>
  </dict>
  <key>Other Site</key><dict>
    <key>English</key><dict><key>Only Base</key><string>wrong site</string></dict>
  </dict>
</dict></plist>
)";

class Config : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates the English and German resource folders under the temporary root before it
        // becomes the application root.
        QDir().mkpath(dir_.path() + "/Resources/en");
        QDir().mkpath(dir_.path() + "/Resources/de");
        SvAppFolders::setRootForTesting(dir_.path());
    }
    void TearDown() override
    {
        // An empty root sends folder lookups back to their normal place, and the refresh rereads
        // from there.
        SvAppFolders::setRootForTesting({});
        SvConfig::refresh();
    }
    void writeConfig(const QByteArray &text)
    {
        QFile file(dir_.path() + "/Resources/Config");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir dir_;
};

TEST_F(Config, LanguageSectionOverridesTheBase)
{
    writeConfig(kConfig);
    ASSERT_TRUE(SvCommon::setLanguage(SvLanguageEnglish));
    EXPECT_TRUE(SvConfig::available());
    EXPECT_EQ(SvConfig::version(), "2.3.1");
    EXPECT_EQ(SvConfig::siteId(), 42);
    EXPECT_EQ(SvConfig::config("Url_Help").toUrl(), QUrl("https://example.org/help%20page/"));
    EXPECT_EQ(SvConfig::config("Only Base").toString(), "base");

    /* The switch rebuilds the configuration for the new language. */
    ASSERT_TRUE(SvCommon::setLanguage(SvLanguageGerman));
    // German overrides Url_Help and Version but has no Only Base, so that key falls back to the
    // base value.
    EXPECT_EQ(SvConfig::config("Url_Help").toUrl(), QUrl("https://example.org/de/hilfe/"));
    EXPECT_EQ(SvConfig::version(), "2.3.1-de");
    EXPECT_EQ(SvConfig::config("Only Base").toString(), "base");
    EXPECT_EQ(SvConfig::config("Site").toString(), "Test Site");
    // Switches back to English so the language set here does not carry into other tests.
    ASSERT_TRUE(SvCommon::setLanguage(SvLanguageEnglish));
}

TEST_F(Config, MissingOrBrokenFileLeavesEveryKeyAbsent)
{
    // The temporary root has no Config file yet, so nothing is available and siteId reads 0.
    SvConfig::refresh();
    EXPECT_FALSE(SvConfig::available());
    EXPECT_FALSE(SvConfig::config("Version").isValid());
    EXPECT_FALSE(SvConfig::config("Url_Help").isValid());
    EXPECT_EQ(SvConfig::siteId(), 0);

    // A truncated plist is treated the same as a missing file.
    writeConfig("<plist><dict><key>Base Info</key>");
    SvConfig::refresh();
    EXPECT_FALSE(SvConfig::config("Version").isValid());
}

// Reads the configuration staged for the build, whose folder comes from PS_STAGE_DIR, and checks
// that it names a version and a valid help URL.
TEST(StagedConfig, NamesAVersionAndHelpAddresses)
{
    SvAppFolders::setRootForTesting(qEnvironmentVariable("PS_STAGE_DIR"));
    SvConfig::refresh();
    EXPECT_FALSE(SvConfig::version().isEmpty());
    EXPECT_TRUE(SvConfig::config("Url_Help").toUrl().isValid());
    SvAppFolders::setRootForTesting({});
    SvConfig::refresh();
}

} // namespace

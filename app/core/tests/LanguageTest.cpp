/*
 * Checks language selection: how a stored choice and the system's preferred languages pick a
 * language and store its folder, when switching announces a change, and where translated texts are
 * read from. AppFolder builds a temporary application folder whose language folders are chosen per
 * test and points SvAppFolders at it. The choice and switch tests set English first, so the
 * language left by an earlier test cannot leak into the case.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "platform/SvAppFolders.h"
#include "platform/SvCommon.h"
#include "platform/SvNotificationCenter.h"
#include "platform/SvUserDefaults.h"

namespace {

/* An application folder with the named language folders in Resources. */
class AppFolder {
public:
    // One empty folder per listed language is created under Resources in the temporary directory,
    // and the application root points there for the object's lifetime.
    explicit AppFolder(const QStringList &languageFolders)
    {
        for (const QString &folder : languageFolders)
            QDir().mkpath(dir_.path() + "/Resources/" + folder);
        SvAppFolders::setRootForTesting(dir_.path());
    }
    // The root is reset in the destructor body, before dir_ and its folders are removed, so no
    // later lookup reaches a deleted directory.
    ~AppFolder() { SvAppFolders::setRootForTesting({}); }

private:
    QTemporaryDir dir_;
};

const QStringList kAllFolders = {"en", "de", "es", "fr", "ja", "pt-PT", "ru", "zh-Hans"};

struct ChoiceCase {
    const char *what;
    const char *stored;          /* "" none */
    QStringList preferred;       /* the system's preferred languages */
    QStringList folders;         /* language folders present */
    int expectedId;
    // Read back as a string, so a key left without a value compares equal to the empty string.
    const char *expectedStored;
};

class LanguageChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LanguageChoice, PicksTheLanguageAndStoresItsFolder)
{
    const ChoiceCase &c = GetParam();
    AppFolder folder(c.folders);
    ASSERT_TRUE(SvCommon::setLanguage(SvLanguageEnglish));
    // An empty stored field removes the key, so the preferred list alone decides.
    if (*c.stored)
        SvUserDefaults::setValue(SvUserDefaults::kLanguage, QString(c.stored));
    else
        SvUserDefaults::remove(SvUserDefaults::kLanguage);

    SvCommon::autoSetLanguage(c.preferred);

    EXPECT_EQ(SvCommon::languageId(), c.expectedId) << c.what;
    EXPECT_EQ(SvUserDefaults::value(SvUserDefaults::kLanguage).toString().toStdString(),
              std::string(c.expectedStored))
        << c.what;
}

// Reading the rows: a stored folder that exists wins over the system list; a stored folder that is
// missing falls through to the system list; a system language whose folder is missing leaves
// English active and stores nothing. Chinese systems and a stored zh-Hans end on en. The lambda
// names each row by its index.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageChoice,
    ::testing::Values(
        ChoiceCase{"Brazilian Portuguese system", "", {"pt-BR", "en-US"}, kAllFolders, 1046, "pt-PT"},
        ChoiceCase{"simplified Chinese system", "", {"zh-Hans-CN"}, kAllFolders, 1033, "en"},
        ChoiceCase{"plain zh", "", {"zh"}, kAllFolders, 1033, "en"},
        ChoiceCase{"German system", "", {"de-AT"}, kAllFolders, 1031, "de"},
        ChoiceCase{"no preferred language", "", {}, kAllFolders, 1033, "en"},
        ChoiceCase{"stored choice wins", "ru", {"fr-FR"}, kAllFolders, 1049, "ru"},
        ChoiceCase{"stored pt-PT", "pt-PT", {"en"}, kAllFolders, 1046, "pt-PT"},
        ChoiceCase{"stored zh-Hans starts English", "zh-Hans", {"de"}, kAllFolders, 1033, "en"},
        ChoiceCase{"stored folder missing: system", "ja", {"fr"}, {"en", "fr"}, 1036, "fr"},
        ChoiceCase{"chosen folder missing: unchanged", "", {"es-ES"}, {"en"}, 1033, ""}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(Language, SwitchPostsOnlyWhenTheFolderExists)
{
    AppFolder folder({"en", "fr"});
    ASSERT_TRUE(SvCommon::setLanguage(SvLanguageEnglish));
    int posts = 0;
    // The counts below are read straight after each call, so the notification is expected to be
    // delivered before setLanguage returns.
    SvObservation watch(SvLanguageChanged, SvDelivery::PostingThread, [&](const SvNotification &) { posts++; });

    // No German folder exists here, so the switch is refused: English stays active and nothing is
    // posted.
    EXPECT_FALSE(SvCommon::setLanguage(SvLanguageGerman));
    EXPECT_EQ(SvCommon::languageId(), SvLanguageEnglish);
    EXPECT_EQ(posts, 0);

    EXPECT_TRUE(SvCommon::setLanguage(SvLanguageFrench));
    EXPECT_EQ(SvCommon::languageId(), SvLanguageFrench);
    EXPECT_EQ(SvCommon::languageDir(), "fr");
    EXPECT_EQ(SvCommon::languageString(), "French");
    EXPECT_EQ(posts, 1);

    /* Unknown identifiers use the English folder. */
    EXPECT_TRUE(SvCommon::setLanguage(4242));
    // The identifier 4242 matches no known language, yet setLanguage still returns true and the
    // folder falls back to en.
    EXPECT_EQ(SvCommon::languageDir(), "en");
}

TEST(Language, TextsComeFromTheStagedTablesAndMissingKeysShowAsThemselves)
{
    // Points the root at the staged build output named by PS_STAGE_DIR, where the real text tables
    // are, instead of an AppFolder.
    SvAppFolders::setRootForTesting(qEnvironmentVariable("PS_STAGE_DIR"));
    ASSERT_TRUE(SvCommon::setLanguage(SvLanguageGerman));
    EXPECT_EQ(SvTr("No phone found."), "Kein Telefon gefunden.");
    EXPECT_EQ(SvTr("A text no table has"), "A text no table has");
    ASSERT_TRUE(SvCommon::setLanguage(SvLanguageJapanese));
    EXPECT_EQ(SvTr("No phone found."), QString::fromUtf8("電話が見つかりません。"));
    ASSERT_TRUE(SvCommon::setLanguage(SvLanguageEnglish));
    EXPECT_EQ(SvTr("No phone found."), "No phone found.");
    // Reset by hand, since no AppFolder owns this root.
    SvAppFolders::setRootForTesting({});
}

} // namespace

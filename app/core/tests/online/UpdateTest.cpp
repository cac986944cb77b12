/*
 * Tests the update component against the local test server. It covers parsing and styling release
 * notes, building server and local paths from configuration, and deciding from the server's
 * Version.txt whether an update is offered. It also covers downloading and signature-checking the
 * archive and handing a verified archive to the install script. UpdateRecorder collects the
 * delegate callbacks of the shared SvUpdate instance, and each test spins the event loop until the
 * first one arrives. In the UpdateInstall fixture, publish must run before each download, because
 * it serves a freshly named archive and replaces the TestAppFolder configuration that holds the
 * download address and public key. The SvUpdateFlow tests drive the update window's pages purely
 * through button presses and its view value.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "MinisignTestKeys.h"
#include "OnlineTest.h"
#include "online/DownloadManager.h"
#include "online/SvUpdate.h"
#include "online/SvUpdateFlow.h"
#include "platform/SvUserDefaults.h"
#include "platform/SvCommon.h"

namespace {

// Served paths are registered with mid(1), without the folder's leading slash, while access-log
// lines and expected addresses use kFolder as it stands.
const QString kFolder = SvUpdate::kServerFolder;

/* Records what the update's delegate is told. */
class UpdateRecorder : public SvUpdateDelegate {
public:
    // Without this, the shared SvUpdate could call back into a recorder that left scope at the end
    // of a test or loop iteration.
    ~UpdateRecorder() override { SvUpdate::sharedInstance().forgetDelegate(this); }
    // A check that finds no newer version still calls this, with an empty version and no
    // description, so the recorded event is "need " with nothing after it.
    void needUpdateToVersion(const QString &version, const QList<SvStyledRun> &info) override
    {
        events.append("need " + version);
        description = info;
    }
    // The third argument is ignored; only the last percent and every speed and total string are
    // kept for the completion checks.
    void downloadProgress(double percent, const QString &speed, const QString &, const QString &total) override
    {
        lastPercent = percent;
        speeds.append(speed);
        totals.append(total);
    }
    void downloadCompleted() override { events.append("completed"); }
    void downloadError(const DownloadError &error) override
    {
        events.append("error " + QString::number(error.code));
    }
    // Returns spinUntil's result, so callers assert on it instead of reading an empty event list.
    bool waitForEvent() { return spinUntil([this] { return !events.isEmpty(); }); }

    QStringList events;
    QList<SvStyledRun> description;
    // -1 means no progress was reported; a completed download must have left it at exactly 100.
    double lastPercent = -1;
    QStringList speeds;
    QStringList totals;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The "<missing>" marker makes a comparison against a file that was never written fail visibly
    // instead of matching empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    // Creates every parent folder first, so deep paths such as bin/phone-salvage can be written
    // into an empty temporary folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // In a void helper, a failed ASSERT only returns from the helper; the calling SetUp goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // The fake programs are shell scripts that the install script runs, so they need the execute
    // bits.
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

TEST(ReleaseNotes, NewerVersionsAreKeptNewestFirstUntilAnOlderOne)
{
    const QString text = "ignored before any version\r\n"
                         "<1.9.0.0>\r\n"
                         "Faster scans\r\n"
                         "   \t \r\n"
                         "<2.0.0.0>\r\n"
                         "  New look  \r\n"
                         "\r\n"
                         "Exports to CSV\r\n"
                         "<1.5.0.0>\r\n"
                         "Old fix\r\n"
                         "<1.9.5.0>\r\n"
                         "After the old one\r\n"
                         "<1.0>\r\n";
    const QList<SvReleaseNotes> notes = SvUpdate::parseReleaseNotes(text, "1.8.0.0");
    EXPECT_EQ(notes, (QList<SvReleaseNotes>{{"2.0.0.0", {"New look", "Exports to CSV"}},
                                            {"1.9.0.0", {"Faster scans"}}}));

    // Each version becomes a 16pt black heading line, followed by its notes numbered from 1 in
    // 14pt grey and a grey blank line. One 18pt heading opens the whole description.
    const QList<SvStyledRun> runs = SvUpdate::description(notes);
    const QList<SvStyledRun> expected{
        {"Good news! A new version is available now!\n", 18, "#000000"},
        {"2.0.0.0\n", 16, "#000000"},
        {"1. New look\n", 14, "#666666"},
        {"2. Exports to CSV\n", 14, "#666666"},
        {"\n", 14, "#666666"},
        {"1.9.0.0\n", 16, "#000000"},
        {"1. Faster scans\n", 14, "#666666"},
        {"\n", 14, "#666666"},
    };
    EXPECT_EQ(runs, expected);
    // The HTML form escapes <, > and & and turns the trailing newline into <br/> inside a span
    // carrying the run's size and color.
    const QString html = SvUpdate::descriptionHtml({{"a <b> & c\n", 14, "#666666"}});
    EXPECT_TRUE(html.contains("<span style=\"font-size:14pt; color:#666666\">a &lt;b&gt; &amp; c<br/></span>"))
        << html.toStdString();
}

TEST(ReleaseNotes, ServerPathsFollowTheHostAndTheLanguage)
{
    // The host ends with a slash and the download address has spaces, to check joining and
    // encoding.
    TestAppFolder app(configEntry("Url_UpdateHost", "https://updates.example.org/") +
                      configEntry("Url_Dmg_Update", "https://dl.example.org/a b/phone-salvage 1.tar.gz"));
    EXPECT_EQ(SvUpdate::versionUrl().toString(),
              "https://updates.example.org/downloads/extra/Phone_Salvage_For_Mac/Version.txt");
    // Each language id maps to its file suffix; an id outside the table, such as 2052, falls back
    // to en.
    const std::pair<int, const char *> languages[] = {
        {1031, "de"}, {1034, "es"}, {1036, "fr"}, {1041, "jp"}, {1046, "pt"}, {1049, "ru"}, {1033, "en"}, {2052, "en"},
    };
    for (auto [id, code] : languages)
        EXPECT_EQ(SvUpdate::releaseNotesUrl(id).toString(),
                  QString("https://updates.example.org%1UpdateInfo_%2.txt").arg(kFolder, code));
    // The signature address is the download address with ".minisig" appended, with spaces
    // percent-encoded.
    EXPECT_EQ(SvUpdate::signatureUrl().toString(QUrl::FullyEncoded),
              "https://dl.example.org/a%20b/phone-salvage%201.tar.gz.minisig");
    // The local image keeps the download's decoded file name, space included.
    EXPECT_EQ(SvUpdate::imageLocalPath(), SvCommon::location(11) + "/phone-salvage 1.tar.gz");
}

TEST(UpdateCheck, TheServersVersionDecidesAndTheNotesComeInTheUsersLanguage)
{
    // Both note files are served once for all cases; only the Version.txt content changes per
    // case.
    server().serve(kFolder.mid(1) + "UpdateInfo_en.txt", "<3.2.0.0>\r\nEnglish note\r\n<3.1.4.1>\r\nold\r\n");
    server().serve(kFolder.mid(1) + "UpdateInfo_jp.txt", "<3.2.0.0>\r\nJapanese note\r\n");
    struct Case {
        QByteArray serverVersion;
        int language;
        QString event;
        QString note;
    } cases[] = {
        {"3.1.4.1\n", SvLanguageEnglish, "need ", {}},
        {"3.1.4", SvLanguageEnglish, "need ", {}}, /* equal once padded */
        {"3.0.9.9", SvLanguageEnglish, "need ", {}},
        {"3.2.0.0\r\n", SvLanguageEnglish, "need 3.2.0.0", "1. English note\n"},
        {"3.2.0.0", SvLanguageJapanese, "need 3.2.0.0", "1. Japanese note\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serverVersion.constData());
        // Each case gets a fresh application folder, so version, host and language state do not
        // carry over.
        TestAppFolder app(configEntry("Version", "3.1.4.1") + configEntry("Url_UpdateHost", server().url("")));
        QDir().mkpath(app.root() + "/Resources/ja");
        ASSERT_TRUE(SvCommon::setLanguage(c.language));
        server().serve(kFolder.mid(1) + "Version.txt", c.serverVersion);

        UpdateRecorder recorder;
        SvUpdate::sharedInstance().checkUpdateWithDelegate(&recorder);
        ASSERT_TRUE(recorder.waitForEvent());
        EXPECT_EQ(recorder.events, QStringList{c.event});
        if (c.note.isEmpty()) {
            EXPECT_TRUE(recorder.description.isEmpty());
        } else {
            ASSERT_EQ(recorder.description.size(), 4) << "heading, version, one note, blank line";
            EXPECT_EQ(recorder.description[2].text, c.note);
        }
        // Restores English so the next case and later tests start from the same language.
        ASSERT_TRUE(SvCommon::setLanguage(SvLanguageEnglish));
    }
    // The Japanese notes file is fetched once, in the one Japanese case that finds an update, so
    // notes are only requested in the user's language.
    EXPECT_EQ(server().accessLog().filter("GET " + kFolder + "UpdateInfo_jp.txt").size(), 1);
}

class UpdateInstall : public ::testing::Test {
protected:
    // Builds an installed folder with the old program and VERSION, and a staging folder with the
    // new ones. It packs staging into a tar.gz whose single top-level folder matches the installed
    // folder's name. Each program writes old or new into ../started, so a test can tell which one
    // ran.
    void SetUp() override
    {
        /* The application folder in use, and the new one packed. */
        installed_ = dir_.filePath("apps/PhoneSalvage");
        writeFile(installed_ + "/bin/phone-salvage", "#!/bin/sh\necho old > \"$(dirname \"$0\")/../started\"\n", true);
        writeFile(installed_ + "/VERSION", "3.1.4.1");
        const QString staging = dir_.filePath("staging/PhoneSalvage");
        writeFile(staging + "/bin/phone-salvage", "#!/bin/sh\necho new > \"$(dirname \"$0\")/../started\"\n", true);
        writeFile(staging + "/VERSION", "3.2.0.0");
        QProcess tar;
        tar.start("tar", {"-czf", dir_.filePath("update.tar.gz"), "-C", dir_.filePath("staging"), "PhoneSalvage"});
        // Either a timeout after 30 seconds or a nonzero tar exit stops the test before any
        // archive is used.
        ASSERT_TRUE(tar.waitForFinished(30000) && tar.exitCode() == 0);
        archive_ = readFile(dir_.filePath("update.tar.gz"));
    }

    /* Serves the archive (and its signature, when given) under a new name
     * and downloads it as the update. */
    /* Serves the archive (and its signature, when given) under a new name
     * and a server version above ours; returns the archive's name. */
    QString publish(const QByteArray &archive, const QByteArray &signature, const QString &publicKey)
    {
        // count_ is pre-incremented, so successive calls serve update-1.tar.gz, update-2.tar.gz
        // and so on. Each download in a loop then gets its own address and local file.
        const QString name = QString("update-%1.tar.gz").arg(++count_);
        server().serve("files/" + name, archive);
        // A null signature stands for a missing one: no .minisig file is served at all.
        if (!signature.isNull())
            server().serve("files/" + name + ".minisig", signature);
        server().serve(kFolder.mid(1) + "Version.txt", "3.2.0.0");
        server().serve(kFolder.mid(1) + "UpdateInfo_en.txt", "<3.2.0.0>\r\nNew look\r\n");
        app_.reset(); /* the previous folder's end would undo the new one */
        app_ = std::make_unique<TestAppFolder>(configEntry("Url_Dmg_Update", server().url("/files/" + name)) +
                                               configEntry("UpdatePublicKey", publicKey) +
                                               configEntry("Version", "3.1.4.1") +
                                               configEntry("Url_UpdateHost", server().url("")));
        return name;
    }

    /* Downloads a published archive as the update. */
    QStringList downloadUpdate(const QByteArray &archive, const QByteArray &signature, const QString &publicKey)
    {
        // The first event is either "completed" or one error; the test compares the whole list, so
        // any extra event fails it.
        const QString name = publish(archive, signature, publicKey);
        UpdateRecorder recorder;
        SvUpdate::sharedInstance().startUpdateWithDelegate(&recorder);
        EXPECT_TRUE(recorder.waitForEvent());
        // The local file is named after the published archive, proving this download did not reuse
        // an earlier file.
        EXPECT_EQ(SvUpdate::sharedInstance().dmgLocalPath(), SvCommon::location(11) + "/" + name);
        // Progress is checked only on success: the final percent is 100, the speed text ends in
        // "/S", and the total is the archive's own formatted size.
        if (recorder.events == QStringList{"completed"}) {
            EXPECT_DOUBLE_EQ(recorder.lastPercent, 100.0);
            EXPECT_TRUE(recorder.speeds.last().endsWith("/S"));
            EXPECT_EQ(recorder.totals.last(), SvCommon::sizeToString(uint64_t(archive.size())));
        }
        return recorder.events;
    }

    // Holds the installed, staging and home folders and the packed archive; it is removed with the
    // fixture.
    QTemporaryDir dir_;
    QString installed_;
    QByteArray archive_;
    // Kept alive between downloads so the configuration stays in force; publish replaces it.
    std::unique_ptr<TestAppFolder> app_;
    int count_ = 0;
};

TEST_F(UpdateInstall, ASignedArchiveIsInstalledByTheScriptAndTheNewProgramStarts)
{
    // The archive is signed with this test key, and its public key line is configured, so
    // verification succeeds.
    MinisignTestKeys key;
    ASSERT_EQ(downloadUpdate(archive_, key.sign(archive_), key.publicKeyLine()), QStringList{"completed"});
    const QString image = SvUpdate::sharedInstance().dmgLocalPath();
    EXPECT_EQ(readFile(image), archive_);

    // The script is taken from the source tree named by PS_SOURCE_DIR.
    const QString script = qEnvironmentVariable("PS_SOURCE_DIR") + "/app/resources/update_script.sh";
    const QString home = dir_.filePath("home");
    // The arguments are the script, the downloaded image, the folder to replace, the home folder
    // for the log, and 0.
    ASSERT_TRUE(SvUpdate::launchUpdateScript(script, image, installed_, home, 0));
    const QString log = home + "/.local/state/phone-salvage/update.log";
    // The script runs on its own, so the test polls its log for "installed into" and prints the
    // log if it never appears.
    ASSERT_TRUE(spinUntil([&] { return readFile(log).contains("installed into"); })) << readFile(log).constData();
    EXPECT_FALSE(QFile::exists(image)) << "the archive is removed once installed";
    EXPECT_EQ(readFile(installed_ + "/started"), "new\n");
    EXPECT_EQ(readFile(installed_ + "/VERSION"), "3.2.0.0");
    // Only the installed folder may remain in apps; any backup or unpacked folder left beside it
    // fails the check.
    EXPECT_EQ(QDir(dir_.filePath("apps")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"PhoneSalvage"})
        << "the backup and the unpacked folder are gone";
}

TEST_F(UpdateInstall, AnArchiveWithoutAValidSignatureIsDeletedAndNeverInstalled)
{
    MinisignTestKeys key;
    MinisignTestKeys otherKey;
    QByteArray tampered = archive_;
    // Flipping the lowest bit of the middle byte leaves an archive of the same size that no longer
    // matches its signature.
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x01);
    // Each case is refused the same way: a changed archive, a signature from another key, no
    // signature file, or an empty public key.
    struct Case {
        const char *name;
        QByteArray archive;
        QByteArray signature;
        QString publicKey;
    } cases[] = {
        {"tampered archive", tampered, key.sign(archive_), key.publicKeyLine()},
        {"wrong key", archive_, otherKey.sign(archive_), key.publicKeyLine()},
        {"missing signature", archive_, QByteArray(), key.publicKeyLine()},
        {"no key configured", archive_, key.sign(archive_), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(downloadUpdate(c.archive, c.signature, c.publicKey), QStringList{"error -5"});
        // A refused archive must not stay on disk under the path the script would install from.
        EXPECT_FALSE(QFile::exists(SvUpdate::sharedInstance().dmgLocalPath()));
        // With no verified image, exitAndUpdate returns false instead of quitting.
        EXPECT_FALSE(SvUpdate::sharedInstance().exitAndUpdate()) << "the script is not started";
    }
    // After all four refusals, the installed program is still the old version.
    EXPECT_EQ(readFile(installed_ + "/VERSION"), "3.1.4.1");
}

TEST_F(UpdateInstall, TheWindowFlowOffersDownloadsAsksBeforeStoppingAndQuitsToUpdateWhenReady)
{
    using View = SvUpdateView;
    using Button = SvUpdateFlow::Button;
    MinisignTestKeys key;
    publish(archive_, key.sign(archive_), key.publicKeyLine());
    int changes = 0;
    // The callback counts every view change; the test expects more than five over the whole flow.
    SvUpdateFlow flow([&] { changes++; });
    auto waitForPage = [&](const char *page) { return spinUntil([&] { return flow.view().page == page; }); };

    // Opening on the checking page starts a check; the have-update page follows once the server
    // answers.
    flow.open(View::kChecking);
    EXPECT_EQ(flow.view().state, View::Checking);
    ASSERT_TRUE(waitForPage(View::kHaveUpdate));
    EXPECT_EQ(flow.view().version, "3.2.0.0");
    // value(2) is the first numbered note after heading and version, and gives an empty run
    // instead of crashing if the list is short.
    EXPECT_EQ(flow.view().notes.value(2).text, "1. New look\n");

    // The page switches to updating at once, before any progress arrives, with the speed shown as
    // zero.
    flow.press(Button::UpdateNow);
    EXPECT_EQ(flow.view().page, View::kUpdating);
    EXPECT_EQ(flow.view().state, View::Updating);
    EXPECT_EQ(flow.view().speedText, "0 B/S");
    // While downloading, mayClose refuses and moves to the stop page; Cancel there goes back to
    // updating, and the download goes on.
    EXPECT_FALSE(flow.mayClose()) << "closing during the download asks first";
    EXPECT_EQ(flow.view().page, View::kStop);
    flow.press(Button::Cancel);
    EXPECT_EQ(flow.view().page, View::kUpdating);

    // ready is set only after the image is verified; the page stays on updating with a completed
    // action.
    ASSERT_TRUE(spinUntil([&] { return flow.view().ready; }));
    const View &done = flow.view();
    EXPECT_EQ(done.state, View::Downloaded);
    EXPECT_EQ(done.page, View::kUpdating);
    EXPECT_EQ(done.percentText, "100 %");
    EXPECT_EQ(done.actionTitle, "Update Completed");
    EXPECT_TRUE(done.actionEnabled && done.actionDone);
    EXPECT_EQ(done.statusText, "Completed!");
    EXPECT_TRUE(flow.mayClose());
    // Once ready, Cancel requests closing, and windowClosed reports true, unlike the refused-image
    // test where it stays false.
    flow.press(Button::Cancel);
    EXPECT_TRUE(flow.view().closeRequested);
    EXPECT_TRUE(flow.windowClosed()) << "a verified image makes the application quit and update";
    EXPECT_GT(changes, 5);
}

TEST_F(UpdateInstall, TheWindowFlowShowsARefusedImageAsAFailureAndRemembersAnIgnoredVersion)
{
    using View = SvUpdateView;
    using Button = SvUpdateFlow::Button;
    MinisignTestKeys key;
    MinisignTestKeys otherKey;
    // The archive is signed by a key other than the configured one, so the download always fails
    // verification.
    publish(archive_, otherKey.sign(archive_), key.publicKeyLine());
    SvUpdateFlow flow(nullptr);
    auto waitForPage = [&](const char *page) { return spinUntil([&] { return flow.view().page == page; }); };

    flow.open(View::kChecking);
    ASSERT_TRUE(waitForPage(View::kHaveUpdate));
    flow.press(Button::UpdateNow);
    ASSERT_TRUE(waitForPage(View::kFailure));
    EXPECT_FALSE(flow.view().ready);
    EXPECT_TRUE(flow.view().failure.contains("verified")) << flow.view().failure.toStdString();
    // TryAgain restarts the download at once on the updating page; it fails verification again.
    flow.press(Button::TryAgain);
    EXPECT_EQ(flow.view().page, View::kUpdating);
    ASSERT_TRUE(waitForPage(View::kFailure));
    flow.press(Button::Cancel);
    EXPECT_TRUE(flow.view().closeRequested);
    EXPECT_FALSE(flow.windowClosed());

    SvUpdateFlow again(nullptr);
    again.open(View::kChecking);
    ASSERT_TRUE(spinUntil([&] { return again.view().page == View::kHaveUpdate; }));
    again.press(Button::Cancel);
    EXPECT_EQ(again.view().state, View::Closed);
    EXPECT_EQ(SvUserDefaults::value(SvUserDefaults::kIgnoredUpdateVersion).toString(), "3.2.0.0");
}

TEST_F(UpdateInstall, QuittingToUpdateHandsAVerifiedCopyToTheScriptWhichReplacesTheApplication)
{
    MinisignTestKeys key;
    ASSERT_EQ(downloadUpdate(archive_, key.sign(archive_), key.publicKeyLine()), QStringList{"completed"});
    /* The application folder in use is the test's own: its program and
     * its copy of the script. */
    const QString root = app_->root();
    // The running application's own folder starts with the old program, so the install result
    // shows in started.
    writeFile(root + "/bin/phone-salvage", "#!/bin/sh\necho old > \"$(dirname \"$0\")/../started\"\n", true);
    writeFile(root + "/Resources/update_script.sh",
              readFile(qEnvironmentVariable("PS_SOURCE_DIR") + "/app/resources/update_script.sh"));
    const QString log = SvCommon::location(6) + "/.local/state/phone-salvage/update.log";
    // Removes any log from an earlier run, so "installed into" can only come from this install.
    QFile::remove(log);

    ::testing::FLAGS_gtest_death_test_style = "fast";
    // With the fast style the call runs in a forked child that must exit with code 0. The test
    // process goes on and then waits for the script's log.
    EXPECT_EXIT(SvUpdate::sharedInstance().exitAndUpdate(), ::testing::ExitedWithCode(0), "");
    ASSERT_TRUE(spinUntil([&] { return readFile(log).contains("installed into"); })) << readFile(log).constData();
    EXPECT_EQ(readFile(root + "/started"), "new\n");
    EXPECT_EQ(readFile(root + "/VERSION"), "3.2.0.0");
    // The script removes its copy of the image from the update folder once installed.
    EXPECT_FALSE(QFile::exists(SvCommon::location(2) + "/update/" + QFileInfo(SvUpdate::sharedInstance().dmgLocalPath()).fileName()))
        << "the script removes the copy it installed";
}

} // namespace

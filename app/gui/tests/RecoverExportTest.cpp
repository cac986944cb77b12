// "Recover" on the results screen: the phone check and its two messages,
// the folder chooser, the progress window in front of the export running
// off the main thread, "Cancel" mid-way, and the closing message with
// "Open" and the count of files that could not be saved.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <memory>
#include <thread>

#include "GuiTestMain.h"
#include "SvMessageBox.h"
#include "SvRecoverController.h"
#include "SvResultsLogic.h"
#include "SvUrlOpener.h"
#include "platform/SvCommon.h"
#include "results/SvDataItem.h"
#include "results/SvResultTypes.h"
#include "screens/DataDisplayViewController.h"
#include "windows/RecoverProgressWindowController.h"

namespace {

// Exercises the Recover flow of a results screen without a real device. Each test builds a fresh
// screen, fills it through the scan callbacks and swaps the recover controller's phone and folder
// sources for members the test can change. A hook answers every message box and records its
// message, buttons and the message-box flag. The phone is modelled by a shared pointer that a test
// can keep, reset or replace, and the pull function writes local files instead of copying from a
// device. Tests click Recover, wait on the recoverEnded signal and then check the export folder's
// contents and the questions asked.
const QString kConnectFirst = QStringLiteral("You have to connect your device and rescan to recover existed data.");
const QString kRescan = QStringLiteral("For you have disconnected your device, you have to rescan to recover "
                                       "existed data. Would you like to restart the scan?");
const QString kRecovered =
    QStringLiteral("Successfully Recovered! You can open the folder to preview your file now!");

// Counts how often the results screen asks its delegate to go back; the "Yes" answer to the rescan
// question is expected to cause exactly one such call.
class BackRecorder : public SvShellDelegate {
public:
    void dataDisplayBtnBackClicked() override { ++backs; }
    int backs = 0;
};

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty expected content.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class RecoverExportTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<DataDisplayViewController> screen_;
    BackRecorder back_;
    // The three parts are joined with '|', and the buttons with ',': for example "…|Ok,Open|-1".
    QStringList asked_;    /* message | buttons | flag while open */
    // Answers are button positions counted from 1: with the buttons "Ok,Open", 1 is Ok and 2 is
    // Open.
    QList<int> answers_;   /* given in order; 1 when none is left */
    // Counts calls to the folder chooser, so a test can tell whether the phone check stopped the
    // flow before a folder was asked for.
    int folderChoices_ = 0;
    QString parent_;
    QList<QUrl> opened_;
    // init makes a new object for each test; a test may reset it (no phone) or replace it with
    // another object (a different phone) after the scan.
    std::shared_ptr<int> phone_ = std::make_shared<int>(1);
    // Handed out together with the phone; the default set in init writes "pulled " plus the device
    // path and reports success when any bytes were written.
    SvRecoveryExport::PullFunction pull_;
    // Filled by the recoverEnded slot; tests poll it to know the export has finished.
    std::optional<SvExportResult> ended_;

    SvRecoverController *recoverer() { return screen_->recoverController(); }
    QTreeWidgetItem *row(int index)
    {
        return screen_->findChild<QTreeWidget *>(QStringLiteral("outline"))->topLevelItem(index);
    }
    void clickRecover() { screen_->findChild<QPushButton *>(QStringLiteral("recoverButton"))->click(); }
    /* The one export folder made in the parent folder. */
    QString exportFolder()
    {
        // Gives an empty string unless exactly one folder exists, so a test fails if the export
        // made none or more than one.
        const QStringList made = QDir(parent_).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return made.size() == 1 ? QDir(parent_).filePath(made.first()) : QString();
    }
    QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    QString localFile(const QString &name, const QByteArray &content)
    {
        // Every local copy lives under found/ in the shared temporary directory, apart from each
        // test's parent folder.
        const QString path = dir_.filePath(QStringLiteral("found/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        // The path is returned even if the write failed.
        return path;
    }
    // A deleted item that already has a local copy; the phone-check rows expect these to export
    // even with no phone attached.
    static SvDataItemPtr foundDocument(const QString &localPath)
    {
        auto item = std::make_shared<DocumentInfo>();
        item->setIsDeleted(true);
        item->setLocalPath(localPath);
        return item;
    }
    // Not deleted and known only by its device path, so exporting it goes through the phone check
    // and the pull function.
    static SvDataItemPtr existingAudio(const QString &devicePath)
    {
        auto item = std::make_shared<AudioInfo>();
        item->setDevicePath(devicePath);
        return item;
    }
    /* A scan of `mask` that delivered `items`, every row then ticked. */
    void scanned(unsigned mask, const QList<QPair<unsigned, SvDataItemPtr>> &items)
    {
        // The same begin, receive, end sequence a real scan delivers; every item is sent with
        // progress 0.5 and -1 as the last argument.
        screen_->initLeftListWithFlags(mask);
        screen_->onBegin();
        for (const auto &[type, item] : items)
            screen_->onReceive(type, item, 0.5f, -1);
        screen_->onEnd();
        // The tests rely on ticking row 0 to select every row; the first test then unticks the
        // audio row on its own.
        row(0)->setCheckState(0, Qt::Checked);
    }

private Q_SLOTS:
    void init()
    {
        SvCommon::setLanguage(SvLanguageEnglish);
        asked_.clear();
        answers_.clear();
        opened_.clear();
        folderChoices_ = 0;
        ended_.reset();
        // Appending the current milliseconds gives each test its own parent folder, so
        // exportFolder() sees only this test's export.
        parent_ = dir_.filePath(QStringLiteral("target%1").arg(QDateTime::currentMSecsSinceEpoch()));
        QDir().mkpath(parent_);
        phone_ = std::make_shared<int>(1);
        pull_ = [](const QString &devicePath, const QString &localPath, const std::function<bool()> &) {
            QFile file(localPath);
            return file.open(QIODevice::WriteOnly) && file.write(("pulled " + devicePath).toUtf8()) > 0;
        };
        SvMessageBox::setAnswerHookForTesting([this](const SvMessageRequest &request) {
            asked_.append(request.message + QLatin1Char('|') + request.buttons.join(QLatin1Char(',')) +
                          QLatin1Char('|') + QString::number(SvMessageBox::flag()));
            // Each message box consumes one queued answer, so a test queues one answer per
            // question it expects.
            return std::optional<int>(answers_.isEmpty() ? 1 : answers_.takeFirst());
        });
        SvUrlOpener::setOpener([this](const QUrl &url) { opened_.append(url); });

        // A new screen per test gives a new recover controller, with its sources and progress
        // window starting afresh.
        screen_ = std::make_unique<DataDisplayViewController>();
        screen_->setDelegate(&back_);
        back_.backs = 0;
        SvRecoverSources &sources = recoverer()->sources();
        // The lambda reads phone_ and pull_ when it is called, so changes a test makes after init
        // still reach the controller.
        sources.attachedPhone = [this] { return SvRecoverPhone{phone_, pull_}; };
        sources.chooseFolder = [this](QWidget *) {
            ++folderChoices_;
            return parent_;
        };
        // Connected to the new screen's controller; the previous one was destroyed with the screen
        // in cleanup.
        connect(recoverer(), &SvRecoverController::recoverEnded, this,
                [this](const SvExportResult &result) { ended_ = result; });
        screen_->resize(900, 600);
        screen_->show();
    }
    void cleanup()
    {
        // The screen goes first, then the hooks are cleared, so the next test's init installs its
        // own.
        screen_.reset();
        SvMessageBox::setAnswerHookForTesting({});
        SvUrlOpener::setOpener(nullptr);
    }

    void exportEndsWithTheTickedItemsInANewFolder()
    {
        auto contact = std::make_shared<ContactInfo>();
        contact->setName(QStringLiteral("Ann"));
        contact->setPhoneNumber(QStringList{QStringLiteral("555")});
        const QString photoFile = localFile(QStringLiteral("IMG_1.jpg"), "found bytes");
        scanned(SvScanContacts | SvScanDocuments | SvScanAudio,
                {{SvResultContact, contact},
                 {SvResultDocument, foundDocument(photoFile)},
                 {SvResultAudio, existingAudio(QStringLiteral("/sdcard/Music/song.mp3"))}});
        /* Audio left unticked: only the contact and the found document go. */
        const unsigned mask = SvScanContacts | SvScanDocuments | SvScanAudio;
        // The row index is looked up from the same mask the scan used, so the audio row is found
        // wherever rowsForMask places it.
        row(SvResultsLogic::rowOfResultType(SvResultsLogic::rowsForMask(mask), SvResultAudio))
            ->setCheckState(0, Qt::Unchecked);
        // The closing message's second button is Open, so opened_ should receive the export
        // folder.
        answers_ = {2}; /* "Open" */

        clickRecover();
        // These checks run straight after the click, with no event processing in between: the
        // export must already be running, with the modal progress window shown, while the click
        // has returned.
        QVERIFY(recoverer()->isRecovering());
        QVERIFY(recoverer()->progressWindow()->isVisible());
        QVERIFY(recoverer()->progressWindow()->isModal());
        QTRY_VERIFY(ended_.has_value());

        QVERIFY(!recoverer()->progressWindow()->isVisible());
        const QString folder = exportFolder();
        QVERIFY(QFileInfo(folder).fileName().startsWith(QStringLiteral("PSV_Export_")));
        // Sorted by name: the found document keeps its file name, the contact goes to
        // contacts.txt, and the unticked audio writes nothing.
        QCOMPARE(filesIn(folder), (QStringList{"IMG_1.jpg", "contacts.txt"}));
        QCOMPARE(contentOf(QDir(folder).filePath(QStringLiteral("IMG_1.jpg"))), QByteArray("found bytes"));
        // One contact gives a "Name:" block, a "Phone number:" block with each number indented by
        // three spaces, and an empty "Email:" block followed by a blank line.
        QCOMPARE(contentOf(QDir(folder).filePath(QStringLiteral("contacts.txt"))),
                 QByteArray("Name:\n   Ann\nPhone number:\n   555\nEmail:\n\n"));
        // -1 is the flag value recorded while the closing message is open.
        QCOMPARE(asked_, QStringList{kRecovered + QStringLiteral("|Ok,Open|-1")});
        QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(folder)});
    }

    void theClosingMessageCountsWhatCouldNotBeSaved()
    {
        // One real file and two paths that were never created: both missing copies are reported as
        // failed, and the real one is still exported.
        scanned(SvScanDocuments, {{SvResultDocument, foundDocument(localFile(QStringLiteral("a.pdf"), "a"))},
                                  {SvResultDocument, foundDocument(dir_.filePath(QStringLiteral("gone.pdf")))},
                                  {SvResultDocument, foundDocument(dir_.filePath(QStringLiteral("lost.pdf")))}});
        clickRecover();
        QTRY_VERIFY(ended_.has_value());
        QCOMPARE(ended_->failed.size(), 2);
        QCOMPARE(asked_, QStringList{QStringLiteral("2 files could not be saved. You can open the folder to see what "
                                                    "was recovered.|Ok,Open|-1")});
        // Answer 1 is Ok, so nothing is opened.
        QVERIFY(opened_.isEmpty()); /* "Ok" */
        QCOMPARE(filesIn(exportFolder()), QStringList{"a.pdf"});
    }

    /* Existing media need the phone that was scanned; found ones do not. */
    void thePhoneCheckDecidesBeforeAnyFolderIsChosen_data()
    {
        QTest::addColumn<bool>("existing");
        // Each row gives whether the item still lives on the phone, which phone is attached at
        // click time, the answer to the first question, the expected record, the expected back
        // calls and whether an export runs.
        QTest::addColumn<int>("phoneNow"); /* 0 none, 1 the scanned one, 2 attached anew */
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("backs");
        QTest::addColumn<bool>("exported");

        QTest::newRow("found files, no phone") << false << 0 << 1 << QString() << 0 << true;
        QTest::newRow("existing, the scanned phone") << true << 1 << 1 << QString() << 0 << true;
        // With existing media and no phone, a single Ok message appears and no folder is asked
        // for.
        QTest::newRow("existing, no phone") << true << 0 << 1 << kConnectFirst + QStringLiteral("|Ok|0") << 0 << false;
        // A different phone asks Yes or No: Yes (1) sends the screen back once through the
        // delegate, and No (2) just stops.
        QTest::newRow("existing, attached anew, rescan")
            << true << 2 << 1 << kRescan + QStringLiteral("|Yes,No|1") << 1 << false;
        QTest::newRow("existing, attached anew, no") << true << 2 << 2 << kRescan + QStringLiteral("|Yes,No|1") << 0
                                                     << false;
    }
    void thePhoneCheckDecidesBeforeAnyFolderIsChosen()
    {
        QFETCH(bool, existing);
        QFETCH(int, phoneNow);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(int, backs);
        QFETCH(bool, exported);

        const SvDataItemPtr item = existing ? existingAudio(QStringLiteral("/sdcard/Music/a.mp3"))
                                            : foundDocument(localFile(QStringLiteral("b.mp3"), "b"));
        scanned(SvScanAudio | SvScanDocuments, {{existing ? SvResultAudio : SvResultDocument, item}});
        // phone_ changes only after the scan, so the phone at click time differs from the one in
        // place while the scan ran.
        if (phoneNow == 0)
            phone_.reset();
        else if (phoneNow == 2)
            phone_ = std::make_shared<int>(2);
        answers_ = {answer};

        clickRecover();
        // Only exporting rows wait; in the other rows the flow is expected to stop before the
        // click returns.
        if (exported)
            QTRY_VERIFY(ended_.has_value());
        QCOMPARE(folderChoices_, exported ? 1 : 0);
        // The closing message ends with "|Ok,Open|-1", so finding it as the first question shows
        // that an export ran.
        QCOMPARE(asked_.value(0).endsWith(QStringLiteral("|Ok,Open|-1")), exported);
        if (!asked.isEmpty())
            QCOMPARE(asked_, QStringList{asked});
        QCOMPARE(back_.backs, backs);
        // Whatever flag the questions carried, it is back at -1 once the flow has finished.
        QCOMPARE(SvMessageBox::flag(), -1);
        if (exported)
            QCOMPARE(filesIn(exportFolder()), QStringList{existing ? "a.mp3" : "b.mp3"});
    }

    void noFolderChosenOrNoneMadeWritesNothing()
    {
        scanned(SvScanDocuments, {{SvResultDocument, foundDocument(localFile(QStringLiteral("c.pdf"), "c"))}});
        // An empty choice acts as a cancel: nothing starts and no message is shown.
        recoverer()->sources().chooseFolder = [](QWidget *) { return QString(); };
        clickRecover();
        QVERIFY(!recoverer()->isRecovering());
        QVERIFY(asked_.isEmpty());

        /* A plain file where the parent folder should be. */
        const QString blocked = localFile(QStringLiteral("not-a-folder"), "x");
        // A plain file chosen as the parent makes creating the export folder fail, which shows the
        // permission message and starts no export.
        recoverer()->sources().chooseFolder = [&](QWidget *) { return blocked; };
        clickRecover();
        QVERIFY(!recoverer()->isRecovering());
        QCOMPARE(asked_, QStringList{QStringLiteral("No permission to access the folder!|Ok|-1")});
    }

    /* The pull of the second file waits for the user's cancel: the first
     * file stays whole, the second leaves nothing, no later category is
     * written, and the main thread answers throughout. */
    void cancelMidWayKeepsWhatWasWritten()
    {
        std::atomic<int> pulls{0};
        // The first call writes a whole file. The second writes part of a file, then spins until
        // stop() reports the cancel and returns failure, so the export thread stays blocked while
        // the main thread keeps handling events.
        pull_ = [&pulls](const QString &devicePath, const QString &localPath, const std::function<bool()> &stop) {
            if (pulls.fetch_add(1) == 0) {
                QFile file(localPath);
                return file.open(QIODevice::WriteOnly) && file.write(("whole " + devicePath).toUtf8()) > 0;
            }
            QFile file(localPath);
            if (file.open(QIODevice::WriteOnly))
                file.write("part of a file");
            while (!stop())
                std::this_thread::yield();
            return false;
        };
        scanned(SvScanAudio | SvScanDocuments,
                {{SvResultAudio, existingAudio(QStringLiteral("/sdcard/1.mp3"))},
                 {SvResultAudio, existingAudio(QStringLiteral("/sdcard/2.mp3"))},
                 {SvResultAudio, existingAudio(QStringLiteral("/sdcard/3.mp3"))},
                 {SvResultDocument, foundDocument(localFile(QStringLiteral("later.pdf"), "later"))}});

        clickRecover();
        RecoverProgressWindowController *window = recoverer()->progressWindow();
        auto *percent = window->findChild<QLabel *>(QStringLiteral("recoverPercentLabel"));
        auto *cancel = window->findChild<QPushButton *>(QStringLiteral("recoverCancelButton"));
        /* The first audio file reports 60 %; the second pull is waiting. */
        QTRY_COMPARE(percent->text(), QStringLiteral("60.0 %"));
        // Two calls means the second pull has started and is waiting on stop().
        QTRY_COMPARE(pulls.load(), 2);
        QVERIFY(!ended_);
        window->close(); /* the user cannot close it */
        QVERIFY(window->isVisible());
        QVERIFY(cancel->isEnabled());
        cancel->click();
        // The button is already disabled when the click returns, before the export thread has
        // noticed the cancel.
        QVERIFY(!cancel->isEnabled());
        QTRY_VERIFY(ended_.has_value());

        QVERIFY(ended_->cancelled);
        QVERIFY(!window->isVisible());
        // Still 2: neither the third audio file nor the document is pulled after the cancel.
        QCOMPARE(pulls.load(), 2);
        // The partial 2.mp3 is gone, so an interrupted pull leaves nothing behind.
        QCOMPARE(filesIn(exportFolder()), QStringList{"1.mp3"});
        QCOMPARE(contentOf(QDir(exportFolder()).filePath(QStringLiteral("1.mp3"))), QByteArray("whole /sdcard/1.mp3"));
        // A cancelled export still ends with the success message.
        QCOMPARE(asked_, QStringList{kRecovered + QStringLiteral("|Ok,Open|-1")});

        /* The next export starts afresh. */
        ended_.reset();
        pulls = 0;
        pull_ = [](const QString &, const QString &localPath, const std::function<bool()> &) {
            QFile file(localPath);
            return file.open(QIODevice::WriteOnly) && file.write("again") > 0;
        };
        // Removing the first export leaves exactly one folder for exportFolder() after the second
        // run.
        QDir(exportFolder()).removeRecursively();
        clickRecover();
        // The same progress window is used again, with Cancel enabled for the new export.
        QVERIFY(cancel->isEnabled());
        QTRY_VERIFY(ended_.has_value());
        QVERIFY(!ended_->cancelled);
        // All four items are exported: three audio files through the new pull and the document
        // copied from its local file.
        QCOMPARE(filesIn(exportFolder()), (QStringList{"1.mp3", "2.mp3", "3.mp3", "later.pdf"}));
    }

    void theProgressWindowShowsTenthsOfAPercent()
    {
        RecoverProgressWindowController window;
        auto *percent = window.findChild<QLabel *>(QStringLiteral("recoverPercentLabel"));
        auto *bar = window.findChild<QProgressBar *>(QStringLiteral("recoverProgressBar"));
        // 12.345 shows as "12.3 %" and sets the bar to 123, so the bar counts tenths of a percent.
        window.updateProgress(12.345);
        QCOMPARE(percent->text(), QStringLiteral("12.3 %"));
        QCOMPARE(bar->value(), 123);
        // 140 is clamped and shown as "100.0 %".
        window.updateProgress(140);
        QCOMPARE(percent->text(), QStringLiteral("100.0 %"));
        window.resetView();
        QCOMPARE(percent->text(), QStringLiteral("0.0 %"));
        QCOMPARE(bar->value(), 0);
    }
};

SV_GUI_TEST_MAIN(RecoverExportTest)
#include "RecoverExportTest.moc"

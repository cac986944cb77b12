// The program with a simulated demo phone through the real adb: the scan
// of every category, every item ticked, "Recover" into a new folder that
// then holds one whole file per media item (existing ones pulled from the
// phone) and the text files; after the phone is unplugged (the results
// kept), "Recover" asks for the phone and writes nothing.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <optional>
#include <stdexcept>

#include "GuiTestMain.h"
#include "MainWindowController.h"
#include "PhoneSimFixture.h"
#include "SvMessageBox.h"
#include "SvRecoverController.h"
#include "SvUrlOpener.h"
#include "device/SvHandset.h"
#include "platform/SvCommon.h"
#include "results/SvMediaItem.h"
#include "results/SvResultTypes.h"
#include "scan/SvDataParse.h"
#include "screens/DataDisplayViewController.h"

namespace {

// Runs a full scan and export against the phone simulator. The window's scan starter calls the
// real parser, the folder chooser returns a temporary directory, and a message-box hook keeps the
// results when the disconnection question appears. After the scan the test counts media, exports
// everything and checks the export folder file by file against the scan results. Unplugging the
// phone then leaves the results screen in place, and a second Recover stops at the phone check
// without choosing or creating another folder.
constexpr int kScanMs = 240000;

constexpr const char *kDisconnected =
    "The device has been disconnected. Please re-connected device and scan it again. Would you like to restart the "
    "scan?";

/* Media of one result type: how many, and how many still on the phone. */
struct MediaCount {
    int all = 0;
    int existing = 0;
};

// Counts across five media result types; an item counts as existing when isDeleted() is false.
MediaCount mediaOf(DataDisplayViewController *screen)
{
    MediaCount count;
    for (unsigned type : {SvResultWhatsAppMedia, SvResultPhoto, SvResultVideo, SvResultAudio, SvResultDocument}) {
        for (const SvDataItemPtr &item : screen->itemsOf(type)) {
            ++count.all;
            count.existing += item->isDeleted() ? 0 : 1;
        }
    }
    return count;
}

} // namespace

class RecoverPhoneTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scanThenRecoverEverythingThenAskForThePhoneOnceItIsGone()
    {
        std::unique_ptr<phonesim::PhoneSimFixture> sim;
        phonesim::SimulatedPhone *phone = nullptr;
        try {
            sim = std::make_unique<phonesim::PhoneSimFixture>();
            phonesim::PhoneOptions options;
            options.profile = "generic-6.0";
            phone = &sim->addPhone(options);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        SvCommon::setLanguage(SvLanguageEnglish);
        SvUrlOpener::setOpener([](const QUrl &) {});
        // Compared after SvTr, because the hook sees the translated text.
        const QString disconnected = SvTr(kDisconnected);
        QStringList asked;
        SvMessageBox::setAnswerHookForTesting([&](const SvMessageRequest &request) {
            asked.append(request.message);
            /* Keep the results when the phone goes. */
            return std::optional<int>(request.message == disconnected ? 2 : 1);
        });
        // A short status-loop interval lets the unplug be noticed within the 30-second wait; it is
        // reset to 0 once the window is gone.
        SvHandset::setStatusLoopIntervalForTesting(200);
        QTemporaryDir parent;
        {
            MainWindowController window;
            window.setAnimated(false);
            window.setUpdateActions({[](SvUpdateDelegate *) {}, nullptr, nullptr, nullptr});
            window.setScanStarter([](unsigned mask, DataDisplayViewController *screen) {
                // Unlike the arrival test, the starter runs the real parser and feeds the results
                // screen through its scan delegate.
                SvDataParse::startParse(mask, screen->makeScanDelegate());
            });
            window.show();
            window.applicationDidFinishLaunching();
            QTRY_COMPARE_WITH_TIMEOUT(window.currentScreen(), std::optional<SvScreen>(SvScreenSelectToRecover), 30000);

            window.currentViewController()->findChild<QPushButton *>(QStringLiteral("nextButton"))->click();
            auto *results = qobject_cast<DataDisplayViewController *>(window.currentViewController());
            QVERIFY(results);
            // The scan and the export each get up to kScanMs, that is 240 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(results->isScanEnd(), kScanMs);
            const MediaCount media = mediaOf(results);
            // The export must meet both kinds, so that pulling from the phone and copying local
            // files are both exercised.
            QVERIFY2(media.existing > 0 && media.existing < media.all, "the demo phone has found and existing media");

            SvRecoverController *recoverer = results->recoverController();
            int folderChoices = 0;
            recoverer->sources().chooseFolder = [&](QWidget *) {
                ++folderChoices;
                return parent.path();
            };
            std::optional<SvExportResult> ended;
            connect(recoverer, &SvRecoverController::recoverEnded, this,
                    [&ended](const SvExportResult &result) { ended = result; });
            // Ticking row 0 selects every category before Recover.
            results->findChild<QTreeWidget *>(QStringLiteral("outline"))->topLevelItem(0)->setCheckState(0, Qt::Checked);
            auto *recover = results->findChild<QPushButton *>(QStringLiteral("recoverButton"));
            QVERIFY(recover->isEnabled());
            recover->click();
            QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), kScanMs);

            QVERIFY2(ended->failed.isEmpty(), qPrintable(ended->failed.join(QLatin1Char(' '))));
            QVERIFY(!ended->cancelled);
            const QDir folder(ended->folder);
            const QStringList files = folder.entryList(QDir::Files);
            // savedFiles must equal the number of files actually in the folder.
            QCOMPARE(int(files.size()), ended->savedFiles);
            for (const char *text : {"contacts.txt", "callHistory.txt", "messages.txt"})
                QVERIFY2(files.contains(QLatin1String(text)), text);
            /* One file per media item, a second of one name numbered. */
            const QStringList textFiles{"contacts.txt", "callHistory.txt", "messages.txt", "messagesWhatsapp.txt"};
            int mediaFiles = 0;
            for (const QString &file : files)
                mediaFiles += textFiles.contains(file) ? 0 : 1;
            // Every file other than the text files counts as media, and there must be exactly one
            // per media item found by the scan.
            QCOMPARE(mediaFiles, media.all);
            QFile contacts(folder.filePath(QStringLiteral("contacts.txt")));
            QVERIFY(contacts.open(QIODevice::ReadOnly));
            // Each contact starts one "Name:" block in contacts.txt, so the block count equals the
            // number of contact results.
            QCOMPARE(int(contacts.readAll().count("Name:\n")), int(results->itemsOf(SvResultContact).size()));
            /* Every found file is a whole copy of what the scan pulled. */
            for (const SvDataItemPtr &item : results->itemsOf(SvResultPhoto)) {
                auto photo = std::static_pointer_cast<SvMediaItem>(item);
                // Only photos with a local copy are compared, by size, against that copy.
                if (photo->localPath().isEmpty())
                    continue;
                const QFileInfo copy(folder.filePath(QFileInfo(photo->localPath()).fileName()));
                QVERIFY2(copy.exists(), qPrintable(copy.filePath()));
                QCOMPARE(copy.size(), QFileInfo(photo->localPath()).size());
            }
            QCOMPARE(asked.last(), SvTr("Successfully Recovered! You can open the folder to preview your file now!"));
            QCOMPARE(folderChoices, 1);

            /* The phone goes; the results stay on "No". */
            QCOMPARE(QString::fromStdString(phone->control("unplug")), QStringLiteral("ok"));
            // The hook answers the disconnection question with 2, which keeps the results screen
            // current instead of leaving it.
            QTRY_VERIFY_WITH_TIMEOUT(asked.contains(disconnected), 30000);
            QCOMPARE(window.currentViewController(), results);
            // This Recover runs on the results kept from the unplugged phone.
            recover->click();
            QCOMPARE(asked.last(), SvTr("You have to connect your device and rescan to recover existed data."));
            QCOMPARE(folderChoices, 1);
            // Still one folder in the parent: the refused Recover made none.
            QCOMPARE(QDir(parent.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
            // The device listener stops inside the window's scope, before the window and the
            // fixture are destroyed.
            SvHandset::stopListenDevice();
        }
        SvHandset::setStatusLoopIntervalForTesting(0);
        SvMessageBox::setAnswerHookForTesting(nullptr);
        SvUrlOpener::setOpener(nullptr);
    }
};

SV_GUI_TEST_MAIN(RecoverPhoneTest)
#include "RecoverPhoneTest.moc"

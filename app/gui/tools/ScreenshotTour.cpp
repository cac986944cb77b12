// phone-salvage-screenshots: opens the program's window, lets the phone
// attached through adb arrive, and writes a picture of every screen and
// window into a folder. scripts/screenshots.sh runs it under Xvfb with the
// demo phone.
//
//   phone-salvage-screenshots --out DIR [--lang CODE]
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "MainWindowController.h"
#include "SvGuiStart.h"
#include "SvMessageBox.h"
#include "SvRecoverController.h"
#include "SvResultsLogic.h"
#include "SvUrlOpener.h"
#include "online/SvUpdate.h"
#include "platform/SvCommon.h"
#include "scan/SvDataParse.h"
#include "screens/DataDisplayViewController.h"
#include "screens/EnableUsbDebuggingViewController.h"
#include "windows/RecoverProgressWindowController.h"
#include "windows/SvFeedbackWindowController.h"
#include "windows/SvUpdateWindowController.h"
#include "results/SvResultTypes.h"
#include "views/MessagesViewController.h"

namespace {

// Pairs a --lang code with the identifier passed to SvCommon::setLanguage; main scans this table
// and an unmatched code leaves the identifier at zero, which main rejects with exit code 2.
struct Language {
    const char *code;
    int identifier;
};
constexpr Language kLanguages[] = {{"en", SvLanguageEnglish},  {"de", SvLanguageGerman},
                                   {"es", SvLanguageSpanish},  {"fr", SvLanguageFrench},
                                   {"ja", SvLanguageJapanese}, {"pt", SvLanguagePortuguese},
                                   {"ru", SvLanguageRussian}};

/* Lets the event loop run for a while (layouts, pictures, animations). */
void settle(int ms)
{
    // Runs the event loop in slices of up to 20 ms with 10 ms sleeps until the deadline passes, so
    // queued layout, paint and timer work is done while the caller blocks.
    QDeadlineTimer until(ms);
    while (!until.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Numbers and writes the pictures of one run and records whether any of them failed; the main
// window it holds must outlive it.
class Tour {
public:
    Tour(MainWindowController &window, QString folder)
        : window_(window)
        , folder_(std::move(folder))
    {
    }

    bool save(QWidget *widget, const QString &name)
    {
        // Settling first lets the widget lay out and paint before grab() renders it.
        settle(400);
        // The counter gives each file a rising two-digit prefix, so the folder lists pictures in
        // the order taken: the third picture named root becomes DIR/03-root.png, and a hundredth
        // would simply widen to 100.
        const QString path = folder_ + QStringLiteral("/%1-%2.png").arg(++count_, 2, 10, QLatin1Char('0')).arg(name);
        const bool ok = widget->grab().save(path);
        QTextStream(stdout) << (ok ? "wrote " : "could not write ") << path << Qt::endl;
        // A failed write marks the run as failed but does not stop the tour; main turns it into
        // exit code 1.
        failed_ |= !ok;
        return ok;
    }
    void screen(SvScreen index, const QString &name)
    {
        window_.setCurrentViewController(index);
        save(&window_, name);
    }
    /* A modal window opened by `open`, pictured once it shows, then closed. */
    void modal(const QString &name, const std::function<void()> &open)
    {
        // The shot is queued before open() because a modal dialog's own event loop keeps open()
        // from returning until the dialog closes; the zero-delay timer fires inside that loop,
        // pictures the active modal dialog and ends it with done(0). If no modal QDialog is active
        // after settling, the run is marked failed.
        QTimer::singleShot(0, [this, name] {
            settle(400);
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                QTextStream(stdout) << "no window for " << name << Qt::endl;
                failed_ = true;
                return;
            }
            save(dialog, name);
            dialog->done(0);
        });
        open();
    }
    /* A modal window that appears later by itself (named `objectName`):
     * pictured once it shows, then answered with `answer`. */
    void whenShown(const QString &objectName, const QString &name, int answer)
    {
        // Polls every 100 ms because the dialog appears at a moment the tour does not control; the
        // first matching dialog stops and deletes the timer, is pictured and then answered with
        // done(answer).
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, objectName, name, answer] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // Any other modal window is left alone and checked again on the next tick.
            if (!dialog || dialog->objectName() != objectName)
                return;
            poll->stop();
            poll->deleteLater();
            save(dialog, name);
            dialog->done(answer);
        });
        poll->start(100);
    }
    bool failed() const { return failed_; }

private:
    MainWindowController &window_;
    QString folder_;
    int count_ = 0;
    bool failed_ = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // --out has no default, so leaving it out gives an empty string, which is rejected below.
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the pictures."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("lang"), QStringLiteral("Language code (en de es fr ja pt ru)."),
                      QStringLiteral("CODE"), QStringLiteral("en")});
    parser.addOption({QStringLiteral("wait"), QStringLiteral("Seconds to wait for the phone."),
                      QStringLiteral("SECONDS"), QStringLiteral("60")});
    parser.process(app);

    SvGuiStart::applicationStarted(app);
    // The URL opener is replaced by one that does nothing, so no link leaves the program during
    // the tour.
    SvUrlOpener::setOpener([](const QUrl &) {});
    int identifier = 0;
    for (const Language &language : kLanguages)
        if (parser.value(QStringLiteral("lang")) == QLatin1String(language.code))
            identifier = language.identifier;
    if (!identifier || !SvCommon::setLanguage(identifier)) {
        std::fprintf(stderr, "phone-salvage-screenshots: unknown language %s\n",
                     qPrintable(parser.value(QStringLiteral("lang"))));
        return 2;
    }
    const QString folder = parser.value(QStringLiteral("out"));
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "phone-salvage-screenshots: --out DIR is needed\n");
        return 2;
    }

    MainWindowController window;
    window.setAnimated(false);
    /* No update server is asked; the tour shows the update window itself. */
    window.setUpdateActions({[](SvUpdateDelegate *) {}, [](SvUpdateDelegate *) {}, [] {}, [](SvUpdateDelegate *) {}});
    window.show();
    Tour tour(window, folder);
    // This picture is taken before applicationDidFinishLaunching, so it shows the window before
    // any phone is handled.
    tour.save(&window, QStringLiteral("no-device"));
    tour.modal(QStringLiteral("unrecognized-help"), [&window] { window.showUnrecognizedWindow(); });

    window.applicationDidFinishLaunching();
    // --wait bounds the waits for the phone, the scan and the export alike; a value that is not a
    // number converts to 0.
    QDeadlineTimer until(parser.value(QStringLiteral("wait")).toInt() * 1000);
    // Polls in 100 ms slices until the device flow reaches the select-to-recover screen or the
    // deadline passes.
    while (window.currentScreen() != SvScreenSelectToRecover && !until.hasExpired())
        settle(100);
    if (window.currentScreen() != SvScreenSelectToRecover) {
        std::fprintf(stderr, "phone-salvage-screenshots: the phone did not arrive\n");
        return 1;
    }
    tour.save(&window, QStringLiteral("categories"));

    tour.screen(SvScreenEnableUsbDebugging, QStringLiteral("usb-debugging"));
    // The extra picture is taken only when that screen really is an
    // EnableUsbDebuggingViewController.
    if (auto *debugging = qobject_cast<EnableUsbDebuggingViewController *>(window.screen(SvScreenEnableUsbDebugging))) {
        debugging->setCurrentIndex(QStringLiteral("4"));
        tour.save(&window, QStringLiteral("usb-debugging-android-6"));
    }
    tour.screen(SvScreenNoAuthorized, QStringLiteral("authorization"));
    tour.screen(SvScreenFailedDetectDevice, QStringLiteral("detection-failed"));
    tour.screen(SvScreenNoRoot, QStringLiteral("root"));
    /* A real scan of the phone, pictured while it runs and once it has ended. */
    window.setScanStarter([](unsigned mask, DataDisplayViewController *screen) {
        // The scan goes to SvDataParse with the delegate of the results screen, so the found items
        // reach that screen.
        SvDataParse::startParse(mask, screen->makeScanDelegate());
    });
    // The tour left this screen for the help screens, so it is made current again before Next is
    // pressed with 0xFF, the same mask later passed to rowsForMask.
    window.setCurrentViewController(SvScreenSelectToRecover);
    window.selectToRecoverBtnNextClicked(0xFF);
    // The fixed 2.5 s wait catches the results screen while the scan is still running.
    settle(2500);
    tour.save(&window, QStringLiteral("results-scanning"));
    auto *results = qobject_cast<DataDisplayViewController *>(window.screen(SvScreenDataDisplay));
    QDeadlineTimer scanEnd(parser.value(QStringLiteral("wait")).toInt() * 1000);
    // A null results screen ends the loop at once and is reported below as a scan that did not
    // end.
    while (results && !results->isScanEnd() && !scanEnd.hasExpired())
        settle(200);
    if (!results || !results->isScanEnd()) {
        std::fprintf(stderr, "phone-salvage-screenshots: the scan did not end\n");
        return 1;
    }
    tour.save(&window, QStringLiteral("results-ended"));
    /* Category tables, each made current through the outline. */
    const auto category = [&](unsigned type, const QString &name, const std::function<void()> &prepare = {}) {
        // Maps the result type to its outline row among the rows for mask 0xFF, makes that row
        // current, runs prepare and saves; a missing outline, row or view prints a note and skips
        // the picture without marking the run failed.
        auto *outline = results->findChild<QTreeWidget *>(QStringLiteral("outline"));
        const int row = SvResultsLogic::rowOfResultType(SvResultsLogic::rowsForMask(0xFF), type);
        if (!outline || row < 0 || !results->categoryView(type)) {
            QTextStream(stdout) << "no items for " << name << Qt::endl;
            return;
        }
        outline->setCurrentItem(outline->topLevelItem(row));
        if (prepare)
            prepare();
        tour.save(&window, name);
    };
    category(SvResultContact, QStringLiteral("results-contacts"));
    category(SvResultCall, QStringLiteral("results-call-history"));
    category(SvResultMessages, QStringLiteral("results-conversation"), [results] {
        /* The longest of the first conversations shows the most bubbles. */
        auto *view = qobject_cast<MessagesViewController *>(results->categoryView(SvResultMessages));
        // most starts at -1 so even a conversation with no messages can win; only the first 40
        // rows are checked and ties keep the earlier row, so counts 3, 9, 9 pick row 1.
        int best = 0;
        qsizetype most = -1;
        for (int row = 0; view && row < std::min(view->visible()->rowCount(), 40); ++row) {
            auto *conversation = dynamic_cast<const MessagesInfo *>(view->visible()->itemAt(row).get());
            if (conversation && conversation->messageCount() > most) {
                most = conversation->messageCount();
                best = row;
            }
        }
        if (view)
            view->setCurrentRow(best);
    });
    category(SvResultWhatsApp, QStringLiteral("results-whatsapp"));
    /* The media grids, once the cells on screen have their thumbnails. */
    const auto thumbnails = [] { settle(2500); };
    category(SvResultWhatsAppMedia, QStringLiteral("results-whatsapp-attachments"), thumbnails);
    category(SvResultPhoto, QStringLiteral("results-gallery"), thumbnails);
    category(SvResultVideo, QStringLiteral("results-videos"), thumbnails);
    category(SvResultAudio, QStringLiteral("results-audio"));
    category(SvResultDocument, QStringLiteral("results-documents"));
    tour.modal(QStringLiteral("back-question"), [&window] { window.dataDisplayBtnBackClicked(); });
    // The disconnect question is opened directly through SvMessageBox, with no real disconnect.
    tour.modal(QStringLiteral("disconnected-question"), [] {
        SvMessageBox::questionMessage(SvTr("The device has been disconnected. Please re-connected device and scan "
                                           "it again. Would you like to restart the scan?"));
    });
    tour.modal(QStringLiteral("about"), [&window] { window.showAboutWindow(); });

    /* The export of every item found: its progress window (held at a
     * figure, the real export is too quick to catch), then the closing
     * message of the real export. */
    {
        // The progress window is held at 42.5 and finished inside its own block, so it is gone
        // before the real export starts.
        RecoverProgressWindowController progress(&window);
        progress.languageChanged();
        progress.updateProgress(42.5);
        progress.open();
        tour.save(&progress, QStringLiteral("recover-progress"));
        progress.finish();
    }
    QTemporaryDir exportParent;
    // The folder chooser returns a temporary folder, so no dialog asks and the exported files
    // vanish with exportParent when main ends.
    results->recoverController()->sources().chooseFolder = [&exportParent](QWidget *) { return exportParent.path(); };
    bool exported = false;
    // recoverEnded sets the flag that ends the wait below; the window is the connection's context
    // object.
    QObject::connect(results->recoverController(), &SvRecoverController::recoverEnded, &window,
                     [&exported] { exported = true; });
    // Checking the first outline row gives the export something selected.
    results->findChild<QTreeWidget *>(QStringLiteral("outline"))->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Armed before the click, since the closing message appears while the export runs; it is
    // answered with 1.
    tour.whenShown(QStringLiteral("messageBox"), QStringLiteral("recover-done"), 1);
    results->findChild<QPushButton *>(QStringLiteral("recoverButton"))->click();
    QDeadlineTimer exportEnd(parser.value(QStringLiteral("wait")).toInt() * 1000);
    // If the deadline passes the tour carries on without marking a failure.
    while (!exported && !exportEnd.hasExpired())
        settle(200);

    /* The update window's pages, the updater answered here. */
    window.needUpdateToVersion(
        QStringLiteral("9.1.0.0"),
        SvUpdate::description({{QStringLiteral("9.1.0.0"),
                                {QStringLiteral("Scans find more deleted messages."),
                                 QStringLiteral("Exports keep the names of the files.")}},
                               {QStringLiteral("9.0.0.0"), {QStringLiteral("A new look.")}}}));
    SvUpdateWindowController *update = window.updateWindow();
    tour.save(update, QStringLiteral("update-offer"));
    // Each flow call below drives the update window to another page, pictured in turn; the
    // download figures are fixed byte counts formatted through sizeToString.
    update->findChild<QPushButton *>(QStringLiteral("updateNowButton"))->click();
    update->flow().downloadProgress(37.4, SvCommon::sizeToString(1258291) + QStringLiteral("/S"),
                                    SvCommon::sizeToString(15938355), SvCommon::sizeToString(42614784));
    tour.save(update, QStringLiteral("update-downloading"));
    update->close();
    tour.save(update, QStringLiteral("update-stop"));
    update->flow().downloadError({DownloadError::CannotConnect, QStringLiteral("Can not connect to server.")});
    tour.save(update, QStringLiteral("update-failure"));
    update->flow().downloadCompleted();
    tour.save(update, QStringLiteral("update-completed"));
    update->setQuitAndUpdate(nullptr);
    update->hide();
    window.showUpdateWindow();
    tour.save(update, QStringLiteral("update-checking"));
    // An empty version with no description drives the window to its no-update page.
    update->flow().needUpdateToVersion(QString(), {});
    tour.save(update, QStringLiteral("update-no-update"));
    update->hide();

    /* The feedback window, then its answer to an address it refuses. */
    window.showFeedbackWindow();
    SvFeedbackWindowController *feedback = window.feedbackWindow();
    tour.save(feedback, QStringLiteral("feedback"));
    // The fields are found by object name, filled and submitted so the window's answer to the
    // refused address can be pictured.
    feedback->findChild<QLineEdit *>(QStringLiteral("feedbackEmail"))->setText(QStringLiteral("ann@example"));
    feedback->findChild<QPlainTextEdit *>(QStringLiteral("feedbackMessage"))
        ->setPlainText(QStringLiteral("The scan found my old photos. Thank you!"));
    feedback->findChild<QPushButton *>(QStringLiteral("feedbackOkButton"))->click();
    tour.save(feedback, QStringLiteral("feedback-invalid-address"));
    feedback->close();
    // stdout is flushed by hand because _Exit skips destructors and the normal flushing of C
    // streams.
    std::fflush(stdout);
    /* The bridge's loops have no stop of their own. */
    std::_Exit(tour.failed() ? 1 : 0);
}

#ifndef SV_UPDATEWINDOWCONTROLLER_H
#define SV_UPDATEWINDOWCONTROLLER_H

/* The update window: six pages over SvUpdateFlow, which decides what each
 * button and each event of the updater does. "Checking" checks, "NoUpdate"
 * and "HaveUpdate" (with the release notes) answer, "Updating" shows the
 * download, "Stop" asks before a download is abandoned, "Failure" offers
 * to try again. Closing while the image downloads asks "Stop" instead;
 * once the verified image is ready, closing the window quits and updates. */

#include <QDialog>

#include <functional>
#include <memory>

#include "online/SvUpdateFlow.h"
#include "platform/SvDotsDoing.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

class SvUpdateWindowController : public QDialog, private SvDotsReceiver {
    Q_OBJECT
public:
    explicit SvUpdateWindowController(QWidget *parent = nullptr, SvUpdateActions actions = SvUpdateActions::shared());
    ~SvUpdateWindowController() override;

    /* Shows the window on "Checking" and starts a check. */
    void showChecking();
    /* Shows the window offering `version` (the start-up check found it). */
    void showOffer(const QString &version, const QList<SvStyledRun> &description);

    SvUpdateFlow &flow() { return *flow_; }
    QString currentPage() const;

    /* What closing with the image ready does: by default the application
     * quits and the update script installs the image. */
    void setQuitAndUpdate(std::function<void()> quit) { quitAndUpdate_ = std::move(quit); }

    void languageChanged();

public Q_SLOTS:
    /* Escape and the window's close button: refused while downloading. */
    void reject() override;

private:
    /* A page: its content (beside a dialog icon when one is named) above
     * its buttons. */
    QWidget *makePage(const char *name, const char *icon, QWidget *content,
                      std::initializer_list<QPushButton *> buttons);
    QPushButton *button(const char *objectName, SvUpdateFlow::Button pressed);
    void present();
    static QString failureText(const SvUpdateView &view);
    void closed();
    void dotsString(const QString &dots) override;

    std::unique_ptr<SvUpdateFlow> flow_;
    std::function<void()> quitAndUpdate_;
    bool inDots_ = false;
    QString dots_;
    QString notesHtml_;

    QStackedWidget *pages_;
    QLabel *checkingLabel_;
    QLabel *noUpdateLabel_;
    QTextBrowser *notes_;
    QLabel *statusLabel_;
    QProgressBar *bar_;
    QLabel *speedLabel_;
    QLabel *sizeLabel_;
    QLabel *percentLabel_;
    QLabel *stopLabel_;
    QLabel *failureLabel_;
    QPushButton *noUpdateOk_;
    QPushButton *updateNow_;
    QPushButton *haveUpdateCancel_;
    QPushButton *action_;
    QPushButton *updatingCancel_;
    QPushButton *stopYes_;
    QPushButton *stopCancel_;
    QPushButton *tryAgain_;
    QPushButton *failureCancel_;
};

#endif

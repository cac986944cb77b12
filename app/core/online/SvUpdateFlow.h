#ifndef SV_UPDATE_FLOW_H
#define SV_UPDATE_FLOW_H

/* What the update window shows and does, without widgets: its page, its
 * state, the notes, the progress texts and the answers to its buttons. The
 * window shows view() after each change and closes when closeRequested
 * becomes true. */

#include <QList>
#include <QString>

#include <functional>

#include "SvExport.h"
#include "online/SvUpdate.h"

struct SV_API SvUpdateView {
    /* Page (tab) identifiers. */
    static constexpr const char *kChecking = "Checking";
    static constexpr const char *kNoUpdate = "NoUpdate";
    static constexpr const char *kHaveUpdate = "HaveUpdate";
    static constexpr const char *kUpdating = "Updating";
    static constexpr const char *kStop = "Stop";
    static constexpr const char *kFailure = "Failure";

    enum State { Checking = 0, Updating = 1, Closed = 2, Downloaded = 3 };

    QString page;
    int state = Checking;
    bool ready = false; /* the verified image is complete */
    bool closeRequested = false;

    QString version;           /* the offered version */
    QList<SvStyledRun> notes;  /* the description for the notes view */
    QString failure;           /* why the last download failed */
    int failureCode = 0;       /* its DownloadError code (or SvUpdate::kNotVerified) */

    double percent = 0;
    QString speedText;
    QString sizeText;    /* "downloaded / total" */
    QString percentText; /* "12.5 %" */
    QString statusText;
    QString actionTitle;
    bool actionEnabled = false;
    bool actionDone = false;
};

/* What the flow asks of the updater: by default the shared SvUpdate;
 * windows under test answer themselves. */
struct SV_API SvUpdateActions {
    std::function<void(SvUpdateDelegate *)> check;
    std::function<void(SvUpdateDelegate *)> startDownload;
    std::function<void()> stopDownload;
    std::function<void(SvUpdateDelegate *)> forget;

    static SvUpdateActions shared();
};

class SV_API SvUpdateFlow : public SvUpdateDelegate {
public:
    enum class Button { Ok, UpdateNow, Cancel, Yes, TryAgain };

    /* `changed` is called after every change of view(). */
    explicit SvUpdateFlow(std::function<void()> changed, SvUpdateActions actions = SvUpdateActions::shared());
    ~SvUpdateFlow() override;

    const SvUpdateView &view() const { return view_; }

    /* Opening "Checking" starts a check; opening "Updating" shows the
     * progress page. */
    void open(const QString &page);
    void press(Button button);
    /* The window's own close: refused while the image downloads (the
     * "Stop" page opens instead). */
    bool mayClose();
    /* The window has closed: stops the download; true when the verified
     * image is ready and the application should quit and update. */
    bool windowClosed();

    void needUpdateToVersion(const QString &version, const QList<SvStyledRun> &info) override;
    void downloadProgress(double percent, const QString &speed, const QString &downloaded,
                          const QString &total) override;
    void downloadCompleted() override;
    void downloadError(const DownloadError &error) override;

private:
    void startImageDownload();
    void stopDownload();
    void close();
    void show(const QString &page);

    SvUpdateView view_;
    std::function<void()> changed_;
    SvUpdateActions actions_;
};

#endif

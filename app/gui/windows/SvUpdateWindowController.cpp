/*
 * Builds the six-page update dialog and renders SvUpdateFlow's view into it. button() wires every
 * button to flow_->press with its Button value. The show methods open a page in the flow and bring
 * the window forward. The flow reports each change by calling present, which switches to the named
 * page, starts or stops the dots animation for Checking, refreshes notes, progress and button
 * states, and then re-applies every translated text. Escape and the close button go through
 * reject, which asks the flow first. The finished signal reaches closed, which may run
 * quitAndUpdate_.
 */
#include "SvUpdateWindowController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "SvStyle.h"
#include "online/SvUpdate.h"
#include "platform/SvCommon.h"
#include "platform/SvDebug.h"

namespace {
constexpr int kBarSteps = 1000; /* tenths of a percent */
} // namespace

SvUpdateWindowController::SvUpdateWindowController(QWidget *parent, SvUpdateActions actions)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("updateWindow"));
    setWindowTitle(QStringLiteral("Phone Salvage"));
    setMinimumSize(520, 360);
    // The default action only logs when exitAndUpdate returns false; setQuitAndUpdate replaces it.
    quitAndUpdate_ = [] {
        if (!SvUpdate::sharedInstance().exitAndUpdate())
            SV_LOG(QStringLiteral("the update image is not installed"));
    };

    checkingLabel_ = SvStyle::text(QStringLiteral("checkingLabel"));
    noUpdateLabel_ = SvStyle::text(QStringLiteral("noUpdateLabel"));
    notes_ = new QTextBrowser;
    notes_->setObjectName(QStringLiteral("notesView"));
    notes_->setOpenLinks(false);
    statusLabel_ = SvStyle::text(QStringLiteral("updateStatusLabel"));
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("updateProgressBar"));
    bar_->setRange(0, kBarSteps);
    bar_->setTextVisible(false);
    speedLabel_ = SvStyle::text(QStringLiteral("updateSpeedLabel"));
    sizeLabel_ = SvStyle::text(QStringLiteral("updateSizeLabel"));
    percentLabel_ = SvStyle::text(QStringLiteral("updatePercentLabel"));
    for (QLabel *label : {speedLabel_, sizeLabel_, percentLabel_})
        label->setWordWrap(false);
    stopLabel_ = SvStyle::text(QStringLiteral("stopLabel"));
    failureLabel_ = SvStyle::text(QStringLiteral("failureLabel"));

    using Button = SvUpdateFlow::Button;
    noUpdateOk_ = button("noUpdateOkButton", Button::Ok);
    updateNow_ = button("updateNowButton", Button::UpdateNow);
    haveUpdateCancel_ = button("haveUpdateCancelButton", Button::Cancel);
    // action_ and noUpdateOk_ both send Button::Ok, and press receives nothing else that tells
    // them apart.
    action_ = button("updateActionButton", Button::Ok);
    updatingCancel_ = button("updatingCancelButton", Button::Cancel);
    stopYes_ = button("stopYesButton", Button::Yes);
    stopCancel_ = button("stopCancelButton", Button::Cancel);
    tryAgain_ = button("tryAgainButton", Button::TryAgain);
    failureCancel_ = button("failureCancelButton", Button::Cancel);

    auto *progress = new QWidget;
    auto *progressLayout = new QVBoxLayout(progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(10);
    progressLayout->addWidget(statusLabel_);
    progressLayout->addWidget(bar_);
    auto *figures = new QHBoxLayout;
    figures->addWidget(speedLabel_);
    figures->addStretch(1);
    figures->addWidget(sizeLabel_);
    figures->addSpacing(16);
    figures->addWidget(percentLabel_);
    progressLayout->addLayout(figures);

    pages_ = new QStackedWidget;
    // present looks pages up by object name, so this order only decides which page is current
    // before the first present: Checking.
    pages_->addWidget(makePage(SvUpdateView::kChecking, nullptr, checkingLabel_, {}));
    pages_->addWidget(makePage(SvUpdateView::kNoUpdate, "dialog_icon_successful", noUpdateLabel_, {noUpdateOk_}));
    pages_->addWidget(makePage(SvUpdateView::kHaveUpdate, nullptr, notes_, {haveUpdateCancel_, updateNow_}));
    pages_->addWidget(makePage(SvUpdateView::kUpdating, nullptr, progress, {updatingCancel_, action_}));
    pages_->addWidget(makePage(SvUpdateView::kStop, "dialog_icon_question", stopLabel_, {stopCancel_, stopYes_}));
    pages_->addWidget(makePage(SvUpdateView::kFailure, "dialog_icon_error", failureLabel_, {failureCancel_, tryAgain_}));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->addWidget(pages_);

    // finished is emitted both for done from present and for an accepted reject, so closed runs on
    // every way the dialog closes.
    connect(this, &QDialog::finished, this, &SvUpdateWindowController::closed);
    // flow_ must exist before languageChanged, which reads flow_->view(). The constructor does not
    // call present, so the page stays on Checking until the flow reports.
    flow_ = std::make_unique<SvUpdateFlow>([this] { present(); }, std::move(actions));
    languageChanged();
}

SvUpdateWindowController::~SvUpdateWindowController()
{
    // Called unconditionally because the window can be destroyed while Checking still has it
    // registered as a dots delegate.
    SvDotsDoing::removeDelegate(this);
    /* The flow forgets itself with the updater before the widgets go. */
    flow_.reset();
}

QPushButton *SvUpdateWindowController::button(const char *objectName, SvUpdateFlow::Button pressed)
{
    QPushButton *b = SvStyle::primaryButton(QLatin1String(objectName));
    // pressed is captured by value, so each button always sends its own fixed Button.
    connect(b, &QPushButton::clicked, this, [this, pressed] { flow_->press(pressed); });
    return b;
}

QWidget *SvUpdateWindowController::makePage(const char *name, const char *icon, QWidget *content,
                                            std::initializer_list<QPushButton *> buttons)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // A QTextBrowser (the release notes) takes the spare height. Any other content is centred
    // vertically between two stretches.
    const bool fills = qobject_cast<QTextBrowser *>(content) != nullptr;
    if (!fills)
        layout->addStretch(1);
    if (icon) {
        auto *withIcon = new QHBoxLayout;
        withIcon->setSpacing(18);
        withIcon->addWidget(SvStyle::picture(QString(), QLatin1String(icon), 56, 56), 0, Qt::AlignTop);
        withIcon->addWidget(content, 1);
        layout->addLayout(withIcon);
    } else {
        layout->addWidget(content, fills ? 1 : 0);
    }
    layout->addStretch(fills ? 0 : 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *b : buttons)
        row->addWidget(b);
    layout->addLayout(row);
    return page;
}

QString SvUpdateWindowController::currentPage() const
{
    // Returns an empty string when no page is current.
    return pages_->currentWidget() ? pages_->currentWidget()->objectName() : QString();
}

void SvUpdateWindowController::showChecking()
{
    // The flow is told first; then the window is shown, raised and activated.
    flow_->open(QLatin1String(SvUpdateView::kChecking));
    show();
    raise();
    activateWindow();
}

void SvUpdateWindowController::showOffer(const QString &version, const QList<SvStyledRun> &description)
{
    flow_->needUpdateToVersion(version, description);
    show();
    raise();
    activateWindow();
}

void SvUpdateWindowController::present()
{
    const SvUpdateView &view = flow_->view();
    // done is only called on a visible window. done emits finished, which runs closed.
    if (view.closeRequested) {
        if (isVisible())
            done(QDialog::Accepted);
        return;
    }
    if (QWidget *page = pages_->findChild<QWidget *>(view.page, Qt::FindDirectChildrenOnly))
        pages_->setCurrentWidget(page);

    const bool checking = view.page == QLatin1String(SvUpdateView::kChecking);
    // Comparing with inDots_ adds the delegate once on entering Checking and removes it once on
    // leaving, however often present runs. dots_ is cleared so the dots start empty.
    if (checking != inDots_) {
        inDots_ = checking;
        dots_.clear();
        if (checking)
            SvDotsDoing::addDelegate(this);
        else
            SvDotsDoing::removeDelegate(this);
    }
    const QString notes = SvUpdate::descriptionHtml(view.notes);
    if (notes != notesHtml_) { /* progress events come often; the notes rarely change */
        notesHtml_ = notes;
        notes_->setHtml(notes);
    }
    // The percent is clamped to 0..100 and scaled to kBarSteps with rounding. For example, 42.37
    // gives 42.37 * 1000 / 100 + 0.5 = 424.2, which truncates to 424.
    bar_->setValue(int(qBound(0.0, view.percent, 100.0) * kBarSteps / 100 + 0.5));
    speedLabel_->setText(view.speedText);
    sizeLabel_->setText(view.sizeText);
    percentLabel_->setText(view.percentText);
    action_->setEnabled(view.actionEnabled);
    action_->setProperty("done", view.actionDone);
    // This runs after every present because the status, failure and action texts depend on the
    // view.
    languageChanged();
}

void SvUpdateWindowController::languageChanged()
{
    const SvUpdateView &view = flow_->view();
    checkingLabel_->setText(SvTr("Checking for updates, please wait") + dots_);
    noUpdateLabel_->setText(SvTr("You are using the latest version."));
    // Any non-empty statusText shows "Completed!"; statusText's own words are never displayed.
    statusLabel_->setText(view.statusText.isEmpty() ? SvTr("Downloading the update...") : SvTr("Completed!"));
    stopLabel_->setText(SvTr("Are you sure you want to stop the update?"));
    failureLabel_->setText(failureText(view));
    noUpdateOk_->setText(SvTr("OK"));
    updateNow_->setText(SvTr("Update Now"));
    action_->setText(view.actionDone ? SvTr("Update Completed") : SvTr("Update Now"));
    for (QPushButton *cancel : {haveUpdateCancel_, updatingCancel_, stopCancel_, failureCancel_})
        cancel->setText(SvTr("Cancel"));
    stopYes_->setText(SvTr("Yes"));
    tryAgain_->setText(SvTr("Try Again"));
}

QString SvUpdateWindowController::failureText(const SvUpdateView &view)
{
    // CannotConnect and kNotVerified each get their own sentence. Any other code uses the generic
    // sentence, followed by view.failure on a new line when it is not empty.
    switch (view.failureCode) {
    case DownloadError::CannotConnect:
        return SvTr("Can not connect to server.");
    case SvUpdate::kNotVerified:
        /* Nothing of it is kept or run. */
        return SvTr("The downloaded update could not be verified and was deleted.");
    default: /* the transfer's own words, for a report */
        return view.failure.isEmpty() ? SvTr("The update could not be downloaded.")
                                      : SvTr("The update could not be downloaded.") + QLatin1Char('\n') + view.failure;
    }
}

void SvUpdateWindowController::dotsString(const QString &dots)
{
    dots_ = dots;
    // Only the checking label carries the dots. They are kept in dots_ so that languageChanged
    // rebuilds the same text.
    checkingLabel_->setText(SvTr("Checking for updates, please wait") + dots_);
}

void SvUpdateWindowController::reject()
{
    // When the flow refuses, the dialog stays open and finished is not emitted.
    if (flow_->mayClose())
        QDialog::reject();
}

void SvUpdateWindowController::closed()
{
    // A window closed while on Checking would otherwise stay registered for dots.
    if (inDots_) {
        inDots_ = false;
        SvDotsDoing::removeDelegate(this);
    }
    // The flow's windowClosed result decides whether to quit and update. A null function set
    // through setQuitAndUpdate turns the step off.
    if (flow_->windowClosed() && quitAndUpdate_)
        quitAndUpdate_();
}

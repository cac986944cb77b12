/*
 * Shows a modal progress window for a running export. updateProgress shows a clamped percentage on
 * a thousand-step bar and in a one-decimal label. Close attempts are ignored until finish sets
 * finishing_ and ends the dialog. Cancel disables itself before telling the delegate, so the
 * delegate hears of it once.
 */
#include "RecoverProgressWindowController.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "SvStyle.h"
#include "platform/SvCommon.h"

namespace {
/* The bar counts tenths of a percent, as the label shows them. */
constexpr int kBarSteps = 1000;
} // namespace

RecoverProgressWindowController::RecoverProgressWindowController(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("recoverProgressWindow"));
    setWindowTitle(QStringLiteral("Phone Salvage"));
    setModal(true);
    setMinimumWidth(460);

    waitLabel_ = SvStyle::text(QStringLiteral("recoverWaitLabel"));
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("recoverProgressBar"));
    bar_->setRange(0, kBarSteps);
    bar_->setTextVisible(false);
    percentLabel_ = SvStyle::text(QStringLiteral("recoverPercentLabel"));
    percentLabel_->setWordWrap(false);
    // The label is sized for its widest text up front, so the bar does not shift as the digits
    // change.
    percentLabel_->setMinimumWidth(percentLabel_->fontMetrics().horizontalAdvance(QStringLiteral("100.0 %")) + 8);
    percentLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cancel_ = SvStyle::primaryButton(QStringLiteral("recoverCancelButton"));
    connect(cancel_, &QPushButton::clicked, this, &RecoverProgressWindowController::cancelClicked);

    auto *barRow = new QHBoxLayout;
    barRow->addWidget(bar_, 1);
    barRow->addWidget(percentLabel_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(14);
    layout->addWidget(waitLabel_);
    layout->addLayout(barRow);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    // The view is reset before the texts are set, so the window opens at 0 percent with Cancel
    // enabled.
    resetView();
    languageChanged();
}

void RecoverProgressWindowController::resetView()
{
    finishing_ = false;
    updateProgress(0);
    cancel_->setEnabled(true);
}

void RecoverProgressWindowController::updateProgress(double percent)
{
    // Out-of-range input is clamped: -5 shows 0 and 120 shows 100.
    const double shown = qBound(0.0, percent, 100.0);
    // Adding 0.5 rounds to the nearest step. Example: 37.46 gives 374.6 + 0.5 = 375.1, so the bar
    // shows 375 and the label 37.5 %.
    bar_->setValue(int(shown * kBarSteps / 100 + 0.5));
    percentLabel_->setText(QString::asprintf("%.1f %%", shown));
}

void RecoverProgressWindowController::finish()
{
    // The flag is set before done(), so any close event that arrives while finishing is let
    // through.
    finishing_ = true;
    done(QDialog::Accepted);
}

void RecoverProgressWindowController::languageChanged()
{
    waitLabel_->setText(SvTr("Recovering now, please wait..."));
    cancel_->setText(SvTr("Cancel"));
}

void RecoverProgressWindowController::closeEvent(QCloseEvent *event)
{
    // Without finishing_, every close request is refused.
    if (!finishing_)
        event->ignore();
}

void RecoverProgressWindowController::cancelClicked()
{
    // Disabled first, so a second click cannot reach the delegate again.
    cancel_->setEnabled(false);
    // Without a delegate, the click only disables the button.
    if (delegate_)
        delegate_->recoverCancelled();
}

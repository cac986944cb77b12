/*
 * Builds the screen shown when the phone could not be detected: a heading, an intro and four
 * numbered steps in a centred block. Step 1 is a "1. Click" label followed by an inline Retry
 * link. The constructor creates every label and then calls languageChanged, which alone sets their
 * texts, so a language switch only needs that call again. Retry restarts the adb server on a
 * background thread and re-enables the link on the main thread once the restart returns.
 */
#include "FailedDetectDeviceViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "SvStyle.h"
#include "device/SvHandset.h"
#include "platform/SvCommon.h"
#include "platform/SvDispatch.h"

FailedDetectDeviceViewController::FailedDetectDeviceViewController(QWidget *parent)
    : SvViewController(parent)
{
    setObjectName(QStringLiteral("FailedDetectDeviceView"));
    heading_ = SvStyle::heading(QStringLiteral("failedDetectHeading"));
    intro_ = SvStyle::text(QStringLiteral("failedDetectIntro"));
    clickText_ = SvStyle::text(QStringLiteral("failedDetectStep1"));
    clickText_->setWordWrap(false);
    retryLink_ = SvStyle::link(QStringLiteral("retryLink"));
    connect(retryLink_, &QLabel::linkActivated, this, &FailedDetectDeviceViewController::retry);

    auto *firstStep = new QHBoxLayout;
    firstStep->setSpacing(6);
    firstStep->addWidget(clickText_);
    firstStep->addWidget(retryLink_);
    firstStep->addStretch(1);

    // The texts are short: the block is as wide as its longest line and
    // centred, instead of hanging on the left of a wide column.
    auto *block = new QWidget;
    auto *lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(14);
    lines->addWidget(heading_);
    lines->addSpacing(8);
    lines->addWidget(intro_);
    lines->addLayout(firstStep);
    // steps_ holds steps 2 to 4, so i + 2 names them: i = 0 gives failedDetectStep2 and i = 2
    // gives failedDetectStep4; step 1 is split across clickText_ and retryLink_.
    for (int i = 0; i < 3; i++) {
        steps_[i] = SvStyle::text(QStringLiteral("failedDetectStep%1").arg(i + 2));
        lines->addWidget(steps_[i]);
    }
    for (QLabel *label : {heading_, intro_})
        label->setWordWrap(false);
    for (QLabel *label : steps_)
        label->setWordWrap(false);

    QVBoxLayout *column = SvStyle::centredColumn(this, 560);
    column->addWidget(block, 0, Qt::AlignHCenter);

    languageChanged();
}

void FailedDetectDeviceViewController::retry()
{
    // The link stays disabled while the restart runs, so further clicks cannot start another one
    // at the same time.
    retryLink_->setEnabled(false);
    // A QPointer becomes null if the label is destroyed before the background work ends, so the
    // callback then skips it instead of touching a deleted widget.
    QPointer<QLabel> link = retryLink_;
    SvDispatch::background([link] {
        SvHandset::startAdbServer();
        // The widget is touched only from the main thread, through SvDispatch::mainSync, because
        // Qt widgets belong to the GUI thread.
        SvDispatch::mainSync([link] {
            if (link)
                link->setEnabled(true);
        });
    });
}

void FailedDetectDeviceViewController::languageChanged()
{
    heading_->setText(SvTr("Failed to detect your device"));
    intro_->setText(SvTr("Please try one of options beblow:"));
    clickText_->setText(SvTr("1. Click"));
    SvStyle::setLinkText(retryLink_, SvTr("Retry"));
    steps_[0]->setText(SvTr("2. Re-Connect your device"));
    steps_[1]->setText(SvTr("3. Please try another USB cable"));
    steps_[2]->setText(SvTr("4. Restart your device"));
}

/*
 * Builds the not-rooted screen: the device name, three status rows of icon and text, and an
 * Advanced Root button that reports to the delegate if one is set. The first two rows show done
 * and the last shows failed. willAppear refreshes the device name on each appearance, while
 * languageChanged sets the fixed texts.
 */
#include "NoRootViewController.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "SvStyle.h"
#include "platform/SvCommon.h"
#include "screens/SvDeviceLabel.h"

NoRootViewController::NoRootViewController(QWidget *parent)
    : SvViewController(parent)
{
    setObjectName(QStringLiteral("NoRootView"));
    deviceLabel_ = SvStyle::heading(QStringLiteral("deviceLabel"));
    // Plain text makes the manufacturer and model from the phone show literally, never as markup.
    deviceLabel_->setTextFormat(Qt::PlainText);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(16);
    const char *icons[3] = {"status_done", "status_done", "status_failed"};
    for (int i = 0; i < 3; i++) {
        // Icons are 22 by 22 in column 0, top-aligned so they sit by the first line of a wrapped
        // text; object names run rootStepIcon1 to rootStepIcon3.
        grid->addWidget(SvStyle::picture(QStringLiteral("rootStepIcon%1").arg(i + 1), QLatin1String(icons[i]), 22, 22),
                        i, 0, Qt::AlignTop);
        lines_[i] = SvStyle::text(QStringLiteral("rootStep%1").arg(i + 1));
        grid->addWidget(lines_[i], i, 1);
    }
    // Only the text column stretches, so the icons keep their width.
    grid->setColumnStretch(1, 1);

    advancedRoot_ = SvStyle::primaryButton(QStringLiteral("advancedRootButton"));
    connect(advancedRoot_, &QPushButton::clicked, this, [this] {
        if (delegate())
            delegate()->noRootBtnAdvancedRootClicked(advancedRoot_);
    });

    QVBoxLayout *column = SvStyle::centredColumn(this, 720);
    column->addWidget(deviceLabel_);
    column->addLayout(grid);
    column->addSpacing(12);
    column->addWidget(advancedRoot_, 0, Qt::AlignRight);
    languageChanged();
}

void NoRootViewController::willAppear()
{
    deviceLabel_->setText(svDeviceLabelText());
}

void NoRootViewController::languageChanged()
{
    lines_[0]->setText(SvTr("Checking device information completed."));
    lines_[1]->setText(SvTr("Further analyzing device completed."));
    lines_[2]->setText(SvTr("Root failed. Click the Advanced Root button to root phone successfully for scanning "
                            "deleted data completedly."));
    advancedRoot_->setText(SvTr("Advanced Root"));
}

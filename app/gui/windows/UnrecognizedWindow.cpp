/*
 * Builds a fixed-width help dialog of four wrapped text lines and an OK button that accepts it.
 * languageChanged fills in the texts and then fits the fixed height to them.
 */
#include "UnrecognizedWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "SvStyle.h"
#include "platform/SvCommon.h"

UnrecognizedWindow::UnrecognizedWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("unrecognizedWindow"));
    setWindowTitle(QStringLiteral("Phone Salvage"));
    setFixedWidth(560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(12);
    // lines_ has exactly four slots, matching the loop bound. Object names run from
    // unrecognizedLine1 to unrecognizedLine4, and only the first line gets extra space below it.
    for (int i = 0; i < 4; i++) {
        lines_[i] = SvStyle::text(QStringLiteral("unrecognizedLine%1").arg(i + 1));
        layout->addWidget(lines_[i]);
        if (i == 0)
            layout->addSpacing(4);
    }
    ok_ = new QPushButton;
    ok_->setObjectName(QStringLiteral("unrecognizedOkButton"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    layout->addSpacing(8);
    layout->addWidget(ok_, 0, Qt::AlignRight);
    // Runs last, so the height is measured with every widget already in the layout.
    languageChanged();
}

void UnrecognizedWindow::languageChanged()
{
    lines_[0]->setText(SvTr("If your phone can not be recognized, please try the following steps."));
    lines_[1]->setText(SvTr("1. Please check your USB connection first, and keep the dvice turned on."));
    lines_[2]->setText(SvTr("2. Try to plug out and replug in your device or simple change a USB interface."));
    lines_[3]->setText(SvTr("3. Find the connection message from the notification bar, and change the charging "
                            "mode option to MTP."));
    ok_->setText(SvTr("OK"));
    /* As tall as the wrapped texts need at the window's width. */
    setFixedHeight(layout()->totalHeightForWidth(width()));
}

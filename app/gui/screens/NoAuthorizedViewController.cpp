/*
 * Builds the not-authorised screen: a centred title, a sentence with one phrase highlighted in
 * green, a 360 by 250 picture and a Show Again button, with every text set by languageChanged.
 */
#include "NoAuthorizedViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "SvStyle.h"
#include "platform/SvCommon.h"

NoAuthorizedViewController::NoAuthorizedViewController(QWidget *parent)
    : SvViewController(parent)
{
    setObjectName(QStringLiteral("NoAuthorizedView"));
    title_ = SvStyle::heading(QStringLiteral("noAuthorizedTitle"));
    title_->setAlignment(Qt::AlignCenter);
    text_ = SvStyle::text(QStringLiteral("noAuthorizedText"));
    // Rich text lets the markup built by SvStyle::highlighted in languageChanged be rendered
    // rather than shown literally.
    text_->setTextFormat(Qt::RichText);
    text_->setAlignment(Qt::AlignCenter);
    QLabel *picture = SvStyle::picture(QStringLiteral("authorizePicture"), QStringLiteral("authorize_phone"), 360, 250);
    showAgain_ = SvStyle::primaryButton(QStringLiteral("showAgainButton"));
    // With no delegate set the click does nothing; the button itself is passed on as the sender.
    connect(showAgain_, &QPushButton::clicked, this, [this] {
        if (delegate())
            delegate()->enableUsbDebuggingBtnShowAgainClicked(showAgain_);
    });

    QVBoxLayout *column = SvStyle::centredColumn(this, 760);
    column->addWidget(title_);
    column->addWidget(text_);
    column->addSpacing(16);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(showAgain_, 0, Qt::AlignHCenter);
    languageChanged();
}

void NoAuthorizedViewController::languageChanged()
{
    title_->setText(SvTr("Please try the ways bellow to connect your device again."));
    text_->setText(SvStyle::highlighted(
        SvTr("If the OS version is 4.2.2 above, please authorize your PC via your device as below."),
        SvTr("OS version is 4.2.2 above"), SvStyle::kHighlightGreen));
    showAgain_->setText(SvTr("Show Again"));
}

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
    text_->setTextFormat(Qt::RichText);
    text_->setAlignment(Qt::AlignCenter);
    text_->setMaximumWidth(700);
    QLabel *picture = SvStyle::picture(QStringLiteral("authorizePicture"), QStringLiteral("authorize_phone"), 360, 250);
    showAgain_ = SvStyle::primaryButton(QStringLiteral("showAgainButton"));
    connect(showAgain_, &QPushButton::clicked, this, [this] {
        if (delegate())
            delegate()->enableUsbDebuggingBtnShowAgainClicked(showAgain_);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addStretch(2);
    layout->addWidget(title_);
    layout->addSpacing(12);
    layout->addWidget(text_, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(showAgain_, 0, Qt::AlignHCenter);
    layout->addStretch(3);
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

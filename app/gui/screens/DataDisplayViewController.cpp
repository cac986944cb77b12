#include "DataDisplayViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "SvStyle.h"
#include "platform/SvCommon.h"

DataDisplayViewController::DataDisplayViewController(QWidget *parent)
    : SvViewController(parent)
{
    setObjectName(QStringLiteral("DataDisplayView"));
    status_ = SvStyle::heading(QStringLiteral("scanStatusLabel"));
    status_->setAlignment(Qt::AlignCenter);
    back_ = SvStyle::primaryButton(QStringLiteral("backButton"));
    connect(back_, &QPushButton::clicked, this, [this] {
        if (delegate())
            delegate()->dataDisplayBtnBackClicked();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addStretch(1);
    layout->addWidget(status_);
    layout->addStretch(1);
    layout->addWidget(back_, 0, Qt::AlignLeft);
    languageChanged();
}

void DataDisplayViewController::initLeftListWithFlags(unsigned flags)
{
    flags_ = flags;
}

void DataDisplayViewController::languageChanged()
{
    status_->setText(SvTr("Scanning device, please wait"));
    back_->setText(SvTr("Back"));
}

#include "SvAboutWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "SvStyle.h"
#include "SvUrlOpener.h"
#include "platform/SvCommon.h"
#include "platform/SvConfig.h"

SvAboutWindow::SvAboutWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutWindow"));
    setWindowTitle(QStringLiteral("Phone Salvage"));
    setFixedWidth(540);
    QLabel *icon = SvStyle::picture(QStringLiteral("aboutIcon"), QStringLiteral("phone_salvage"), 72, 72);
    name_ = SvStyle::heading(QStringLiteral("aboutName"));
    name_->setAlignment(Qt::AlignCenter);
    name_->setText(QStringLiteral("Phone Salvage"));
    website_ = new QLabel;
    website_->setObjectName(QStringLiteral("aboutWebsite"));
    website_->setStyleSheet(QStringLiteral("font-size: 14px;"));
    // The link needs rich text and link-interaction flags, so it can be clicked or reached by
    // keyboard.
    website_->setTextFormat(Qt::RichText);
    website_->setAlignment(Qt::AlignCenter);
    website_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label emits the link, and SvUrlOpener opens it, so links do not open on their own.
    connect(website_, &QLabel::linkActivated, this, [](const QString &link) { SvUrlOpener::open(QUrl(link)); });
    version_ = SvStyle::text(QStringLiteral("aboutVersion"));
    version_->setAlignment(Qt::AlignCenter);
    notice_ = SvStyle::text(QStringLiteral("aboutNotice"));
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setStyleSheet(QStringLiteral("font-size: 12px; color: #777777;"));
    ok_ = new QPushButton;
    ok_->setObjectName(QStringLiteral("aboutOkButton"));
    // OK is the default button, so Enter closes the dialog.
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 20);
    layout->setSpacing(12);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(name_);
    layout->addWidget(website_);
    layout->addWidget(version_);
    layout->addSpacing(6);
    layout->addWidget(notice_);
    layout->addSpacing(6);
    layout->addWidget(ok_, 0, Qt::AlignRight);
    // The first fill of the texts, done in the same way as later language changes.
    languageChanged();
}

void SvAboutWindow::languageChanged()
{
    // The address comes from configuration, read on each language change.
    const QString home = SvConfig::config(QStringLiteral("Url_Home")).toUrl().toString();
    // The translated prefix and the address are HTML-escaped, so their characters cannot break the
    // rich-text markup.
    website_->setText(SvTr("Website: ").toHtmlEscaped() +
                      QStringLiteral("<a href=\"%1\" style=\"color:%2;\">%3</a>")
                          .arg(home.toHtmlEscaped(), SvStyle::kLinkGreen.name(), home.toHtmlEscaped()));
    // The translated string carries a %@ placeholder, which is replaced literally rather than
    // through QString::arg.
    version_->setText(SvTr("Version: %@").replace(QLatin1String("%@"), SvConfig::version()));
    notice_->setText(SvTr("Phone Salvage is protected by copyright law. It may be copied and passed on only "
                          "as its licence allows."));
    // The button text is set here with the other texts, so it follows language changes.
    ok_->setText(SvTr("OK"));
}

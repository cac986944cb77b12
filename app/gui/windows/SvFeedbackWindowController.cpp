/*
 * Builds the feedback dialog and mirrors an SvFeedbackFlow's view into its widgets. The OK button
 * hands the typed address and message to the flow's submit. The flow reports each change through
 * the callback given at construction, which calls present. present either closes the dialog and
 * shows the success message, or copies the view's page, tip, sending text, enabled state and
 * button title into the widgets. languageChanged translates the fixed captions and then presents
 * again.
 */
#include "SvFeedbackWindowController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "SvMessageBox.h"
#include "SvStyle.h"
#include "platform/SvCommon.h"

SvFeedbackWindowController::SvFeedbackWindowController(QWidget *parent, SvFeedbackFlow::Send send)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("feedbackWindow"));
    setMinimumSize(520, 420);

    emailCaption_ = SvStyle::text(QStringLiteral("feedbackEmailCaption"));
    email_ = new QLineEdit;
    email_->setObjectName(QStringLiteral("feedbackEmail"));
    messageCaption_ = SvStyle::text(QStringLiteral("feedbackMessageCaption"));
    message_ = new QPlainTextEdit;
    message_->setObjectName(QStringLiteral("feedbackMessage"));
    message_->setTabChangesFocus(true);

    /* Each page is one label; its object name is the page's name. */
    tip_ = SvStyle::text(QString());
    tip_->setStyleSheet(QStringLiteral("color: #EC6648;"));
    sending_ = SvStyle::text(QString());
    sending_->setWordWrap(false);
    pages_ = new QStackedWidget;
    auto *none = new QWidget;
    // The page widgets are named after the SvFeedbackView page constants, so present can find the
    // page the view names with findChild.
    tip_->setObjectName(QLatin1String(SvFeedbackView::kTip));
    none->setObjectName(QLatin1String(SvFeedbackView::kNone));
    sending_->setObjectName(QLatin1String(SvFeedbackView::kSending));
    for (QWidget *page : {static_cast<QWidget *>(tip_), none, static_cast<QWidget *>(sending_)})
        pages_->addWidget(page);
    ok_ = SvStyle::primaryButton(QStringLiteral("feedbackOkButton"));
    ok_->setDefault(true);
    // The lambda reads flow_ at click time, after the constructor has created it at its end.
    connect(ok_, &QPushButton::clicked, this, [this] { flow_->submit(email_->text(), message_->toPlainText()); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(pages_, 1);
    bottom->addWidget(ok_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(8);
    layout->addWidget(emailCaption_);
    layout->addWidget(email_);
    layout->addSpacing(6);
    layout->addWidget(messageCaption_);
    layout->addWidget(message_, 1);
    layout->addSpacing(6);
    layout->addLayout(bottom);

    // The first present makes the widgets start from the flow's initial view rather than as they
    // were built.
    flow_ = std::make_unique<SvFeedbackFlow>([this] { present(); }, std::move(send));
    present();
}

SvFeedbackWindowController::~SvFeedbackWindowController()
{
    flow_.reset(); /* no outcome reaches the widgets once they go */
}

QString SvFeedbackWindowController::currentPage() const
{
    // pages_ always holds the three pages added in the constructor, so currentWidget is not null
    // here.
    return pages_->currentWidget()->objectName();
}

void SvFeedbackWindowController::present()
{
    const SvFeedbackView &view = flow_->view();
    if (view.closeRequested) {
        // done is skipped when the dialog is already hidden, but the success message is shown
        // either way.
        if (isVisible())
            done(QDialog::Accepted);
        SvMessageBox::successMessage(view.successMessage, false);
        return;
    }
    // If the view names a page with no matching direct child, the current page stays as it was.
    if (QWidget *page = pages_->findChild<QWidget *>(view.page, Qt::FindDirectChildrenOnly))
        pages_->setCurrentWidget(page);
    tip_->setText(view.tip);
    sending_->setText(view.sendingText);
    email_->setEnabled(view.inputEnabled);
    message_->setEnabled(view.inputEnabled);
    ok_->setEnabled(view.inputEnabled);
    // An empty button title falls back to the translated "OK".
    ok_->setText(view.buttonTitle.isEmpty() ? SvTr("OK") : view.buttonTitle);
}

void SvFeedbackWindowController::languageChanged()
{
    setWindowTitle(SvTr("Feedback"));
    emailCaption_->setText(SvTr("Your email address:"));
    messageCaption_->setText(SvTr("Your message:"));
    present();
}

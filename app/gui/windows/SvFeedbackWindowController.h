#ifndef SV_FEEDBACKWINDOWCONTROLLER_H
#define SV_FEEDBACKWINDOWCONTROLLER_H

/* The feedback window: the user's address and message, checked before
 * they are sent ("Tip" shows what is wrong), a "Sending" line with moving
 * dots while SvFeedbackFlow sends, then the success message (the window
 * closes) or the failure with "Try again" (the typed text stays). */

#include <QDialog>

#include <memory>

#include "online/SvFeedbackFlow.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

class SvFeedbackWindowController : public QDialog {
    Q_OBJECT
public:
    explicit SvFeedbackWindowController(QWidget *parent = nullptr, SvFeedbackFlow::Send send = {});
    ~SvFeedbackWindowController() override;

    SvFeedbackFlow &flow() { return *flow_; }
    QString currentPage() const;
    void languageChanged();

private:
    void present();

    std::unique_ptr<SvFeedbackFlow> flow_;
    QLabel *emailCaption_;
    QLineEdit *email_;
    QLabel *messageCaption_;
    QPlainTextEdit *message_;
    QStackedWidget *pages_;
    QLabel *tip_;
    QLabel *sending_;
    QPushButton *ok_;
};

#endif

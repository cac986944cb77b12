/*
 * Runs modal boxes over one process-wide state: the open-question flag, the stack of open dialogs
 * and an optional test hook. run asks the hook first, then builds a dialog and keeps it on the
 * stack while exec() blocks, removing and deleting it afterwards. The ready-made helpers map a
 * kind and button set onto a request and send run to the main thread. stopModalWithFlag uses the
 * stack to close the top box when the flag matches.
 */
#include "SvMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "SvImages.h"
#include "SvStyle.h"
#include "platform/SvCommon.h"
#include "platform/SvDispatch.h"

namespace {

// The flag is -1 when no question is tagged. The dialogs are held as QPointers, so one destroyed
// elsewhere reads as null.
struct BoxState {
    int flag = -1;                        /* main thread only */
    std::vector<QPointer<QDialog>> open;  /* innermost last */
    SvMessageBox::AnswerHook hook;
};

BoxState &state()
{
    // Created on first use and shared by every call.
    static BoxState s;
    return s;
}

QDialog *buildDialog(const SvMessageRequest &request)
{
    /* Over the window in front, centred on it. */
    auto *dialog = new QDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("messageBox"));
    dialog->setWindowTitle(QStringLiteral("Phone Salvage"));
    dialog->setMinimumWidth(420);
    dialog->setMaximumWidth(560);

    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("messageBoxIcon"));
    // The icon is drawn at the dialog's pixel ratio; a missing icon leaves the label empty.
    icon->setPixmap(SvImages::pixmap(request.icon, QSize(56, 56), dialog->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    auto *text = new QLabel(request.message);
    text->setObjectName(QStringLiteral("messageBoxText"));
    text->setWordWrap(true);
    // The message is shown as plain text, never read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setMinimumWidth(300);

    auto *top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (int i = 0; i < request.buttons.size(); i++) {
        // Only the button captions are translated here; the message is shown as given.
        auto *button = new QPushButton(SvStyle::buttonText(SvTr(request.buttons[i].toUtf8().constData())));
        button->setObjectName(QStringLiteral("messageBoxButton%1").arg(i + 1));
        // With autoDefault off, Enter goes only to the default button.
        button->setAutoDefault(false);
        if (i == request.defaultButton) {
            button->setDefault(true);
            button->setFocus();
        }
        // exec returns done's value, so the second button gives 2.
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(i + 1); });
        buttons->addWidget(button);
    }

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->setSpacing(20);
    layout->addLayout(top);
    layout->addLayout(buttons);
    return dialog;
}

} // namespace

int SvMessageBox::run(const SvMessageRequest &request)
{
    BoxState &s = state();
    if (s.hook) {
        if (std::optional<int> answer = s.hook(request))
            return *answer;
    }
    // If the dialog is destroyed during exec, the pointer turns null and the delete below does
    // nothing.
    QPointer<QDialog> dialog = buildDialog(request);
    s.open.push_back(dialog);
    /* Anything but a button (Escape, the close button) gives 0. */
    int result = dialog->exec();
    // Removed before deletion so currentDialog never sees it.
    std::erase(s.open, dialog);
    delete dialog;
    // Negative results fold into 0, so callers see only 0 or a button position.
    return result < 0 ? 0 : result;
}

int SvMessageBox::initDialogWithIcon(const QString &icon, const QString &message, const QStringList &buttons,
                                     int defaultButton)
{
    return run({icon, message, buttons, defaultButton});
}

QString SvMessageBox::iconOfKind(SvDialogKind kind)
{
    switch (kind) {
    case SvDialogSuccess:
        return QStringLiteral("dialog_icon_successful");
    case SvDialogQuestion:
        return QStringLiteral("dialog_icon_question");
    case SvDialogWarning:
        return QStringLiteral("dialog_icon_warning");
    case SvDialogError:
        return QStringLiteral("dialog_icon_error");
    }
    return QStringLiteral("dialog_icon_question");
}

SvMessageRequest SvMessageBox::requestFor(SvDialogKind kind, int buttonSet, const QString &message)
{
    SvMessageRequest request{iconOfKind(kind), message, {}, 0};
    const QString ok = QStringLiteral("Ok"), cancel = QStringLiteral("Cancel");
    const QString yes = QStringLiteral("Yes"), no = QStringLiteral("No");
    // Example: set 5 gives Yes, No, Cancel with Cancel as default; a press on Yes returns 1.
    switch (buttonSet) {
    case 1:
        request.buttons = {ok, cancel};
        request.defaultButton = 1;
        break;
    case 2:
        request.buttons = {ok, cancel};
        break;
    case 3:
        request.buttons = {yes, no};
        request.defaultButton = 1;
        break;
    case 4:
        request.buttons = {yes, no};
        break;
    case 5:
        request.buttons = {yes, no, cancel};
        request.defaultButton = 2;
        break;
    default:
        request.buttons = {ok};
        break;
    }
    return request;
}

void SvMessageBox::message(SvDialogKind kind, const QString &text, bool wait)
{
    SvMessageRequest request = requestFor(kind, 0, text);
    // The request is captured by value, so it outlives this call when the box is only queued.
    if (wait)
        SvDispatch::mainSync([request] { run(request); });
    else
        SvDispatch::mainAsync([request] { run(request); });
}

void SvMessageBox::successMessage(const QString &text, bool wait)
{
    message(SvDialogSuccess, text, wait);
}

void SvMessageBox::warningMessage(const QString &text, bool wait)
{
    message(SvDialogWarning, text, wait);
}

void SvMessageBox::errorMessage(const QString &text, bool wait)
{
    message(SvDialogError, text, wait);
}

int SvMessageBox::questionMessage(const QString &text, int buttonSet)
{
    int result = 0;
    // Capturing result by reference works because mainSync returns only after the box is answered.
    SvDispatch::mainSync([&] { result = run(requestFor(SvDialogQuestion, buttonSet, text)); });
    return result;
}

void SvMessageBox::setFlag(int flag)
{
    state().flag = flag;
}

void SvMessageBox::resetFlag()
{
    state().flag = -1;
}

int SvMessageBox::flag()
{
    return state().flag;
}

void SvMessageBox::stopModalWithFlag(int flag)
{
    BoxState &s = state();
    QDialog *top = currentDialog();
    // Only the topmost visible box is closed, and only while the flag still equals the one given.
    if (top && s.flag == flag)
        top->done(0);
}

QDialog *SvMessageBox::currentDialog()
{
    BoxState &s = state();
    // Walks from the innermost box, skipping entries that were destroyed or hidden.
    for (auto it = s.open.rbegin(); it != s.open.rend(); ++it)
        if (*it && (*it)->isVisible())
            return *it;
    return nullptr;
}

void SvMessageBox::setAnswerHookForTesting(AnswerHook hook)
{
    // An empty hook restores the real boxes.
    state().hook = std::move(hook);
}

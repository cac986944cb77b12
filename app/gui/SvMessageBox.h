#ifndef SV_MESSAGEBOX_H
#define SV_MESSAGEBOX_H

/* Modal message boxes: an icon, a message and an ordered list of buttons,
 * one of them the default. The result is the 1-based position of the
 * pressed button in the list as given; closing the box any other way gives
 * 0. One integer, the open-question flag, tags the question now open so
 * that a later event can close a question that no longer applies.
 *
 * Tests answer boxes through a hook instead of a person (no box is then
 * shown); a hook that gives no answer lets the real box run. */

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;

enum SvDialogKind { SvDialogSuccess = 0, SvDialogQuestion = 1, SvDialogWarning = 2, SvDialogError = 3 };

/* What a box shows: its icon name, the message as shown and the buttons'
 * translation keys. */
struct SvMessageRequest {
    QString icon;
    QString message;
    QStringList buttons;
    int defaultButton = 0; /* 0-based position in buttons */
};

class SvMessageBox {
public:
    /* A box with the caller's buttons; waits and returns the result. */
    static int initDialogWithIcon(const QString &icon, const QString &message, const QStringList &buttons,
                                  int defaultButton);

    /* Ready-made boxes. A kind gives the icon; a button set 1-5 the buttons
     * and default (any other set: "Ok" alone). */
    static QString iconOfKind(SvDialogKind kind);
    static SvMessageRequest requestFor(SvDialogKind kind, int buttonSet, const QString &message);

    /* With wait false the box is queued on the main thread and the call
     * returns at once. */
    static void successMessage(const QString &message, bool wait);
    static void warningMessage(const QString &message, bool wait);
    static void errorMessage(const QString &message, bool wait);
    static int questionMessage(const QString &message, int buttonSet = 3);

    static void setFlag(int flag);
    static void resetFlag();
    static int flag();
    /* Closes the box on top (result 0) when one is open and the flag
     * equals `flag`. Main thread. */
    static void stopModalWithFlag(int flag);
    /* The box on top, if one is open. */
    static QDialog *currentDialog();

    using AnswerHook = std::function<std::optional<int>(const SvMessageRequest &)>;
    static void setAnswerHookForTesting(AnswerHook hook);

private:
    static int run(const SvMessageRequest &request);
    static void message(SvDialogKind kind, const QString &message, bool wait);
};

#endif

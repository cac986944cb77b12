#ifndef SV_SHELLLOGIC_H
#define SV_SHELLLOGIC_H

/* The rules of the guided flow, apart from any widget: which screen a
 * connection status leads to, which question a status change asks while
 * results are shown, how a new screen slides in, and whether an offered
 * update is shown. */

#include <QString>

#include <optional>

/* Screen indexes of the main window. */
enum SvScreen {
    SvScreenNoConnect = 0,
    SvScreenFailedDetectDevice = 1,
    SvScreenSelectToRecover = 2,
    SvScreenDataDisplay = 3,
    SvScreenEnableUsbDebugging = 4,
    SvScreenNoAuthorized = 5,
    SvScreenNoRoot = 6
};
inline constexpr int SvScreenCount = 7;

/* The open-question flags of the two status questions. */
enum SvQuestionFlag { SvQuestionNone = -1, SvQuestionDisconnected = 0, SvQuestionConnected = 1 };

struct SvStatusQuestion {
    SvQuestionFlag flag;
    const char *text; /* translation key */
};

class SvShellLogic {
public:
    /* The screen a status leads to; none for a status that changes no
     * screen (2 and unknown values). */
    static std::optional<SvScreen> screenForStatus(unsigned status);
    /* Asked on the results screen when the status changes to `status`. */
    static SvStatusQuestion questionForStatus(unsigned status);
    /* The flag of the open question that a change to `status` closes: the
     * opposite kind of question, now out of date. */
    static SvQuestionFlag questionClosedBy(unsigned status);
    /* Whether the new screen comes in from the right (else the left). */
    static bool slidesFromRight(std::optional<SvScreen> previous, SvScreen next);
    /* Whether an offered version is shown, given the version the user chose
     * to ignore (empty: none). */
    static bool offersUpdate(const QString &offered, const QString &ignored);
};

#endif

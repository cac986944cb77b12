/*
 * Sets the display and desktop names and runs the core start, then applies the window icon and
 * style sheet once the QApplication exists.
 */
#include "SvGuiStart.h"

#include <QApplication>

#include "SvImages.h"
#include "SvStart.h"
#include "SvStyle.h"

void SvGuiStart::applicationStarted(QApplication &app)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Phone Salvage"));
    QApplication::setDesktopFileName(QStringLiteral("phone-salvage"));
    SvStart::applicationStarted();
    app.setWindowIcon(SvImages::icon(QStringLiteral("phone_salvage")));
    app.setStyleSheet(SvStyle::styleSheet());
}

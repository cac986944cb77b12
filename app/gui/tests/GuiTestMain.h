#ifndef GUITESTMAIN_H
#define GUITESTMAIN_H

/* main() of a desktop-program test: the offscreen platform unless one is
 * set, private configuration and state folders (a language switch is
 * stored in the settings), and the program's own start. */

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include "SvGuiStart.h"

#define SV_GUI_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryDir home;                                                                        \
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})           \
            setenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8().constData(), 1); \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QApplication app(argc, argv);                                                              \
        SvGuiStart::applicationStarted(app);                                                       \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#endif

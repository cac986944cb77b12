// phone-salvage: the desktop program.
#include <QApplication>
#include <QTimer>

#include <cstdlib>

#include "MainWindowController.h"
#include "SvGuiStart.h"
#include "scan/SvDataParse.h"
#include "screens/DataDisplayViewController.h"
#include "platform/SvDebug.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SvGuiStart::applicationStarted(app);
    MainWindowController window;
    window.setScanStarter([](unsigned mask, DataDisplayViewController *screen) {
        SvDataParse::startParse(mask, screen->makeScanDelegate());
    });
    window.show();
    QTimer::singleShot(0, &window, [&window] { window.applicationDidFinishLaunching(); });
    app.exec();
    window.applicationWillTerminate();
    SvDebug::closeLog();
    /* The listener and the status loop have no stop of their own: closing
     * the window ends the process at once. */
    std::_Exit(0);
}

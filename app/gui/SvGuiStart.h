#ifndef SV_GUISTART_H
#define SV_GUISTART_H

/* What the desktop program does once its QApplication exists: the core's
 * start (main queue, language) and the application's look. */

class QApplication;

class SvGuiStart {
public:
    static void applicationStarted(QApplication &app);
};

#endif

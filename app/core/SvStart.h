#ifndef SV_START_H
#define SV_START_H

/* What every program of the application does once its QCoreApplication
 * (or QGuiApplication) exists: analyses reach the main thread through the
 * main queue, the device libraries' diagnostics go into the application
 * log, and the language is chosen. */

#include "SvExport.h"

class SV_API SvStart {
public:
    static void applicationStarted();
};

#endif

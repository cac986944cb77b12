#ifndef SV_APPFOLDERS_H
#define SV_APPFOLDERS_H

/* The application folder and its parts. The program lives in <root>/bin
 * (test programs in <root>/tests), so <root> is the program's folder's
 * parent: the same rule libdevlink uses to find Resources/adb. */

#include <QString>

#include "SvExport.h"

class SV_API SvAppFolders {
public:
    static QString root();
    static QString bin();       /* <root>/bin */
    static QString resources(); /* <root>/Resources */
    static QString lib();       /* <root>/lib */

    /* The application's identifier: the name of its temporary folder and
     * of its state and settings folders. */
    static QString identifier();

    /* Tests point the application folder elsewhere; an empty path restores
     * the program's own. */
    static void setRootForTesting(const QString &root);
};

#endif

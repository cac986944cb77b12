#ifndef SV_DOTSDOING_H
#define SV_DOTSDOING_H

/* A one-second ticker of ".", "..", "..." for the labels of running work.
 * Runs on the background queue while it has receivers; each receiver gets
 * the text on the main thread. A receiver removed before a queued text
 * arrives does not get it. */

#include <QString>

#include "SvExport.h"

class SV_API SvDotsReceiver {
public:
    virtual ~SvDotsReceiver() = default;
    virtual void dotsString(const QString &dots) = 0;
};

class SV_API SvDotsDoing {
public:
    static void addDelegate(SvDotsReceiver *receiver);
    static void removeDelegate(SvDotsReceiver *receiver);
};

#endif

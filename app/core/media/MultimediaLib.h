#ifndef MULTIMEDIA_LIB_H
#define MULTIMEDIA_LIB_H

/* The video probe: a representative frame of a video file and its length.
 *
 * Every call opens the file on its own, so any number of threads may probe
 * at once. Files come from the phone and are treated as hostile: only local
 * bytes of the named file are read (a playlist or reference file cannot
 * reach other files or the network), only video container formats are
 * accepted, and reading and decoding are bounded. A file that cannot be
 * used gives no image and a length of 0. */

#include <QImage>
#include <QString>

#include <cstdint>

#include "SvExport.h"

class SV_API MultimediaLib {
public:
    /* The first frame that is neither mostly black, mostly white nor
     * transparent among the frames at 100, 90, ... 10 and 0 seconds; when
     * none is, the last frame found (the one nearest the start). A null
     * image when the file cannot be opened or gives no frame. */
    static QImage thumbImageFromVideo(const QString &path);

    /* The length in whole seconds (truncated); 0 when the file cannot be
     * opened. */
    static uint64_t durationFromVideo(const QString &path);

    /* The frame shown at the given second (the first frame whose time is at
     * or after it), upright and with square pixels; a null image when the
     * file cannot be opened or the time lies beyond its last frame. */
    static QImage frameAtTime(const QString &path, int64_t seconds);
};

#endif

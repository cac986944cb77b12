#ifndef SV_THUMBNAIL_H
#define SV_THUMBNAIL_H

/* Thumbnails of photos, videos and attachments: the source shrunk with its
 * proportions (never enlarged) into the middle of a transparent canvas,
 * classed by colour, an almost all white one put on black so that it shows
 * on the light views, written as JPEG at the highest quality into a folder.
 *
 * The source name usually comes from the phone; only its last path
 * component is used, so a thumbnail always lands directly inside the
 * folder, and a name that is empty, "." or ".." gives no thumbnail. */

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdint>

#include "SvExport.h"
#include "platform/SvCommon.h"

/* What making one thumbnail gave. */
struct SvThumbnail {
    QString path;                         /* the written file; empty when none was made */
    SvColorType colorType = SvColorOther; /* class of the drawn thumbnail */
    QString duration;                     /* videos: the length as "mm:ss"; empty when not measured */
};

namespace SvThumbnails {

/* The canvas when the preferred size is 0 (or less) in either dimension. */
inline constexpr int kDefaultSide = 110;

/* The canvas in whole pixels for a preferred size. */
SV_API QSize canvasSize(QSizeF preferredSize);

/* The largest image of a file that holds several (an icon file holds one
 * per size), upright; a null image when the file cannot be read. */
SV_API QImage loadImage(const QString &path);

/* folder/<last component of sourceName><suffix>; empty when that component
 * is empty, "." or "..". */
SV_API QString thumbnailPath(const QString &folder, const QString &sourceName, const QString &suffix = {});

/* A length in seconds as minutes and seconds, "%02llu:%02i" (the minutes
 * widen as needed). */
SV_API QString durationText(uint64_t seconds);

/* The drawn canvas and its colour class (before an almost all white one is
 * put on black). sourceSize is the size the source is fitted by; it may be
 * larger than the image given when that was decoded already shrunk. A null
 * image when there is nothing to draw. */
SV_API QImage draw(const QImage &source, QSize sourceSize, QSizeF preferredSize, SvColorType *colorType);

/* Draws the image and writes it as folder/<last component of sourceName>.
 * A video frame is written with ".jpg" added: pass it as suffix. */
SV_API SvThumbnail fromImage(const QImage &source, const QString &sourceName, QSizeF preferredSize,
                             const QString &folder, const QString &suffix = {});

/* The thumbnail of an image file, named after the file. Large images are
 * decoded directly at the size they are drawn at. */
SV_API SvThumbnail fromImageFile(const QString &path, QSizeF preferredSize, const QString &folder);

/* The thumbnail of a video file, named after the file with ".jpg" added,
 * with the video's length. When the file exists the length is always set
 * (00:00 when it cannot be read), even when no frame can be had. */
SV_API SvThumbnail fromVideoFile(const QString &path, QSizeF preferredSize, const QString &folder);

} // namespace SvThumbnails

#endif

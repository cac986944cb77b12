/*
 * Supplies the media result items' placeholder images and routes their thumbnail work.
 * `placeholder` loads each named image once into a process-wide cache under a mutex. Photos,
 * videos and attachments set their placeholder when built, or for attachments when the local path
 * is set. Their `processThumbImage` hands them to the current `SvThumbnailer` through
 * `makePhotoThumbnail` or `makeVideoThumbnail`, which mark the attempt first.
 */
#include "results/SvMediaItem.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>

#include "platform/SvCommon.h"
#include "results/SvThumbnailer.h"

namespace {

const QString kNoDuration = QStringLiteral("00:00");

/* A plain tile for a missing placeholder file: grey, with a darker frame. */
QImage drawnPlaceholder()
{
    const int side = int(SvMediaItem::kDefaultThumbSide);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xdd, 0xdd, 0xdd));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0x99, 0x99, 0x99), 4));
    painter.drawRect(QRectF(side * 0.25, side * 0.25, side * 0.5, side * 0.5));
    return image;
}

} // namespace

/* ---- SvMediaItem ---- */

QImage SvMediaItem::placeholder(const char *name)
{
    // Function-local statics shared by every caller on any thread; the lock is held through the
    // load, so two threads asking for one name read the file once.
    static std::mutex lock;
    static QHash<QString, QImage> loaded;
    QString key = QString::fromLatin1(name);
    std::lock_guard<std::mutex> guard(lock);
    auto found = loaded.constFind(key);
    if (found != loaded.constEnd())
        return *found;
    /* The application's drawings are SVG; the image reader's SVG plugin
     * renders them at the thumbnail size. */
    QImageReader reader(SvCommon::location(14) + QStringLiteral("/images/") + key + QStringLiteral(".svg"));
    reader.setScaledSize(QSize(int(kDefaultThumbSide), int(kDefaultThumbSide)));
    // A failed or absent read yields a null image; the drawn tile then replaces it and is cached
    // too, so a missing file is not retried.
    QImage image = reader.read();
    if (image.isNull())
        image = drawnPlaceholder();
    loaded.insert(key, image);
    return image;
}

void SvMediaItem::makePhotoThumbnail()
{
    // Set before the thumbnailer runs, so `thumbProcessed()` already reads true while the
    // thumbnail is still being made.
    setThumbProcessed(true);
    SvThumbnailer::current()->makePhotoThumbnail(*this);
}

void SvMediaItem::makeVideoThumbnail()
{
    setThumbProcessed(true);
    SvThumbnailer::current()->makeVideoThumbnail(*this);
}

QVariant SvMediaItem::valueForKey(const QString &key) const
{
    // A null path gives an invalid QVariant rather than an empty string, so absent and empty
    // values stay distinguishable to callers of `valueForKey`.
    auto text = [](const QString &value) { return value.isNull() ? QVariant() : QVariant(value); };
    if (key == QLatin1String("localPath"))
        return text(localPath());
    if (key == QLatin1String("devicePath"))
        return text(devicePath());
    if (key == QLatin1String("thumbImagePath"))
        return text(thumbImagePath());
    if (key == QLatin1String("duration"))
        return text(duration());
    return SvDataItem::valueForKey(key);
}

/* ---- PhotoInfo ---- */

PhotoInfo::PhotoInfo()
{
    setThumbImageDef(placeholder("pic_photo"));
}

void PhotoInfo::setLocalPath(const QString &path)
{
    SvMediaItem::setLocalPath(path);
    // Each of the two setters triggers a thumbnail, so setting both runs the thumbnailer twice on
    // this thread.
    processThumbImage();
}

void PhotoInfo::setThumbDevicePath(const QString &path)
{
    SvMediaItem::setThumbDevicePath(path);
    processThumbImage();
}

void PhotoInfo::processThumbImage()
{
    makePhotoThumbnail();
}

/* ---- VideoInfo ---- */

VideoInfo::VideoInfo() : duration_(kNoDuration)
{
    setThumbImageDef(placeholder("pic_video"));
}

void VideoInfo::processThumbImage()
{
    makeVideoThumbnail();
}

/* ---- SvMediaInfo ---- */

SvMediaInfo::SvMediaInfo() = default;

void SvMediaInfo::setLocalPath(const QString &path)
{
    SvMediaItem::setLocalPath(path);
    // Stores the type before picking a placeholder, so `processThumbImage` later dispatches on the
    // same classification.
    uint32_t type = SvCommon::typeOfFile(path);
    setFileType(type);
    // Other and Text files fall to the photo placeholder; only videos get the "00:00" duration,
    // and audio keeps whatever duration it had.
    if (type == Video) {
        setThumbImageDef(placeholder("pic_video"));
        setDuration(kNoDuration);
    } else if (type == Audio) {
        setThumbImageDef(placeholder("pic_voice"));
    } else {
        setThumbImageDef(placeholder("pic_photo"));
    }
}

void SvMediaInfo::processThumbImage()
{
    // Other and Text files do nothing here and leave `thumbProcessed` false.
    switch (fileType()) {
    case Image: processImageThumbImage(); break;
    case Audio: processAudioThumbImage(); break;
    case Video: processVideoThumbImage(); break;
    default: break;
    }
}

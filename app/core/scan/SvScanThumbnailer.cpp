/*
 * Fills a media item's thumbnail fields. The phone's own thumbnail file is pulled into a temporary
 * folder under the scan folder and rendered. When that yields no image, a file at the item's local
 * path is used instead. usedSize settles the target size first and stores it on the item. apply
 * copies the result's colour type every time, but its duration and path only when non-empty, so
 * earlier values survive an empty result.
 */
#include "scan/SvScanThumbnailer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "media/SvThumbnail.h"
#include "results/SvMediaItem.h"

namespace {

/* The size drawn into, stored back on the item. */
QSizeF usedSize(SvMediaItem &item)
{
    // A size with a non-positive side becomes a square of the default side. That size is written
    // back, so the item reports the size actually drawn into.
    QSizeF size = item.preferredThumbSize();
    if (size.width() <= 0 || size.height() <= 0) {
        size = QSizeF(SvMediaItem::kDefaultThumbSide, SvMediaItem::kDefaultThumbSide);
        item.setPreferredThumbSize(size);
    }
    return size;
}

void apply(SvMediaItem &item, const SvThumbnail &thumbnail)
{
    item.setImgColorType(thumbnail.colorType);
    if (!thumbnail.duration.isEmpty())
        item.setDuration(thumbnail.duration);
    if (!thumbnail.path.isEmpty())
        item.setThumbImagePath(thumbnail.path);
}

// Text after the last slash: "DCIM/a.jpg" gives "a.jpg", a path ending in a slash gives empty
// text, and a path with no slash gives itself.
QString lastComponent(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

bool isLocalFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

SvScanThumbnailer::SvScanThumbnailer(SvScanDevicePtr device, QString folder)
    : device_(std::move(device)), folder_(std::move(folder))
{
}

QImage SvScanThumbnailer::phoneThumbnail(const SvMediaItem &item)
{
    QString phonePath = item.thumbDevicePath();
    QString name = lastComponent(phonePath);
    // An empty, "." or ".." name would place the pull target at or above the temporary folder, so
    // such names are refused.
    if (!device_ || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    /* A folder of its own per pull: threads making thumbnails at once never
     * share a file. */
    QDir().mkpath(folder_);
    // The folder and the pulled file are removed when pulls goes out of scope at return; the image
    // is loaded into memory before that.
    QTemporaryDir pulls(folder_ + QStringLiteral("/pull-XXXXXX"));
    if (!pulls.isValid())
        return {};
    QString local = pulls.filePath(name);
    // pullFile signals success with 0, and the pulled file must also exist as a regular file
    // afterwards.
    if (device_->pullFile(phonePath, local) != 0 || !isLocalFile(local))
        return {};
    return SvThumbnails::loadImage(local);
}

void SvScanThumbnailer::makePhotoThumbnail(SvMediaItem &item)
{
    QSizeF size = usedSize(item);
    QImage source = phoneThumbnail(item);
    if (!source.isNull()) {
        apply(item, SvThumbnails::fromImage(source, lastComponent(item.thumbDevicePath()), size, folder_));
        return;
    }
    QString local = item.localPath();
    // The local fallback runs only when no phone image came back, and only for a path naming an
    // existing regular file.
    if (isLocalFile(local))
        apply(item, SvThumbnails::fromImageFile(local, size, folder_));
}

void SvScanThumbnailer::makeVideoThumbnail(SvMediaItem &item)
{
    QSizeF size = usedSize(item);
    QImage source = phoneThumbnail(item);
    if (!source.isNull()) {
        // The phone's thumbnail of a video is a still image, so it is rendered like a photo, with
        // a .jpg suffix passed along.
        apply(item, SvThumbnails::fromImage(source, lastComponent(item.thumbDevicePath()), size, folder_,
                                            QStringLiteral(".jpg")));
        return;
    }
    QString local = item.localPath();
    if (isLocalFile(local))
        apply(item, SvThumbnails::fromVideoFile(local, size, folder_));
}

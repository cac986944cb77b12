/*
 * Makes JPEG thumbnails. Image files are loaded at their largest representation, upright, and are
 * decoded straight at canvas size when the format allows it; video files get a frame and a length
 * from MultimediaLib. draw fits the source into the canvas, shrinking it first with smooth
 * scaling, classes the result by colour and puts an almost white result on black. drawAndWrite
 * joins naming, drawing and writing: a file is written only when both a path and a drawing exist,
 * and it replaces the target in one step.
 */
#include "media/SvThumbnail.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRectF>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

#include "media/MultimediaLib.h"

namespace {

/* Representations looked at in a file that holds several images. */
constexpr int kMaxRepresentations = 64;
/* The largest canvas side accepted from a preferred size. */
constexpr int kMaxSide = 4096;

qint64 area(QSize size)
{
    // Computed in qint64, so large sides cannot overflow int; an invalid size counts as 0.
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

QSize ceiled(QSizeF size)
{
    // Rounds each side up so the decoded image is never smaller than drawn: 99.2 x 55.5 gives 100
    // x 56.
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

/* The index of the largest representation; animations have one size. */
int largestRepresentation(const QString &path)
{
    QImageReader reader(path);
    // An animation reports many frames of one size, so index 0 is used, as for a single-image
    // file.
    if (reader.supportsAnimation() || reader.imageCount() <= 1)
        return 0;
    int largest = 0;
    qint64 largestArea = -1;
    // At most kMaxRepresentations images are examined, and a failed jump ends the scan; when the
    // header gives no size, the image is decoded to learn it.
    int count = std::min(reader.imageCount(), kMaxRepresentations);
    for (int i = 0; i < count && reader.jumpToImage(i); i++) {
        QSize size = reader.size();
        if (!size.isValid())
            size = reader.read().size();
        // Only a strictly larger area wins, so among equal sizes the first index is kept.
        if (area(size) > largestArea) {
            largest = i;
            largestArea = area(size);
        }
    }
    return largest;
}

struct LoadedImage {
    QImage image;
    QSize fullSize; /* the upright size of the representation in the file */
};

/* The largest representation, upright; decoded no larger than it is drawn
 * on the canvas when canvas is valid and the format can do that. */
LoadedImage loadLargest(const QString &path, QSize canvas)
{
    int index = largestRepresentation(path);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (index > 0 && !reader.jumpToImage(index))
        return {};
    QSize stored = reader.size();
    // Auto-transform turns the read image, so a quarter turn swaps the stored sides: stored
    // 4000x3000 is 3000x4000 upright.
    bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    QSize full = turned ? stored.transposed() : stored;
    // The reader is asked for a scaled size only when the fitted size is smaller than the full
    // size; the size is transposed back because scaling happens before the turn.
    if (canvas.isValid() && full.isValid()) {
        QRectF fitted = SvCommon::maxProportionalRectWithSize(full, QRectF(QPointF(0, 0), QSizeF(canvas)));
        QSize wanted = ceiled(fitted.size());
        if (!wanted.isEmpty() && area(wanted) < area(full))
            reader.setScaledSize(turned ? wanted.transposed() : wanted);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // fullSize falls back to the decoded size when the header gave none.
    return {image, full.isValid() ? full : image.size()};
}

/* A FIFO would block the reader and a folder has no image. */
bool isRegularFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

bool isUsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

/* Written to a temporary file and renamed over the target, so a view never
 * reads half a thumbnail and a link at the target is replaced, not
 * followed. */
bool writeJpeg(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(100);
    if (!writer.write(image)) {
        // The temporary file is dropped and an existing target stays as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QSize SvThumbnails::canvasSize(QSizeF preferredSize)
{
    double width = preferredSize.width(), height = preferredSize.height();
    // Example: 99.2 x 300.1 gives 100 x 301; 10000 x 50 gives 4096 x 50.
    if (!(width > 0) || !(height > 0)) /* also refuses NaN */
        return QSize(kDefaultSide, kDefaultSide);
    return QSize(static_cast<int>(std::min<double>(std::ceil(width), kMaxSide)),
                 static_cast<int>(std::min<double>(std::ceil(height), kMaxSide)));
}

QImage SvThumbnails::loadImage(const QString &path)
{
    return loadLargest(path, QSize()).image;
}

QString SvThumbnails::thumbnailPath(const QString &folder, const QString &sourceName, const QString &suffix)
{
    // Keeps the text after the last slash: "a/b/IMG.jpg" gives "IMG.jpg", while "a/b/" gives an
    // empty name and so no path.
    QString name = sourceName.section(QLatin1Char('/'), -1);
    if (!isUsableName(name) || folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + name + suffix;
}

QString SvThumbnails::durationText(uint64_t seconds)
{
    // Example: 3725 seconds gives "62:05".
    return QString::asprintf("%02llu:%02i", static_cast<unsigned long long>(seconds / 60), static_cast<int>(seconds % 60));
}

QImage SvThumbnails::draw(const QImage &source, QSize sourceSize, QSizeF preferredSize, SvColorType *colorType)
{
    QSize canvas = canvasSize(preferredSize);
    QRectF target = SvCommon::maxProportionalRectWithSize(sourceSize, QRectF(QPointF(0, 0), QSizeF(canvas)));
    if (source.isNull() || target.isEmpty())
        return {};
    QImage drawn(canvas, QImage::Format_ARGB32_Premultiplied);
    if (drawn.isNull())
        return {};
    // Transparent, so the area outside the fitted rectangle stays see-through.
    drawn.fill(Qt::transparent);
    /* Shrinking in one step averages the pixels; the painter only samples. */
    QSize shrunk = ceiled(target.size());
    // The image is shrunk first only when it has more pixels than the target; an image decoded
    // already at size is drawn as it is.
    QImage fitted = area(source.size()) > area(shrunk)
                        ? source.scaled(shrunk, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        : source;
    {
        QPainter painter(&drawn);
        painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(target, fitted);
    }
    // Taken before the white case is put on black, so the caller sees SvColorWhite for it.
    SvColorType type = SvCommon::colorTypeOfImage(drawn);
    if (colorType)
        *colorType = type;
    if (type == SvColorWhite) {
        QImage onBlack(canvas, QImage::Format_ARGB32_Premultiplied);
        onBlack.fill(Qt::black);
        QPainter painter(&onBlack);
        painter.drawImage(0, 0, drawn);
        painter.end();
        drawn = onBlack;
    }
    return drawn;
}

namespace {

SvThumbnail drawAndWrite(const QImage &source, QSize sourceSize, const QString &sourceName, QSizeF preferredSize,
                         const QString &folder, const QString &suffix)
{
    SvThumbnail result;
    QString path = SvThumbnails::thumbnailPath(folder, sourceName, suffix);
    // Without a usable name nothing is drawn and colorType stays SvColorOther.
    if (path.isEmpty())
        return result;
    QImage drawn = SvThumbnails::draw(source, sourceSize, preferredSize, &result.colorType);
    if (!drawn.isNull() && writeJpeg(drawn, path))
        result.path = path;
    return result;
}

} // namespace

SvThumbnail SvThumbnails::fromImage(const QImage &source, const QString &sourceName, QSizeF preferredSize,
                                    const QString &folder, const QString &suffix)
{
    return drawAndWrite(source, source.size(), sourceName, preferredSize, folder, suffix);
}

SvThumbnail SvThumbnails::fromImageFile(const QString &path, QSizeF preferredSize, const QString &folder)
{
    if (!isRegularFile(path))
        return {};
    // Decoded no larger than the canvas, but fitted by the full size, so the proportions come from
    // the real image.
    LoadedImage loaded = loadLargest(path, canvasSize(preferredSize));
    return drawAndWrite(loaded.image, loaded.fullSize, path, preferredSize, folder, {});
}

SvThumbnail SvThumbnails::fromVideoFile(const QString &path, QSizeF preferredSize, const QString &folder)
{
    if (!isRegularFile(path))
        return {};
    // Measured before the frame, so duration is set even when no frame can be had.
    QString duration = durationText(MultimediaLib::durationFromVideo(path));
    QImage frame = MultimediaLib::thumbImageFromVideo(path);
    SvThumbnail result = drawAndWrite(frame, frame.size(), path, preferredSize, folder, QStringLiteral(".jpg"));
    result.duration = duration;
    return result;
}

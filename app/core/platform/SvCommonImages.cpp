/*
 * Measures, fits and classes images. colorTypeOfImage works on three levels: each pixel is classed
 * by thresholds, each column by its pixels' counts, and the image by its columns' counts. The same
 * classify rule serves both the column and the image level.
 */
#include <QImageReader>

#include "platform/SvCommon.h"

namespace {

enum class Kind { White, Black, Transparent, Other };

Kind kindOfPixel(QRgb pixel)
{
    // The thresholds are 25.5 and 229.5. Alpha below 25.5 is transparent whatever the colour. For
    // example, (240,240,240) is white and (240,240,100) is other.
    const double limitLow = 0.1 * 255, limitHigh = 0.9 * 255;
    if (qAlpha(pixel) < limitLow)
        return Kind::Transparent;
    int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (r < limitLow && g < limitLow && b < limitLow)
        return Kind::Black;
    if (r > limitHigh && g > limitHigh && b > limitHigh)
        return Kind::White;
    return Kind::Other;
}

struct Counts {
    int white = 0, black = 0, transparent = 0, other = 0;
    void add(Kind kind)
    {
        switch (kind) {
        case Kind::White: white++; break;
        case Kind::Black: black++; break;
        case Kind::Transparent: transparent++; break;
        case Kind::Other: other++; break;
        }
    }
};

/* One rule for a column over its pixels and for the image over its
 * columns: mostly (over 90 %) or only white, then the same for black;
 * transparency decides only when it is the rest. */
Kind classify(const Counts &c, int total, bool allTransparentOnly)
{
    double most = 0.9 * total;
    // The second condition catches columns with no contrary pixel. For example, 3 white and 7
    // transparent pixels class as white even though white is only 30 %.
    if (c.white > most || (c.white > 0 && c.black == 0 && c.other == 0))
        return Kind::White;
    if (c.black > most || (c.black > 0 && c.white == 0 && c.other == 0))
        return Kind::Black;
    // A column needs over 90 % transparent pixels; the image needs every column to be transparent.
    if (allTransparentOnly ? c.transparent == total : c.transparent > most)
        return Kind::Transparent;
    return Kind::Other;
}

} // namespace

QSize SvCommon::sizeOfImage(const QString &path)
{
    QImageReader reader(path);
    QSize largest(0, 0);
    if (!reader.canRead())
        return largest;
    // Some formats give no size without decoding, so the image is read instead. Width and height
    // grow separately: images of 16x32 and 32x16 give 32x32.
    do {
        QSize size = reader.size();
        if (!size.isValid())
            size = reader.read().size();
        largest = largest.expandedTo(size.isValid() ? size : QSize(0, 0));
    } while (reader.jumpToNextImage());
    return largest;
}

QSize SvCommon::sizeOfImage(const QImage &image)
{
    return image.isNull() ? QSize(0, 0) : image.size();
}

QRectF SvCommon::maxProportionalRectWithSize(const QSizeF &size, const QRectF &rect)
{
    double w = size.width(), h = size.height(), W = rect.width(), H = rect.height();
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return QRectF(0, 0, 0, 0);
    double fittedW = w, fittedH = h;
    // A wider shape is limited by width. Fitting 400x200 into 100x100 gives 100x50 at (0,25),
    // while 50x20 keeps its size at (25,40).
    if (w / h > W / H) {
        if (w > W) {
            fittedW = W;
            fittedH = h / w * W;
        }
    } else if (h > H) {
        fittedW = w / h * H;
        fittedH = H;
    }
    return QRectF((W - fittedW) / 2, (H - fittedH) / 2, fittedW, fittedH);
}

SvColorType SvCommon::colorTypeOfImage(const QImage &image)
{
    if (image.isNull())
        return SvColorOther;
    // Converted so that pixel() always yields alpha along with the colour.
    QImage rgba = image.convertToFormat(QImage::Format_ARGB32);
    int width = rgba.width(), height = rgba.height();
    Counts columns;
    for (int x = 0; x < width; x++) {
        Counts pixels;
        for (int y = 0; y < height; y++)
            pixels.add(kindOfPixel(rgba.pixel(x, y)));
        columns.add(classify(pixels, height, false));
    }
    switch (classify(columns, width, true)) {
    case Kind::White: return SvColorWhite;
    case Kind::Black: return SvColorBlack;
    case Kind::Transparent: return SvColorTransparent;
    case Kind::Other: return SvColorOther;
    }
    return SvColorOther;
}

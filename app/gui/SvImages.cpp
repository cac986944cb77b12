/*
 * Maps a picture name to an SVG file under the resources folder and turns it into a pixmap, icon
 * or natural size; every call reads the file anew.
 */
#include "SvImages.h"

#include <QPainter>
#include <QSvgRenderer>

#include "platform/SvAppFolders.h"

QString SvImages::path(const QString &name)
{
    return SvAppFolders::resources() + QStringLiteral("/images/") + name + QStringLiteral(".svg");
}

QPixmap SvImages::pixmap(const QString &name, QSize size, qreal pixelRatio)
{
    QSvgRenderer renderer(path(name));
    // An unreadable file or an empty size both give a null pixmap.
    if (!renderer.isValid() || size.isEmpty())
        return {};
    // Renders in device pixels: 56x56 at ratio 2 gives 112x112, and setting the ratio afterwards
    // makes it lay out as 56x56.
    QPixmap pixmap(size * pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

QSize SvImages::naturalSize(const QString &name)
{
    QSvgRenderer renderer(path(name));
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QIcon SvImages::icon(const QString &name)
{
    return QIcon(path(name));
}

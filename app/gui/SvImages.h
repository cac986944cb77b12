#ifndef SV_IMAGES_H
#define SV_IMAGES_H

/* The application's pictures: SVG drawings in Resources/images, rendered
 * at the size asked for and the screen's pixel ratio. A missing picture
 * gives an empty pixmap. */

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

class SvImages {
public:
    static QString path(const QString &name);
    static QPixmap pixmap(const QString &name, QSize size, qreal pixelRatio = 1.0);
    /* The drawing's own size in points. */
    static QSize naturalSize(const QString &name);
    static QIcon icon(const QString &name);
};

#endif

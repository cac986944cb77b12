/*
 * Paints media cells and answers tool-tip requests for the grid. Items come from the itemAt
 * callback. Painting an item that has neither a thumbnail file nor a processed mark hands it to
 * wantsThumbnail. Decoded thumbnail files sit in a QCache keyed by path and bounded in kilobytes,
 * and forgetThumbnail drops an entry once its file is rewritten. The SvGridCell helpers derive
 * each part's rectangle from the cell rectangle, and the grid uses the same helpers to hit-test
 * check boxes.
 */
#include "grids/SvGridItemDelegate.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "SvImages.h"
#include "SvStyle.h"
#include "platform/SvCommon.h"
#include "views/SvViewLook.h"

namespace {

const QColor kBorderExisting(0xE6, 0xE6, 0xE6);
const QColor kBorderDeleted(0xF5, 0xBE, 0xB1);
const QColor kCheckFrame(0x8F, 0x8F, 0x8F);
const QColor kSelectedBackground(0xEA, 0xF5, 0xDF);
/* Black at an eighth of full opacity. */
const QColor kStrip(0, 0, 0, 0x20);
constexpr int kStripIconSide = 16;
constexpr int kStripMargin = 5;
constexpr int kCheckInset = 4;
/* Enough decoded thumbnails for several screens of cells. */
constexpr int kCacheKilobytes = 48 * 1024;

} // namespace

namespace SvGridCell {

bool hasDurationStrip(const SvMediaItem &item)
{
    // A VideoInfo item always gets the strip; any other item gets it only if it is an attachment
    // of the video type.
    if (dynamic_cast<const VideoInfo *>(&item))
        return true;
    auto *attachment = dynamic_cast<const SvMediaInfo *>(&item);
    return attachment && attachment->fileType() == SvMediaInfo::Video;
}

QString caption(const SvMediaItem &item)
{
    QString path = item.localPath();
    // Falls back to the phone path when there is no local file; with neither, the caption is
    // empty, which also suppresses the tool tip.
    if (path.isEmpty())
        path = item.devicePath();
    return QFileInfo(path).fileName();
}

QRect imageRect(const QRect &cell)
{
    // Centred horizontally and aligned to the top; for example, a 125-wide cell at x 0 puts the
    // picture at x 7, since (125 − 110) / 2 is 7 in integer division.
    return QRect(cell.x() + (cell.width() - kImageSide) / 2, cell.y(), kImageSide, kImageSide);
}

QRect checkRect(const QRect &cell)
{
    const QRect image = imageRect(cell);
    return QRect(image.x() + kCheckInset, image.y() + kCheckInset, kCheckSide, kCheckSide);
}

QRect stripRect(const QRect &cell)
{
    const QRect image = imageRect(cell);
    // bottom() + 1 is the picture's lower edge, so the strip covers its last kStripHeight rows: a
    // picture spanning y 0..109 gives a strip spanning y 86..109.
    return QRect(image.x(), image.bottom() + 1 - kStripHeight, image.width(), kStripHeight);
}

} // namespace SvGridCell

SvGridItemDelegate::SvGridItemDelegate(ItemAt itemAt, WantsThumbnail wantsThumbnail, QObject *parent)
    : QStyledItemDelegate(parent), itemAt_(std::move(itemAt)), wantsThumbnail_(std::move(wantsThumbnail)),
      thumbnails_(kCacheKilobytes),
      stripIcon_(SvImages::pixmap(QStringLiteral("pic_video_small"), QSize(kStripIconSide, kStripIconSide), 2.0))
{
}

QSize SvGridItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(SvGridCell::kImageSide, SvGridCell::kImageSide + SvGridCell::kCaptionHeight);
}

void SvGridItemDelegate::forgetThumbnail(const QString &path)
{
    thumbnails_.remove(path);
}

QImage SvGridItemDelegate::pictureOf(const SvMediaItem &item) const
{
    const QString path = item.thumbImagePath();
    // An empty path means no thumbnail yet. A file that fails to load also falls through to the
    // default image and is not cached, so it is read again on the next paint.
    if (!path.isEmpty()) {
        if (QImage *cached = thumbnails_.object(path))
            return *cached;
        QImage image(path);
        if (!image.isNull()) {
            // Cost is in kilobytes, at least 1, so even tiny images count against the limit; for
            // example, a 110×110 ARGB32 image is 48400 bytes, which gives a cost of 47.
            const int kilobytes = int(qMax<qsizetype>(1, image.sizeInBytes() / 1024));
            // The cache owns the heap copy and may evict it at once, so the local image is what
            // gets returned.
            thumbnails_.insert(path, new QImage(image), kilobytes);
            return image;
        }
    }
    return item.thumbImageDef();
}

void SvGridItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SvMediaItemPtr item = itemAt_ ? itemAt_(index) : nullptr;
    if (!item)
        return;
    // Asks only while there is no thumbnail and processing has not run; the runner skips items it
    // already has queued or in progress, so repeated paints add nothing.
    if (item->thumbImagePath().isEmpty() && !item->thumbProcessed() && wantsThumbnail_)
        wantsThumbnail_(item);

    const bool deleted = item->isDeleted();
    const bool selected = option.state & QStyle::State_Selected;
    const QRect image = SvGridCell::imageRect(option.rect);

    // save and restore keep this cell's pen, font and hints from reaching the next cell painted
    // with the same painter.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->fillRect(image, selected ? kSelectedBackground : option.palette.base().color());

    const QImage picture = pictureOf(*item);
    if (!picture.isNull()) {
        // Dividing by the device pixel ratio fits a high-density thumbnail by its logical size.
        const QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatio();
        const QRectF fitted = SvCommon::maxProportionalRectWithSize(size, QRectF(QPointF(0, 0), QSizeF(image.size())));
        painter->drawImage(fitted.translated(image.topLeft()), picture);
    }

    if (SvGridCell::hasDurationStrip(*item))
        drawStrip(painter, SvGridCell::stripRect(option.rect), item->duration());

    if (selected) {
        painter->setPen(QPen(SvStyle::kHighlightGreen, 2));
        // The 2-pixel selected pen is inset by 1 so it stays inside the picture square; the
        // 1-pixel pen is inset by half a pixel so it lands on whole pixels.
        painter->drawRect(QRectF(image).adjusted(1, 1, -1, -1));
    } else {
        painter->setPen(QPen(deleted ? kBorderDeleted : kBorderExisting, 1));
        painter->drawRect(QRectF(image).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // The box shows the item's own selected flag, which userChangedSelection keeps in step with
    // the grid.
    drawCheck(painter, SvGridCell::checkRect(option.rect), item->isSelected(), deleted);

    QRect captionRect(option.rect.x(), image.bottom() + 1, option.rect.width(), SvGridCell::kCaptionHeight);
    QFont font = option.font;
    font.setPixelSize(12);
    painter->setFont(font);
    painter->setPen(deleted ? SvViewLook::kDeletedText : option.palette.text().color());
    const QString name = QFontMetrics(font).elidedText(SvGridCell::caption(*item), Qt::ElideMiddle,
                                                       captionRect.width() - 4);
    painter->drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter, name);
    painter->restore();
}

void SvGridItemDelegate::drawStrip(QPainter *painter, const QRect &rect, const QString &duration) const
{
    painter->fillRect(rect, kStrip);
    const int iconTop = rect.y() + (rect.height() - kStripIconSide) / 2;
    painter->drawPixmap(QRect(rect.x() + kStripMargin, iconTop, kStripIconSide, kStripIconSide), stripIcon_);

    QFont font = painter->font();
    font.setPixelSize(12);
    painter->setFont(font);
    // The text starts after a margin, the icon and a second margin (26 points in) and ends one
    // margin before the right edge.
    const QRect textRect = rect.adjusted(kStripMargin * 2 + kStripIconSide, 0, -kStripMargin, 0);
    const QString text = QFontMetrics(font).elidedText(duration, Qt::ElideRight, textRect.width());
    /* A faint shadow keeps the white text readable on light pictures. */
    painter->setPen(QColor(0, 0, 0, 0x90));
    painter->drawText(textRect.translated(1, 1), Qt::AlignRight | Qt::AlignVCenter, text);
    painter->setPen(Qt::white);
    painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, text);
}

void SvGridItemDelegate::drawCheck(QPainter *painter, const QRect &rect, bool checked, bool deleted) const
{
    const QColor accent = deleted ? SvViewLook::kDeletedText : SvStyle::kHighlightGreen;
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // An unchecked box has a grey frame, or the deleted colour for deleted items, over nearly
    // opaque white.
    painter->setPen(QPen(checked ? accent : (deleted ? SvViewLook::kDeletedText : kCheckFrame), 1));
    painter->setBrush(checked ? accent : QColor(255, 255, 255, 0xE0));
    painter->drawRoundedRect(box, 3, 3);
    if (checked) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
        painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    }
    painter->setBrush(Qt::NoBrush);
    // The brush and antialiasing are reset because paint goes on to draw the caption with this
    // painter.
    painter->setRenderHint(QPainter::Antialiasing, false);
}

bool SvGridItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const SvMediaItemPtr item = showsToolTips_ && itemAt_ ? itemAt_(index) : nullptr;
    const QString text = item ? SvGridCell::caption(*item) : QString();
    // With tool tips off, no item, or an empty caption, any shown tip is hidden and the event
    // ignored, but true is still returned, so the base delegate shows no tip of its own.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), text, view);
    return true;
}

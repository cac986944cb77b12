#ifndef SV_GRIDITEMDELEGATE_H
#define SV_GRIDITEMDELEGATE_H

/* Draws one media item as a grid cell: the thumbnail (or the item's
 * default image until there is one) fitted into a square, a thin border
 * (reddish for deleted items), a check box mirroring the selection, the
 * file name below in red for deleted items, and for videos a strip with
 * the length across the bottom of the picture.
 *
 * Drawing a cell is what asks for its thumbnail: an item without one that
 * has not been processed is handed to wantsThumbnail, so thumbnails are
 * made only for cells on screen. */

#include <QCache>
#include <QImage>
#include <QStyledItemDelegate>

#include <functional>

#include "results/SvMediaItem.h"

namespace SvGridCell {

/* The picture's side and the caption's height below it, in points. */
inline constexpr int kImageSide = 110;
inline constexpr int kCaptionHeight = 20;
/* Between cells, horizontally and vertically. */
inline constexpr int kSpacing = 15;
inline constexpr int kStripHeight = 24;
inline constexpr int kCheckSide = 16;

/* Videos, and attachments that are videos, show the length strip. */
bool hasDurationStrip(const SvMediaItem &item);
/* The name shown below the picture: the last path component of the file
 * on this computer, else of the file on the phone. */
QString caption(const SvMediaItem &item);

QRect imageRect(const QRect &cell);
QRect checkRect(const QRect &cell);
QRect stripRect(const QRect &cell);

} // namespace SvGridCell

class SvGridItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using ItemAt = std::function<SvMediaItemPtr(const QModelIndex &)>;
    using WantsThumbnail = std::function<void(const SvMediaItemPtr &)>;

    SvGridItemDelegate(ItemAt itemAt, WantsThumbnail wantsThumbnail, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /* A thumbnail file was (re)written: read it again when next drawn. */
    void forgetThumbnail(const QString &path);
    /* Hovering a cell shows its file name (off by default). */
    void setShowsToolTips(bool shows) { showsToolTips_ = shows; }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    QImage pictureOf(const SvMediaItem &item) const;
    void drawCheck(QPainter *painter, const QRect &rect, bool checked, bool deleted) const;
    void drawStrip(QPainter *painter, const QRect &rect, const QString &duration) const;

    ItemAt itemAt_;
    WantsThumbnail wantsThumbnail_;
    /* Decoded thumbnail files by path; cost in kilobytes. */
    mutable QCache<QString, QImage> thumbnails_;
    QPixmap stripIcon_;
    bool showsToolTips_ = false;
};

#endif

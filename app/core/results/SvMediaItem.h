#ifndef SV_MEDIAITEM_H
#define SV_MEDIAITEM_H

/* Media result items with thumbnails: photos, videos and WhatsApp
 * attachments. An existing item has a devicePath and no localPath, a
 * deleted one a localPath and no devicePath; the export copies localPath
 * when set and pulls devicePath otherwise. Thumbnails are made by the
 * application's SvThumbnailer. */

#include <QImage>
#include <QSizeF>

#include "results/SvDataItem.h"

class SV_API SvMediaItem : public SvDataItem {
public:
    /* The default thumbnail size when preferredThumbSize has a 0. */
    static constexpr double kDefaultThumbSide = 110;

    /* The file on this computer (found files, WhatsApp attachments). */
    QString localPath() const { return get(localPath_); }
    virtual void setLocalPath(const QString &path) { put(localPath_, path); }
    /* Shown until a thumbnail exists. */
    QImage thumbImageDef() const { return get(thumbImageDef_); }
    void setThumbImageDef(const QImage &image) { put(thumbImageDef_, image); }
    /* The thumbnail file; empty until one is made. */
    QString thumbImagePath() const { return get(thumbImagePath_); }
    void setThumbImagePath(const QString &path) { put(thumbImagePath_, path); }
    /* 0 in either dimension means kDefaultThumbSide square. */
    QSizeF preferredThumbSize() const { return get(preferredThumbSize_); }
    void setPreferredThumbSize(const QSizeF &size) { put(preferredThumbSize_, size); }
    /* The file on the phone (existing media). */
    QString devicePath() const { return get(devicePath_); }
    void setDevicePath(const QString &path) { put(devicePath_, path); }
    /* The thumbnail the phone's gallery keeps for the file. */
    QString thumbDevicePath() const { return get(thumbDevicePath_); }
    virtual void setThumbDevicePath(const QString &path) { put(thumbDevicePath_, path); }
    /* Colour class of the finished thumbnail (SvColorType). */
    uint32_t imgColorType() const { return imgColorType_.load(std::memory_order_relaxed); }
    void setImgColorType(uint32_t type) { imgColorType_.store(type, std::memory_order_relaxed); }
    /* Thumbnail processing has been attempted (set at its start). */
    bool thumbProcessed() const { return thumbProcessed_.load(std::memory_order_relaxed); }
    void setThumbProcessed(bool processed) { thumbProcessed_.store(processed, std::memory_order_relaxed); }

    /* Length as minutes and seconds, for items that have one (videos and
     * attachments); the others keep the empty text and ignore the setter. */
    virtual QString duration() const { return {}; }
    virtual void setDuration(const QString &) {}

    /* Makes the thumbnail; items without one do nothing. */
    virtual void processThumbImage() {}

    QVariant valueForKey(const QString &key) const override;

    /* The placeholder images "pic_photo", "pic_video" and "pic_voice":
     * the drawing Resources/images/<name>.svg at the default thumbnail
     * size when present, else a plain drawn tile.
     * Loaded once and shared. */
    static QImage placeholder(const char *name);

protected:
    /* Marks the attempt, then hands the item to the thumbnailer. */
    void makePhotoThumbnail();
    void makeVideoThumbnail();

private:
    QString localPath_;
    QImage thumbImageDef_;
    QString thumbImagePath_;
    QSizeF preferredThumbSize_{0, 0};
    QString devicePath_;
    QString thumbDevicePath_;
    std::atomic<uint32_t> imgColorType_{0};
    std::atomic<bool> thumbProcessed_{false};
};
using SvMediaItemPtr = std::shared_ptr<SvMediaItem>;

/* Result type 6. Setting localPath or thumbDevicePath makes the thumbnail
 * at once on the calling thread, so photos arrive already processed. */
class SV_API PhotoInfo : public SvMediaItem {
public:
    PhotoInfo();
    void setLocalPath(const QString &path) override;
    void setThumbDevicePath(const QString &path) override;
    void processThumbImage() override;
};
using PhotoInfoPtr = std::shared_ptr<PhotoInfo>;

/* Result type 7. The thumbnail (and the length of a found video) is made
 * on demand by the grid views. */
class SV_API VideoInfo : public SvMediaItem {
public:
    VideoInfo();
    /* "00:00" until known. */
    QString duration() const override { return get(duration_); }
    void setDuration(const QString &text) override { put(duration_, text); }
    void processThumbImage() override;

private:
    QString duration_;
};
using VideoInfoPtr = std::shared_ptr<VideoInfo>;

/* Result type 5: a WhatsApp attachment. */
class SV_API SvMediaInfo : public SvMediaItem {
public:
    enum FileType { Other = 0, Image = 1, Audio = 2, Video = 3, Text = 4 };

    SvMediaInfo();
    uint32_t fileType() const { return fileType_.load(std::memory_order_relaxed); }
    void setFileType(uint32_t type) { fileType_.store(type, std::memory_order_relaxed); }
    /* Empty for attachments other than videos. */
    QString duration() const override { return get(duration_); }
    void setDuration(const QString &text) override { put(duration_, text); }

    /* Also classifies the file by its content and sets fileType, the
     * placeholder and, for a video, the duration "00:00". */
    void setLocalPath(const QString &path) override;

    /* By fileType: image, audio or video thumbnail; others do nothing. */
    void processThumbImage() override;
    void processImageThumbImage() { makePhotoThumbnail(); }
    /* Audio keeps its placeholder: only marks the attempt. */
    void processAudioThumbImage() { setThumbProcessed(true); }
    void processVideoThumbImage() { makeVideoThumbnail(); }

private:
    std::atomic<uint32_t> fileType_{Other};
    QString duration_;
};
using SvMediaInfoPtr = std::shared_ptr<SvMediaInfo>;

#endif

#ifndef SV_SCANTHUMBNAILER_H
#define SV_SCANTHUMBNAILER_H

/* The thumbnails of one scan's media items: the phone's own thumbnail,
 * pulled from the scan's phone, else the file on this computer; written
 * into the scan's thumbnail folder. */

#include <QImage>
#include <QString>

#include "SvExport.h"
#include "results/SvThumbnailer.h"
#include "scan/SvScanDevice.h"

class SV_API SvScanThumbnailer : public SvThumbnailer {
public:
    SvScanThumbnailer(SvScanDevicePtr device, QString folder);

    void makePhotoThumbnail(SvMediaItem &item) override;
    void makeVideoThumbnail(SvMediaItem &item) override;

    QString folder() const { return folder_; }

private:
    /* The phone's thumbnail of the item, read into memory (the pulled copy
     * is removed); a null image when it cannot be had. */
    QImage phoneThumbnail(const SvMediaItem &item);

    SvScanDevicePtr device_;
    QString folder_;
};

#endif

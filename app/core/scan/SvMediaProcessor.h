#ifndef SV_MEDIAPROCESSOR_H
#define SV_MEDIAPROCESSOR_H

/* Media items of one scan, by three roads: the WhatsApp attachments pulled
 * from the phone, the deleted files the device-side scan finds, and the
 * phone's listings of existing photos, videos and music. Each item is
 * handed on as soon as it is made. */

#include <QString>

#include <cstdint>
#include <functional>

#include "SvExport.h"
#include "device/MediaInfo.h"
#include "results/SvDataItem.h"
#include "scan/SvScanDevice.h"

class SV_API SvMediaProcessor {
public:
    /* Hands a new item to the screen (result type, item). */
    using Deliver = std::function<void(unsigned type, const SvDataItemPtr &item)>;
    /* Asked between listed files: true ends the listing early. */
    using Stopping = std::function<bool()>;

    /* mask: the scan's category flags; folder: the scan's temporary folder. */
    SvMediaProcessor(SvScanDevicePtr device, QString folder, uint32_t mask, Deliver deliver);

    /* Pulls the phone's WhatsApp folder into <folder>/WhatsApp and hands on
     * every image, audio and video file in it. */
    void processWhatsAppAttachments();

    /* A file the device-side scan found (FindType 1 image, 2 audio, 4 video,
     * 8 document); taken when its category is in the mask. */
    void onFind(const QString &localPath, unsigned findType);

    /* The phone's photos, videos and music, as the mask asks. */
    void processExistingMedia(const Stopping &stopping = {});

    void processGallery(const QString &foundPath);
    void processGallery(const MediaInfo &listed);
    void processVideos(const QString &foundPath);
    void processVideos(const MediaInfo &listed);
    void processAudio(const QString &foundPath);
    void processAudio(const MediaInfo &listed);
    void processDocuments(const QString &foundPath);

private:
    /* The length of a listed video: pulled and measured when the listing
     * has none; 0 when it cannot be. */
    uint64_t measuredDuration(const MediaInfo &listed);

    SvScanDevicePtr device_;
    QString folder_;
    uint32_t mask_;
    Deliver deliver_;
};

#endif

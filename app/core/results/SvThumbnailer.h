#ifndef SV_THUMBNAILER_H
#define SV_THUMBNAILER_H

/* The seam through which media items get their thumbnails. The items know
 * nothing of the phone or of image and video decoding: the application
 * installs a thumbnailer at start that does. Until then (and in tests)
 * the default one does nothing and items keep their placeholders.
 *
 * Both operations run on the thread that asks for the thumbnail (the scan
 * thread for photos, a grid view's runner for videos and attachments),
 * after the item has set thumbProcessed, so a failed attempt is not
 * repeated. They must not throw. On success they set:
 *   - thumbImagePath: the JPEG thumbnail written into the application's
 *     temporary folder;
 *   - imgColorType: the SvColorType of the drawn thumbnail;
 *   - for a video whose length was measured from its local file,
 *     setDuration() with the minutes:seconds text.
 * When nothing can be made they leave the item as it is (placeholder,
 * no thumbImagePath). */

#include <memory>

#include "SvExport.h"

class SvMediaItem;

class SV_API SvThumbnailer {
public:
    virtual ~SvThumbnailer();

    /* A photo or image attachment: from the phone's own thumbnail
     * (thumbDevicePath) when it can be pulled and read, else from
     * localPath; drawn into preferredThumbSize (110 x 110 when either side
     * is 0; the thumbnailer stores the size it used). */
    virtual void makePhotoThumbnail(SvMediaItem &item);
    /* A video or video attachment: as a photo, but without a usable phone
     * thumbnail a frame of the local file is the source and its length is
     * measured. */
    virtual void makeVideoThumbnail(SvMediaItem &item);

    /* The thumbnailer in use; never null. */
    static std::shared_ptr<SvThumbnailer> current();
    /* Installs one; nullptr restores the default that does nothing. */
    static void setCurrent(std::shared_ptr<SvThumbnailer> thumbnailer);
};

#endif

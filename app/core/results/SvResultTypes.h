#ifndef SV_RESULTTYPES_H
#define SV_RESULTTYPES_H

/* The numbers that tie result items to the screens: the result type code
 * of every delivery and the category flags of the scan mask. */

#include <cstdint>

#include "SvExport.h"

/* First argument of every delivery to the results screen. */
enum SvResultType : unsigned {
    SvResultProgress = 0,       /* no item: progress and remaining time only */
    SvResultContact = 1,        /* ContactInfo */
    SvResultCall = 2,           /* CallHistoryInfo */
    SvResultMessages = 3,       /* MessagesInfo, text messages */
    SvResultWhatsApp = 4,       /* MessagesInfo, WhatsApp */
    SvResultWhatsAppMedia = 5,  /* SvMediaInfo, a WhatsApp attachment */
    SvResultPhoto = 6,          /* PhotoInfo */
    SvResultVideo = 7,          /* VideoInfo */
    SvResultAudio = 8,          /* AudioInfo */
    SvResultDocument = 9        /* DocumentInfo */
};

/* The category mask chosen on the category screen (low 8 bits). */
enum SvScanFlags : uint32_t {
    SvScanContacts = 1,
    SvScanCallHistory = 2,
    SvScanMessages = 4,
    SvScanWhatsApp = 8, /* messages and attachments both */
    SvScanGallery = 16,
    SvScanAudio = 32,
    SvScanVideos = 64,
    SvScanDocuments = 128
};

/* The category a result code is filed under: its outline key (the
 * translation key of its caption) and its flag; nullptr and 0 for code 0
 * and unknown codes. */
SV_API const char *SvCategoryKeyOf(unsigned resultType);
SV_API uint32_t SvCategoryFlagOf(unsigned resultType);

#endif

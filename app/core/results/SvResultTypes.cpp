/*
 * Maps each result code to the outline key and scan flag it is filed under, through one table read
 * by index with a bounds check.
 */
#include "results/SvResultTypes.h"

#include <iterator>

namespace {

struct Category {
    const char *key;
    uint32_t flag;
};

/* Indexed by result code. */
constexpr Category kCategories[] = {
    {nullptr, 0},
    {"leftOutline_Contacts", SvScanContacts},
    {"leftOutline_Call", SvScanCallHistory},
    {"leftOutline_Messages", SvScanMessages},
    {"leftOutline_Whatsapp", SvScanWhatsApp},
    {"leftOutline_WatsappAttachments", SvScanWhatsApp},
    {"leftOutline_Gallery", SvScanGallery},
    {"leftOutline_Videos", SvScanVideos},
    {"leftOutline_Audio", SvScanAudio},
    {"leftOutline_Documents", SvScanDocuments},
};

} // namespace

// Codes at or past the table's end give nullptr, as code 0 does; code 5, the WhatsApp attachments,
// shares the WhatsApp flag with code 4.
const char *SvCategoryKeyOf(unsigned resultType)
{
    return resultType < std::size(kCategories) ? kCategories[resultType].key : nullptr;
}

uint32_t SvCategoryFlagOf(unsigned resultType)
{
    return resultType < std::size(kCategories) ? kCategories[resultType].flag : 0;
}

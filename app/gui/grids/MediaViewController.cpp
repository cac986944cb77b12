/*
 * Sets up the attachments grid with its default order: deleted items first, then images, audio,
 * videos and every other kind. Items that are not SvMediaInfo count as Other, so among items of
 * one deleted state they come last.
 */
#include "grids/MediaViewController.h"

#include "grids/SvGridView.h"
#include "results/SvResultTypes.h"

namespace {

/* Images, audio, videos, then every other kind. */
int rankOfFileType(uint32_t type)
{
    switch (type) {
    case SvMediaInfo::Image: return 0;
    case SvMediaInfo::Audio: return 1;
    case SvMediaInfo::Video: return 2;
    default: return 3;
    }
}

uint32_t fileTypeOf(const SvDataItem &item)
{
    auto *attachment = dynamic_cast<const SvMediaInfo *>(&item);
    return attachment ? attachment->fileType() : uint32_t(SvMediaInfo::Other);
}

} // namespace

MediaViewController::MediaViewController(QWidget *parent)
    : SvCollectionViewController(SvResultWhatsAppMedia, SvSingleThreadTaskFactory::Attachments, parent)
{
    setObjectName(QStringLiteral("MediaView"));
    visible()->setSearchRule(&SvCollectionViewController::pathContains);
    visible()->setOrder(&MediaViewController::comesBefore);
}

bool MediaViewController::comesBefore(const SvDataItem &left, const SvDataItem &right)
{
    // The deleted state decides before the type does, so a deleted video comes before an existing
    // image.
    if (left.isDeleted() != right.isDeleted())
        return left.isDeleted();
    // Two items of the same rank return false both ways, so this rule treats them as equivalent.
    return rankOfFileType(fileTypeOf(left)) < rankOfFileType(fileTypeOf(right));
}

void MediaViewController::doubleClicked(const SvMediaItemPtr &item)
{
    auto *attachment = dynamic_cast<const SvMediaInfo *>(item.get());
    if (attachment && attachment->fileType() == SvMediaInfo::Video)
        grid()->viewport()->update();
}

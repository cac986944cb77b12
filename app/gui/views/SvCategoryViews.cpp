/*
 * Maps a result type to the category view that shows it. Text messages and WhatsApp share the
 * messages view, which is told the type. Any other type not listed gets no view.
 */
#include "SvCategoryViews.h"

#include "grids/GalleryViewController.h"
#include "grids/MediaViewController.h"
#include "grids/VideoViewController.h"
#include "results/SvResultTypes.h"
#include "views/AudioViewController.h"
#include "views/CallHistoryViewController.h"
#include "views/ContactsViewController.h"
#include "views/MessagesViewController.h"

namespace SvCategoryViews {

SvCategoryViewController *create(unsigned resultType, QWidget *parent)
{
    switch (resultType) {
    case SvResultContact:
        return new ContactsViewController(parent);
    case SvResultCall:
        return new CallHistoryViewController(parent);
    case SvResultMessages:
    case SvResultWhatsApp:
        // The type is passed on so the one messages view can serve both kinds of conversation.
        return new MessagesViewController(resultType, parent);
    case SvResultWhatsAppMedia:
        return new MediaViewController(parent);
    case SvResultPhoto:
        return new GalleryViewController(parent);
    case SvResultVideo:
        return new VideoViewController(parent);
    case SvResultAudio:
        return new AudioViewController(parent);
    case SvResultDocument:
        return new DocumentViewController(parent);
    default:
        // The caller must check for null, since an unlisted type creates nothing.
        return nullptr;
    }
}

} // namespace SvCategoryViews

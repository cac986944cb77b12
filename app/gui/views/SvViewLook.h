#ifndef SV_VIEWLOOK_H
#define SV_VIEWLOOK_H

/* Colours and pictures the category views share. */

#include <QColor>
#include <QIcon>

namespace SvViewLook {

/* Text of a deleted item. */
inline const QColor kDeletedText(0xEC, 0x66, 0x48);
/* Captions and numbers of existing items in the details. */
inline const QColor kDetailText(0x55, 0x55, 0x55);
/* Captions of the contact detail entries. */
inline const QColor kDetailCaption(0x99, 0x99, 0x99);
/* The first message of an existing conversation in the list. */
inline const QColor kMessagePreview(0x7B, 0x82, 0x75);

/* "contact_delete" or "contact_normal", drawn once each. */
const QIcon &contactIcon(bool deleted);

} // namespace SvViewLook

#endif

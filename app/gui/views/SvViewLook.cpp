/*
 * Hands out the contact pictures the views share, choosing the normal or deleted one.
 */
#include "SvViewLook.h"

#include "SvImages.h"

namespace SvViewLook {

const QIcon &contactIcon(bool deleted)
{
    // Function-local statics load each icon once, on first use.
    static const QIcon normal = SvImages::icon(QStringLiteral("contact_normal"));
    static const QIcon removed = SvImages::icon(QStringLiteral("contact_delete"));
    return deleted ? removed : normal;
}

} // namespace SvViewLook

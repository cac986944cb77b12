/*
 * Orders result items: compareObject puts a deleted item before a kept one, otherwise compares the
 * values read under the key with valueOrder and negates that for a descending descriptor. The call
 * operators turn the result into a less-than test.
 */
#include "results/SvSortDescriptor.h"

#include <QVariant>

#include "results/SvDataItem.h"

namespace {

// An invalid value sorts before a valid one in ascending order, so a missing name comes first; two
// invalid values are the same.
SvSortDescriptor::Result valueOrder(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid()) {
        if (a.isValid() == b.isValid())
            return SvSortDescriptor::Same;
        return a.isValid() ? SvSortDescriptor::Descending : SvSortDescriptor::Ascending;
    }
    /* Texts compare by their characters, as the platform's own compare. */
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        int order = a.toString().compare(b.toString());
        return order < 0 ? SvSortDescriptor::Ascending
                         : order > 0 ? SvSortDescriptor::Descending : SvSortDescriptor::Same;
    }
    // Other types use QVariant's own ordering; a pair it cannot order counts as the same.
    QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return SvSortDescriptor::Ascending;
    if (order == QPartialOrdering::Greater)
        return SvSortDescriptor::Descending;
    return SvSortDescriptor::Same;
}

} // namespace

SvSortDescriptor::SvSortDescriptor(QString key, bool ascending) : key_(std::move(key)), ascending_(ascending) {}

SvSortDescriptor::Result SvSortDescriptor::compareObject(const SvDataItem &a, const SvDataItem &b) const
{
    if (a.isDeleted() != b.isDeleted())
        return a.isDeleted() ? Ascending : Descending;
    Result order = valueOrder(a.valueForKey(key_), b.valueForKey(key_));
    return ascending_ ? order : Result(-order);
}

#ifndef SV_SORTDESCRIPTOR_H
#define SV_SORTDESCRIPTOR_H

/* The order of every list of items: deleted items first (whatever the
 * direction), then by the value of one field ("name", "toPhoneNumber",
 * ...) in the chosen direction. An unset value comes before a set one. */

#include <QString>

#include <memory>

#include "SvExport.h"

class SvDataItem;

class SV_API SvSortDescriptor {
public:
    enum Result { Ascending = -1, Same = 0, Descending = 1 };

    SvSortDescriptor(QString key, bool ascending);

    const QString &key() const { return key_; }
    bool ascending() const { return ascending_; }

    /* Ascending when a comes before b. */
    Result compareObject(const SvDataItem &a, const SvDataItem &b) const;

    /* A strict weak order for std::sort and friends. */
    bool operator()(const SvDataItem &a, const SvDataItem &b) const
    {
        return compareObject(a, b) == Ascending;
    }
    bool operator()(const std::shared_ptr<SvDataItem> &a, const std::shared_ptr<SvDataItem> &b) const
    {
        return compareObject(*a, *b) == Ascending;
    }

private:
    QString key_;
    bool ascending_;
};

#endif

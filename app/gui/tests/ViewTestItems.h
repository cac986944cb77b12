#ifndef VIEWTESTITEMS_H
#define VIEWTESTITEMS_H

/* Result items the view tests fill their lists with. */

#include <QStringList>

#include <memory>

#include "results/SvDataItem.h"

inline ContactInfoPtr contact(const QString &name, bool deleted, QStringList phones = {})
{
    auto item = std::make_shared<ContactInfo>();
    item->setName(name);
    item->setIsDeleted(deleted);
    if (!phones.isEmpty())
        item->setPhoneNumber(phones);
    return item;
}

#endif

#ifndef CONTACTSVIEWCONTROLLER_H
#define CONTACTSVIEWCONTROLLER_H

/* The contacts: a table of names (with the contact picture) and first
 * numbers, and beside it the detail of the current contact: its numbers,
 * e-mail addresses and address. */

#include <QList>

#include "views/SvTableViewController.h"

class QLabel;
class QTextBrowser;

class ContactsViewController : public SvTableViewController {
    Q_OBJECT
public:
    explicit ContactsViewController(QWidget *parent = nullptr);

    /* The detail entries of the contact shown. */
    const QList<ContactDetailItem> &detailItems() const { return detail_; }

protected:
    void currentItemChanged(const SvDataItemPtr &item) override;
    void relabel() override;

private:
    void showDetail(const SvDataItemPtr &item);

    QLabel *detailTitle_;
    QTextBrowser *detailText_;
    QList<ContactDetailItem> detail_;
};

#endif

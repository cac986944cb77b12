#ifndef MESSAGESVIEWCONTROLLER_H
#define MESSAGESVIEWCONTROLLER_H

/* Conversations, of text messages or of WhatsApp: one column with the
 * other party, the date and the text of the first message, and beside it
 * the current conversation's messages as chat bubbles. */

#include "views/SvTableViewController.h"

class QLabel;
class QListView;
class SvThreadModel;

class MessagesViewController : public SvTableViewController {
    Q_OBJECT
public:
    /* resultType: text messages or WhatsApp. */
    explicit MessagesViewController(unsigned resultType, QWidget *parent = nullptr);

    void updateData() override;

    QListView *thread() const { return thread_; }
    SvThreadModel *threadModel() const { return threadModel_; }

protected:
    void currentItemChanged(const SvDataItemPtr &item) override;
    void relabel() override;

private:
    void showConversation(const SvDataItemPtr &item, bool evenIfShown);

    QLabel *headingIcon_;
    QLabel *heading_;
    QListView *thread_;
    SvThreadModel *threadModel_;
    SvDataItemPtr shown_;
};

#endif

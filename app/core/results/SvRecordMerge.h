#ifndef SV_RECORDMERGE_H
#define SV_RECORDMERGE_H

/* The record processors of one scan: each record an analysis reports
 * becomes a result item, or updates the item made from the same record
 * before, and new items are handed to the delivery function (which the
 * scan makes a synchronous hand-over to the main thread).
 *
 * An analysis reports a record again, as the same object, after adding
 * to it; callers pass that object as the record's identity and the merge
 * keeps it alive, so an identity is never confused with a later record's.
 * A conversation's messages are rebuilt from a record that holds them
 * all (firstMessage 0); a record read from message k on adds its messages
 * to those taken before, so the caller must pass each message once, in
 * order. Deleted contacts are cleaned of carving leftovers and reduced to
 * what they add to a delivered contact of the same name.
 *
 * All operations run on one thread at a time (the current analysis's). */

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "SvExport.h"
#include "results/SvDataItem.h"
#include "results/SvRecords.h"

class SV_API SvRecordMerge {
public:
    using Delivery = std::function<void(unsigned resultType, const SvDataItemPtr &item)>;
    /* The record object itself; never null. */
    using Identity = std::shared_ptr<const void>;

    /* The separator that carved contact texts hold between joined values. */
    static const QString kJoinSeparator;

    explicit SvRecordMerge(Delivery deliver);
    ~SvRecordMerge();

    /* Forgets the records, items and delivered contacts of a scan. */
    void reset();

    void processContacts(const Identity &record, const SvContactRecord &contact);
    /* Every call becomes a new item; calls are not merged. */
    void processCallHistory(const SvCallRecord &call);
    void processMessages(const Identity &record, const SvConversationRecord &conversation);
    void processWhatsApp(const Identity &record, const SvConversationRecord &conversation);

    /* The contacts handed over so far, in delivery order. */
    const std::vector<ContactInfoPtr> &deliveredContacts() const { return delivered_; }

private:
    struct Known {
        Identity record;
        SvDataItemPtr item;
        bool shown = false; /* handed over */
    };
    class ContactIndex;

    /* The entry of a record, with a new Item when it is new. */
    template <class Item = MessagesInfo>
    Known &find(const Identity &record, bool &isNew, bool deleted);
    bool keepDeletedContact(ContactInfo &item, bool isNew);
    void deliverContact(const ContactInfoPtr &item);

    Delivery deliver_;
    std::unordered_map<const void *, Known> known_;
    std::vector<ContactInfoPtr> delivered_;
    std::unique_ptr<ContactIndex> index_;
};

#endif

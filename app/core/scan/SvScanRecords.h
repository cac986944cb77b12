#ifndef SV_SCANRECORDS_H
#define SV_SCANRECORDS_H

/* The scan's side of the analyses: the filter that judges every deleted
 * record before the analysis accepts it, and the processors that turn
 * delivered records into result items, merge repeated deliveries of one
 * record into one item, clean up deleted contacts and hand new items on.
 *
 * One object per scan, used on the analysis thread of one stage at a time.
 * A record is found again by identity: the analyses deliver the same
 * record object again after it grew. The object keeps every record it has
 * seen alive, so an address is never reused by another record. */

#include <QString>

#include <functional>
#include <unordered_map>
#include <vector>

#include <dbsift/chunks.h>

#include "SvExport.h"
#include "results/SvDataItem.h"

class SV_API SvScanRecords {
public:
    /* Hands a new item to the screen (result type, item). */
    using Deliver = std::function<void(unsigned type, const SvDataItemPtr &item)>;

    explicit SvScanRecords(Deliver deliver);

    /* type: 0 calls, 1 contacts, 2 messages, 3 WhatsApp. exisData: the
     * records the analysis has accepted so far. True keeps the record. */
    bool deletedDataFilter(int type, const dbsift::ChunkPtr &data, const dbsift::ChunkList &exisData) const;

    /* A delivered record, to the processor of its analysis type. */
    void receive(int type, const dbsift::ChunkPtr &record);

    void processContacts(const std::shared_ptr<dbsift::ContactChunk> &record);
    void processCallHistory(const dbsift::callChunk &record);
    void processMessages(const std::shared_ptr<dbsift::MessageChunk> &record);
    void processWhatsApp(const std::shared_ptr<dbsift::MessageChunk> &record);

    /* The earliest date a deleted call may have: 2008-09-01 00:00:00 in
     * local time. */
    static dbsift::Date earliestCallDate();

private:
    template <class Item>
    std::shared_ptr<Item> findOrMake(const dbsift::ChunkPtr &record, bool *isNew);
    bool isDuplicateOfShown(const ContactInfo &contact) const;

    Deliver deliver_;
    /* Records made into items, by identity, with their items. */
    struct Seen {
        dbsift::ChunkPtr record;
        SvDataItemPtr item;
    };
    std::unordered_map<const dbsift::Chunk *, Seen> seen_;
    /* Every contact handed to the screen, in delivery order. */
    std::vector<ContactInfoPtr> shownContacts_;
    /* WhatsApp conversations handed to the screen. */
    std::unordered_map<const dbsift::Chunk *, bool> shownChats_;
};

#endif

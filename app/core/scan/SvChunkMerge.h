#ifndef SV_CHUNKMERGE_H
#define SV_CHUNKMERGE_H

/* The scan's side of the analyses' records: judges the deleted records an
 * analysis offers and hands every record it reports to the record
 * processor of its kind. The records are read into the result model's own
 * types here, so results/ never sees the analysis library.
 *
 * The filter learns the analysis's accepted records (its exisData) as the
 * list grows: each call reads only the entries appended since the last
 * one, and of a conversation appended again only its new messages. A
 * conversation that grows is also learnt from when it is reported.
 *
 * The analyses report a conversation again after appending to it; only
 * the messages added since its last report are read and added to its
 * item, so a long conversation costs in proportion to its length. */

#include <memory>
#include <unordered_map>

#include <dbsift/chunks.h>

#include "SvExport.h"
#include "results/SvDeletedFilter.h"
#include "results/SvRecordMerge.h"
#include "results/SvRecords.h"

/* Reading one analysis record; a conversation from message `from` on. */
SV_API SvContactRecord SvContactRecordOf(const dbsift::ContactChunk &chunk);
SV_API SvCallRecord SvCallRecordOf(const dbsift::callChunk &chunk);
SV_API SvConversationRecord SvConversationRecordOf(const dbsift::MessageChunk &chunk, size_t from = 0);

class SV_API SvChunkMerge {
public:
    explicit SvChunkMerge(SvRecordMerge::Delivery deliver);

    /* A new scan: forgets records, items and what the filter learnt. */
    void reset();

    /* The analysis callback's filter: analysis type (0 calls, 1 contacts,
     * 2 messages, 3 WhatsApp), the deleted record, the records accepted so
     * far. Any other type or record kind is accepted untouched. */
    bool deletedDataFilter(int type, const dbsift::ChunkPtr &data, const dbsift::ChunkList &exisData);
    /* The analysis callback's record: to processCallHistory,
     * processContacts, processMessages or processWhatsApp by type. */
    void receive(int type, const dbsift::ChunkPtr &data);

    const SvRecordMerge &merge() const { return merge_; }

private:
    void catchUp(int type, const dbsift::ChunkList &exisData);
    void learn(int type, const dbsift::ChunkPtr &chunk);

    SvRecordMerge merge_;
    SvDeletedFilter filter_;
    /* Which list the filter has learnt: the analysis type, its first
     * record and how many entries were read. */
    int learntType_ = -1;
    dbsift::ChunkPtr learntFirst_;
    size_t learntEntries_ = 0;
    /* Each record learnt (kept alive so its address stays its own) and,
     * for a conversation, how many of its messages. */
    struct Learnt {
        dbsift::ChunkPtr chunk;
        size_t messages = 0;
    };
    std::unordered_map<const dbsift::Chunk *, Learnt> learnt_;
    /* Messages of each reported conversation read so far (the merge keeps
     * the conversation alive). */
    std::unordered_map<const dbsift::Chunk *, size_t> reported_;
};

#endif

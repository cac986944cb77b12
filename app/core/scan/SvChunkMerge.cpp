/*
 * Converts analysis chunks into the application's record types and feeds them to the
 * deleted-record filter and the record merge. deletedDataFilter first brings the filter up to date
 * with the accepted list through catchUp and learn, then judges one chunk; receive converts each
 * reported chunk and hands it to the matching process call. Conversations are tracked by chunk
 * address and message count, learnt_ for the filter and reported_ for the merge, so a grown
 * conversation is read only from its new messages.
 */
#include "scan/SvChunkMerge.h"

#include <dbsift/analysis.h>

namespace {

QString textOf(const std::string &text)
{
    return QString::fromStdString(text);
}

std::optional<QString> textOf(const std::optional<std::string> &text)
{
    return text ? std::optional<QString>(textOf(*text)) : std::nullopt;
}

std::optional<QDateTime> dateOf(const std::optional<dbsift::Date> &date)
{
    if (!date)
        return std::nullopt;
    /* In UTC: a local time costs a time zone lookup per record, and the
     * items show their dates in local time anyway. */
    return QDateTime::fromSecsSinceEpoch(date->time_since_epoch().count(), Qt::UTC);
}

QStringList textsOf(const std::vector<std::string> &texts)
{
    QStringList list;
    list.reserve(qsizetype(texts.size()));
    for (const std::string &text : texts)
        list.append(textOf(text));
    return list;
}

bool isConversation(int type)
{
    return type == dbsift::kAnalysisMessages || type == dbsift::kAnalysisWhatsapp;
}

} // namespace

// Each address entry keeps its raw type number, so kinds other than phone and email pass through
// unchanged.
SvContactRecord SvContactRecordOf(const dbsift::ContactChunk &chunk)
{
    SvContactRecord record;
    record.isDeleted = chunk.isDeleted;
    record.name = textOf(chunk.name);
    record.entries.reserve(chunk.addressInfo.size());
    for (const dbsift::AddressEntry &entry : chunk.addressInfo)
        record.entries.push_back({entry.type, textOf(entry.address)});
    return record;
}

SvCallRecord SvCallRecordOf(const dbsift::callChunk &chunk)
{
    SvCallRecord record;
    record.isDeleted = chunk.isDeleted;
    record.names = textsOf(chunk.names);
    record.number = textOf(chunk.number);
    record.date = dateOf(chunk.date);
    record.callFlags = chunk.callFlags;
    record.durationMs = chunk.duration;
    return record;
}

// firstMessage is clamped to the message count: with 10 messages, from 7 gives messages 7 to 9 and
// firstMessage 7, while from 12 gives none and firstMessage 10. A missing content type or
// direction becomes -1.
SvConversationRecord SvConversationRecordOf(const dbsift::MessageChunk &chunk, size_t from)
{
    SvConversationRecord record;
    record.isDeleted = chunk.isDeleted;
    record.title = textOf(chunk.title);
    record.names = textsOf(chunk.names);
    record.numbers = textsOf(chunk.numbers);
    record.firstMessage = std::min(from, chunk.contexts.size());
    if (from < chunk.contexts.size())
        record.messages.reserve(chunk.contexts.size() - from);
    for (size_t i = from; i < chunk.contexts.size(); i++) {
        const dbsift::MessageContext &context = chunk.contexts[i];
        record.messages.push_back({dateOf(context.datetime), textOf(context.context),
                                   context.contextType.value_or(-1), context.directionType.value_or(-1)});
    }
    return record;
}

SvChunkMerge::SvChunkMerge(SvRecordMerge::Delivery deliver) : merge_(std::move(deliver)) {}

// Clears the merge and everything learnt, so the next deletedDataFilter call reads its list from
// the first entry.
void SvChunkMerge::reset()
{
    merge_.reset();
    filter_.clear();
    learntType_ = -1;
    learntFirst_.reset();
    learntEntries_ = 0;
    learnt_.clear();
    reported_.clear();
}

// Catching up first means the record is judged against every record accepted so far. A chunk whose
// kind does not match its type is accepted.
bool SvChunkMerge::deletedDataFilter(int type, const dbsift::ChunkPtr &data, const dbsift::ChunkList &exisData)
{
    catchUp(type, exisData);
    if (type == dbsift::kAnalysisCalls) {
        if (auto call = std::dynamic_pointer_cast<dbsift::callChunk>(data))
            return filter_.acceptCall(SvCallRecordOf(*call));
    } else if (type == dbsift::kAnalysisContacts) {
        if (auto contact = std::dynamic_pointer_cast<dbsift::ContactChunk>(data))
            return filter_.acceptContact(SvContactRecordOf(*contact));
    } else if (isConversation(type)) {
        if (auto conversation = std::dynamic_pointer_cast<dbsift::MessageChunk>(data))
            return filter_.acceptConversation(SvConversationRecordOf(*conversation));
    }
    return true;
}

void SvChunkMerge::catchUp(int type, const dbsift::ChunkList &exisData)
{
    /* Another analysis's list, or one that was emptied: learn it anew. */
    bool sameList = type == learntType_ && exisData.size() >= learntEntries_ &&
                    (learntEntries_ == 0 || exisData.front() == learntFirst_);
    if (!sameList) {
        filter_.clear();
        learnt_.clear();
        learntType_ = type;
        learntEntries_ = 0;
    }
    // The front is remembered on every call, so the next call can tell whether its list still
    // starts with the same record.
    learntFirst_ = exisData.empty() ? nullptr : exisData.front();
    // Only entries past the learnt count are read: with 5 learnt and 8 now, entries 5 to 7; a list
    // that shrank to 3 failed the check above and is read from 0.
    for (; learntEntries_ < exisData.size(); learntEntries_++)
        learn(type, exisData[learntEntries_]);
}

void SvChunkMerge::learn(int type, const dbsift::ChunkPtr &chunk)
{
    if (!chunk)
        return;
    // The map keeps the chunk alive from first sight, so its address cannot be reused by a later
    // record while it is a key.
    auto [entry, isNew] = learnt_.try_emplace(chunk.get());
    if (isNew)
        entry->second.chunk = chunk;
    if (isConversation(type)) {
        if (auto conversation = std::dynamic_pointer_cast<dbsift::MessageChunk>(chunk)) {
            // A conversation learnt at 6 messages and seen at 9 gives the filter messages 6 to 8
            // only.
            size_t from = entry->second.messages;
            if (conversation->contexts.size() > from) {
                filter_.learnMessages(SvConversationRecordOf(*conversation, from));
                entry->second.messages = conversation->contexts.size();
            }
        }
    } else if (!isNew) {
        return; /* calls and contacts are learnt once */
    } else if (type == dbsift::kAnalysisCalls) {
        if (auto call = std::dynamic_pointer_cast<dbsift::callChunk>(chunk))
            filter_.learnCall(SvCallRecordOf(*call));
    } else if (type == dbsift::kAnalysisContacts) {
        if (auto contact = std::dynamic_pointer_cast<dbsift::ContactChunk>(chunk))
            filter_.learnContact(SvContactRecordOf(*contact));
    }
}

void SvChunkMerge::receive(int type, const dbsift::ChunkPtr &data)
{
    // Null records are ignored; call records carry no identity, so each becomes its own item.
    if (!data)
        return;
    switch (type) {
    case dbsift::kAnalysisCalls:
        if (auto call = std::dynamic_pointer_cast<dbsift::callChunk>(data))
            merge_.processCallHistory(SvCallRecordOf(*call));
        break;
    case dbsift::kAnalysisContacts:
        if (auto contact = std::dynamic_pointer_cast<dbsift::ContactChunk>(data))
            merge_.processContacts(data, SvContactRecordOf(*contact));
        break;
    case dbsift::kAnalysisMessages:
    case dbsift::kAnalysisWhatsapp:
        if (auto conversation = std::dynamic_pointer_cast<dbsift::MessageChunk>(data)) {
            /* Conversations grow by appending: only the messages added
             * since the last report are read, unless it shrank. */
            size_t &taken = reported_[data.get()];
            // With 4 taken and 6 now, messages 4 and 5 are read; with 6 taken and 3 now, messages
            // 0 to 2 are read with firstMessage 0, so the merge rebuilds the conversation.
            SvConversationRecord record =
                SvConversationRecordOf(*conversation, conversation->contexts.size() >= taken ? taken : 0);
            taken = conversation->contexts.size();
            if (type == dbsift::kAnalysisMessages)
                merge_.processMessages(data, record);
            else
                merge_.processWhatsApp(data, record);
            /* A learnt conversation that grew: its new messages count too. */
            if (type == learntType_ && learnt_.contains(data.get()))
                learn(type, data);
        }
        break;
    default:
        break;
    }
}

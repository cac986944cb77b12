// WhatsApp: one conversation per chat of the message store, with group
// members from the same store and display names from wa.db; then the
// deleted messages the carver finds, and the texts the full-text index
// keeps of messages whose rows are gone.
#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_set>

#include <map>

#include "internal.h"

namespace dbsift {

namespace {
// Status updates, which the analysis of existing messages leaves out too.
constexpr const char *kStatusJid = "status@broadcast";
}  // namespace

WhatsappAnalysis::WhatsappAnalysis() {
    type_ = kAnalysisWhatsapp;
    sqlCallback_ = &WhatsappAnalysis::rowCallback;
    calcCount_ = sqlTexts("Whatsapp", "calc");
    dbAnalyse_ = sqlTexts("Whatsapp", "analysis");
    groupAnalyse_ = sqlTexts("Whatsapp", "group");
    nameAnalyse_ = sqlTexts("Whatsapp", "name");
}

void WhatsappAnalysis::reset() {
    link_.clear();
    liveFacts_.clear();
    sqliteAnalysis::reset();
}

void WhatsappAnalysis::setGroupQueries(std::vector<std::string> group, std::vector<std::string> name) {
    groupAnalyse_ = std::move(group);
    nameAnalyse_ = std::move(name);
}

int WhatsappAnalysis::ContextTypeOf(int64_t mediaWaType) {
    switch (mediaWaType) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    case 4: return 5;
    case 5: return 6;
    case 9: return 4;
    case 13: return 2;
    default: return -1;
    }
}

void WhatsappAnalysis::forEachPair(const PathList &paths, const std::vector<std::string> &sqls, const char *first,
                                   const char *second, const std::function<void(const char *, const char *)> &take) {
    for (const auto &path : paths) {
        int firstColumn = -1, secondColumn = -1;
        bool columnsRead = false;
        forEachRow(database(path), sqls, [&](sqlite3_stmt *statement) {
            if (!columnsRead) {
                columnsRead = true;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const char *name = sqlite3_column_name(statement, i);
                    if (!name) continue;
                    if (firstColumn < 0 && std::strcmp(name, first) == 0) firstColumn = i;
                    if (secondColumn < 0 && std::strcmp(name, second) == 0) secondColumn = i;
                }
            }
            if (firstColumn < 0 || secondColumn < 0) return;
            const char *a = columnText(statement, firstColumn), *b = columnText(statement, secondColumn);
            if (a && b) take(a, b);
        });
    }
}

void WhatsappAnalysis::AnalysisPrepare() {
    group_.clear();
    nameMap_.clear();
    forEachPair(files(), groupAnalyse_, "gjid", "jid",
                [this](const char *gjid, const char *jid) { group_[gjid].emplace_back(jid); });
    forEachPair(extfiles(), nameAnalyse_, "jid", "display_name",
                [this](const char *jid, const char *name) { nameMap_[jid] = name; });
    liveFacts_.clear();
    for (const auto &path : files()) readLiveFacts(path);
}

void WhatsappAnalysis::readLiveFacts(const std::string &path) {
    sqlite3 *db = database(path);
    if (!db) return;
    LiveFacts &live = liveFacts_[path];
    forEachRow(db, sqlTexts("Whatsapp", "chatJidRows"), [&](sqlite3_stmt *row) {
        live.chatJidRows[sqlite3_column_int64(row, 0)] = sqlite3_column_int64(row, 1);
    });
    forEachRow(db, sqlTexts("Whatsapp", "jids"), [&](sqlite3_stmt *row) {
        if (const char *jid = columnText(row, 1)) live.jids[sqlite3_column_int64(row, 0)] = jid;
    });
    forEachRow(db, sqlTexts("Whatsapp", "unreferencedJids"),
               [&](sqlite3_stmt *row) { live.unreferencedJidRows.insert(sqlite3_column_int64(row, 0)); });
    forEachRow(db, sqlTexts("Whatsapp", "liveMessageIds"),
               [&](sqlite3_stmt *row) { live.messageIds.push_back(sqlite3_column_int64(row, 0)); });
    forEachRow(db, sqlTexts("Whatsapp", "liveLegacyMessageIds"),
               [&](sqlite3_stmt *row) { live.legacyMessageIds.push_back(sqlite3_column_int64(row, 0)); });
    std::sort(live.messageIds.begin(), live.messageIds.end());
    std::sort(live.legacyMessageIds.begin(), live.legacyMessageIds.end());
    for (const char *key : {"orphanTexts", "legacyOrphanTexts"}) {
        forEachRow(db, sqlTexts("Whatsapp", key), [&](sqlite3_stmt *row) {
            CarvedWhatsappRow text;
            text.fromTextIndex = true;
            text.legacy = std::strcmp(key, "legacyOrphanTexts") == 0;
            text.rowid = sqlite3_column_int64(row, 0);
            text.text = utf8Text(columnText(row, 1));
            if (const char *jid = columnText(row, 2); jid && std::strchr(jid, '@')) text.jid = utf8Text(jid);
            if (text.text && !text.text->empty()) live.orphanTexts.push_back(std::move(text));
        });
    }
}

void WhatsappAnalysis::fillParties(MessageChunk &chunk, const std::string &jid) const {
    auto addParty = [&](const std::string &party) {
        chunk.numbers.push_back(party);
        if (auto name = nameMap_.find(party); name != nameMap_.end()) chunk.names.push_back(name->second);
    };
    if (auto members = group_.find(jid); members == group_.end()) {
        addParty(jid);
    } else {
        for (const auto &member : members->second) addParty(member);
        if (auto title = nameMap_.find(jid); title != nameMap_.end()) chunk.title = title->second;
    }
}

void WhatsappAnalysis::AnalysisDeletedData() {
    for (const auto &path : files()) {
        if (isCancelled()) return;
        if (!isExistingFile(path)) continue;
        std::vector<DeletedMessage> deleted = deletedMessagesOf(path, liveFacts_[path]);
        raiseTotalForCarved(static_cast<int>(deleted.size()));
        deliverDeletedMessages(deleted, [this](const std::string &jid) {
            auto conversation = std::make_shared<MessageChunk>();
            fillParties(*conversation, jid);
            return conversation;
        });
    }
}

// A message row the carver finds is deleted unless its id is a live
// message's (an older copy of a row that was only changed, its status say).
// The full-text index adds the text of a deleted row that lost it, and
// stands for a message whose row is gone without a trace: then the text is
// all there is (no date, no direction), under the jid the index names.
std::vector<sqliteAnalysis::DeletedMessage> WhatsappAnalysis::deletedMessagesOf(const std::string &path,
                                                                                const LiveFacts &live) const {
    auto carved = carveDeletedWhatsappMessages(path, carver().tables);
    std::unordered_map<int64_t, int64_t> chatJidRows = live.chatJidRows;
    std::set<int64_t> unnamedChatJidRows;  // deleted chats whose id is gone
    std::set<int64_t> unreferencedJidRows = live.unreferencedJidRows;
    for (const auto &[chat, jidRow] : carveDeletedChats(path, carver().tables).rows) {
        if (chat) chatJidRows.emplace(*chat, jidRow);
        else unnamedChatJidRows.insert(jidRow);
        unreferencedJidRows.erase(jidRow);
    }
    // A chat deleted with its messages whose row is not found whole: when
    // one chat id of the deleted messages is unknown, and one deleted chat
    // lost its id or one person's jid is left that no chat or group refers
    // to, that is its jid.
    std::set<int64_t> unknownChats;
    bool unknownGroup = false;  // a message names its sender: a group's
    for (const CarvedWhatsappRow &row : carved.rows) {
        if (!row.chatRowId || chatJidRows.count(*row.chatRowId)) continue;
        unknownChats.insert(*row.chatRowId);
        unknownGroup = unknownGroup || row.senderJidRowId.value_or(0) > 0;
    }
    for (const auto &[chat, jidRow] : chatJidRows) unnamedChatJidRows.erase(jidRow);
    if (unknownChats.size() == 1) {
        if (unnamedChatJidRows.size() == 1)
            chatJidRows.emplace(*unknownChats.begin(), *unnamedChatJidRows.begin());
        else if (unnamedChatJidRows.empty() && unreferencedJidRows.size() == 1 && !unknownGroup)
            chatJidRows.emplace(*unknownChats.begin(), *unreferencedJidRows.begin());
    }
    auto jidOfChat = [&](int64_t chat) -> std::optional<std::string> {
        auto jidRow = chatJidRows.find(chat);
        if (jidRow == chatJidRows.end()) return std::nullopt;
        auto jid = live.jids.find(jidRow->second);
        return jid == live.jids.end() ? std::nullopt : std::optional<std::string>(jid->second);
    };
    auto isLive = [&](const CarvedWhatsappRow &row) {
        const auto &ids = row.legacy ? live.legacyMessageIds : live.messageIds;
        return row.rowid && std::binary_search(ids.begin(), ids.end(), *row.rowid);
    };
    // Messages still in the store, as delivered: an equal deleted one is a
    // copy. Made at the first deleted message; the texts stay in datas.
    struct Seen {
        int64_t seconds;
        int direction;
        std::string_view text;
        bool operator==(const Seen &) const = default;
    };
    struct SeenHash {
        size_t operator()(const Seen &seen) const {
            return std::hash<std::string_view>()(seen.text) ^ std::hash<int64_t>()(seen.seconds * 4 + seen.direction);
        }
    };
    std::optional<std::unordered_set<Seen, SeenHash>> liveMessages;
    auto isCopyOfLive = [&](const MessageContext &message) {
        if (!message.datetime || !message.context) return false;
        if (!liveMessages) {
            liveMessages.emplace();
            for (const auto &chunk : datas())
                for (const MessageContext &one : static_cast<const MessageChunk &>(*chunk).contexts)
                    if (one.datetime && one.context)
                        liveMessages->insert({one.datetime->time_since_epoch().count(), one.directionType.value_or(-1),
                                              *one.context});
        }
        return liveMessages->count({message.datetime->time_since_epoch().count(), message.directionType.value_or(-1),
                                    *message.context}) > 0;
    };

    std::vector<DeletedMessage> deleted;
    std::map<std::pair<bool, int64_t>, size_t> byId;  // (legacy, id) → index in deleted
    // Texts of the rows whose id is gone: an index entry with the same
    // text is the same message.
    std::map<std::pair<bool, std::string>, int> textsOfRowsWithoutId;
    for (const CarvedWhatsappRow &row : carved.rows) {
        if (row.fromTextIndex || isLive(row)) continue;
        DeletedMessage one;
        one.party = row.jid ? row.jid : row.chatRowId ? jidOfChat(*row.chatRowId) : std::nullopt;
        if (!one.party || *one.party == kStatusJid) continue;
        if (row.timestampMs) one.message.datetime = dateOfMilliseconds(*row.timestampMs);
        if (row.fromMe) one.message.directionType = *row.fromMe == 1 ? kDirectionSent : kDirectionReceived;
        one.message.contextType = ContextTypeOf(row.messageType.value_or(0));
        one.message.context = row.text ? row.text : row.mediaName;
        if (isCopyOfLive(one.message)) continue;
        if (row.rowid) {
            if (!byId.emplace(std::pair{row.legacy, *row.rowid}, deleted.size()).second) continue;
        } else if (one.message.context) {
            ++textsOfRowsWithoutId[{row.legacy, *one.message.context}];
        }
        deleted.push_back(std::move(one));
    }

    std::vector<CarvedWhatsappRow> texts;
    for (const CarvedWhatsappRow &row : carved.rows)
        if (row.fromTextIndex) texts.push_back(row);
    texts.insert(texts.end(), live.orphanTexts.begin(), live.orphanTexts.end());
    std::set<std::string> textsWithoutId;
    std::set<std::pair<bool, int64_t>> textIds;
    for (const CarvedWhatsappRow &text : texts) {
        if (!text.text || isLive(text)) continue;
        if (text.rowid) {
            if (auto found = byId.find({text.legacy, *text.rowid}); found != byId.end()) {
                // The row was found: the index only gives back a text it lost.
                MessageContext &message = deleted[found->second].message;
                if (!message.context && message.contextType == 0) message.context = text.text;
                continue;
            }
            if (!textIds.insert({text.legacy, *text.rowid}).second) continue;  // the index's copy seen before
        }
        if (auto same = textsOfRowsWithoutId.find({text.legacy, *text.text});
            same != textsOfRowsWithoutId.end() && same->second > 0) {
            --same->second;
            continue;
        }
        if (!text.rowid && !textsWithoutId.insert(*text.text).second) continue;
        if (!text.jid || *text.jid == kStatusJid) continue;  // no chat to put it in
        DeletedMessage one;
        one.party = text.jid;
        one.message.contextType = 0;
        one.message.context = text.text;
        deleted.push_back(std::move(one));
    }
    // Oldest first, as a chat reads; texts without a date after the rest.
    std::stable_sort(deleted.begin(), deleted.end(), [](const DeletedMessage &a, const DeletedMessage &b) {
        return a.message.datetime.value_or(Date::max()) < b.message.datetime.value_or(Date::max());
    });
    return deleted;
}

int WhatsappAnalysis::rowCallback(void *context, int count, char **values, char **columns) {
    if (!context) return 0;
    auto *self = static_cast<WhatsappAnalysis *>(static_cast<sqliteAnalysis *>(context));
    if (self->isCancelled()) return 1;

    const char *jid = columnValue(count, values, columns, "key_remote_jid");
    if (!jid) return 0;

    MessageChunkPtr chunk;
    if (auto found = self->link_.find(jid); found != self->link_.end()) {
        chunk = found->second;
    } else {
        chunk = std::make_shared<MessageChunk>();
        self->addData(chunk);
        self->link_.emplace(jid, chunk);
        self->fillParties(*chunk, jid);
    }

    MessageContext message;
    for (int i = 0; i < count; ++i) {
        const char *value = values[i];
        if (!value) continue;
        const char *column = columns[i];
        if (std::strcmp(column, "datetime") == 0) {
            message.datetime = Date(std::chrono::seconds(toInt64(value)));
        } else if (std::strcmp(column, "key_from_me") == 0) {
            message.directionType = std::strcmp(value, "1") == 0 ? kDirectionSent : kDirectionReceived;
        } else if (std::strcmp(column, "media_wa_type") == 0) {
            message.contextType = ContextTypeOf(toInt64(value));
        } else if (std::strcmp(column, "data") == 0) {
            if (auto text = utf8Text(value)) message.context = std::move(text);
        } else if (std::strcmp(column, "media_name") == 0) {
            if (!message.context) message.context = std::string(value);
        }
    }
    chunk->contexts.push_back(std::move(message));
    self->receiveData(chunk);
    return 0;
}

}  // namespace dbsift

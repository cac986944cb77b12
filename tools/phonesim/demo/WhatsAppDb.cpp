// WhatsApp's msgstore.db (legacy "messages" table, the 2021+ "message"
// tables, or both as in the transitional files) and wa.db.
#include "DemoDatabases.h"
#include "DemoFiles.h"

#include "androiddb/Layouts.h"

#include <cstdio>
#include <map>

namespace phonesim::demo {

namespace {

using androiddb::Row;
using androiddb::Value;

// One day in milliseconds (24 × 60 × 60 × 1000). It back-dates the creation marker row by 600
// days, and each wa.db contact's status timestamp by one day per contact index.
constexpr std::int64_t kDay = 86400000;

// The legacy messages table's indexes.
const char* kLegacyIndexes =
    "CREATE INDEX messages_key_index on messages (key_remote_jid, key_from_me, key_id);"
    "CREATE INDEX messages_jid_id_index on messages (key_remote_jid, _id);";

// Creates the newer schema's tables, each with the index the shown code adds. The unique index on
// jid covers (user, server, agent, device). jidRow always inserts agent 0 and device 0 and caches
// each raw string, so it never inserts the same address twice. Only MsgstoreWriter calls this, and
// only when modern_ is set.
void createNewTables(androiddb::Database& db)
{
    using namespace androiddb::whatsapp;
    db.create(jid());
    db.exec("CREATE UNIQUE INDEX jid_key_index ON jid (user, server, agent, device);");
    db.create(jidMap());
    db.create(chat());
    db.create(message());
    db.exec("CREATE INDEX message_sort_id_index ON message (chat_row_id, sort_id);");
    db.create(messageMedia());
    db.create(groupParticipantUser());
}

// Returns the text after the last '/'. If there is no '/', rfind gives npos and npos + 1 wraps to
// 0, so the whole string comes back. For example, "a/b/IMG-1.jpg" gives "IMG-1.jpg" and
// "IMG-1.jpg" gives itself.
std::string fileName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// "Media/WhatsApp Images/IMG-...jpg": the new schema keeps paths relative
// to the WhatsApp folder.
std::string relativeToWhatsApp(const std::string& phonePath)
{
    // The 10 is the length of "/WhatsApp/", so the result starts just after the first occurrence
    // of that folder. For example, "/sdcard/WhatsApp/Media/x.jpg" becomes "Media/x.jpg". A path
    // without that folder is returned unchanged.
    std::size_t at = phonePath.find("/WhatsApp/");
    return at == std::string::npos ? phonePath : phonePath.substr(at + 10);
}

// Builds a group address from three parts: the first 12 characters of the first member's jid, a
// dash, and the creation time in seconds plus the chat's position. Adding the position keeps two
// groups created in the same second apart: createdMs 1,600,000,000,500 at index 3 gives
// 1600000003. It needs a non-empty members list. writeWaDb calls this too, so the group contacts
// in wa.db carry the same addresses as the chats in msgstore.db.
std::string groupJid(const DemoContext& context, const Chat& chat, std::size_t index)
{
    const Person& creator = context.records.people[static_cast<std::size_t>(chat.members[0])];
    return whatsAppJid(creator.number).substr(0, 12) + "-" + std::to_string(chat.createdMs / 1000 + static_cast<std::int64_t>(index)) + "@g.us";
}

// Writes msgstore.db in the legacy table set, the newer one, or both, as the profile chooses.
// writeMsgstore calls createSchema, then write(false), then deleteWhatTheOwnerDeleted, then
// write(true). Later steps read per-chat state that createSchema builds, and the row ids that
// write(false) collects for Deleted messages.
class MsgstoreWriter {
public:
    // legacy_ holds for every schema except New, and modern_ for every schema except Legacy, so a
    // transitional profile sets both and each message is written to both table sets.
    MsgstoreWriter(const DemoContext& context, androiddb::Database& db)
        : context_(context), db_(db), legacy_(context.profile.whatsApp != WhatsAppSchema::New),
          modern_(context.profile.whatsApp != WhatsAppSchema::Legacy)
    {
    }

    // The props table is made for every schema. Only the "samsung-4.4" profile gets the early
    // layout of the legacy messages table.
    void createSchema()
    {
        db_.exec("CREATE TABLE props (_id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT UNIQUE, value TEXT);");
        if (legacy_) {
            db_.create(context_.profile.name == "samsung-4.4" ? androiddb::whatsapp::legacyMessagesEarly()
                                                              : androiddb::whatsapp::legacyMessages());
            db_.create(androiddb::whatsapp::chatList());
            db_.create(androiddb::whatsapp::groupParticipants());
            db_.exec(kLegacyIndexes);
        }
        if (modern_)
            createNewTables(db_);
        // All chat jids are computed before any chat row is written, because createChat and
        // insertMessage index chatJids_ by the chat's position.
        for (std::size_t i = 0; i < context_.records.chats.size(); ++i)
            chatJids_.push_back(jidOfChat(i));
        // The marker row goes in before any chat message, so it comes first in messages. The tests
        // leave it out of their counts by its key_remote_jid of '-1'.
        if (legacy_) {
            // WhatsApp's first row marks the database's creation.
            db_.insert("messages", Row{{"key_remote_jid", "-1"}, {"key_from_me", 0}, {"key_id", "-1"}, {"status", -1},
                                    {"timestamp", context_.profile.nowMs - 600 * kDay}});
        }
        // createChat appends exactly one entry to legacyChatRows_ and one to chatRows_ per chat,
        // in order, so entry i of each belongs to chats[i].
        for (std::size_t i = 0; i < context_.records.chats.size(); ++i)
            createChat(i);
    }

    // Writes the messages of one phase; returns what was deleted later.
    void write(bool walTail)
    {
        // Each message is written in exactly one of the two phases. With walTail false, the phase
        // writes everything except WalOnly messages, Deleted ones included, since those are
        // removed afterwards. With walTail true, it writes only the WalOnly ones.
        for (const ChatMessage& message : context_.records.chatMessages) {
            bool wanted = walTail ? message.fate == Fate::WalOnly : message.fate != Fate::WalOnly;
            if (!wanted)
                continue;
            const WhatsAppMedia* media = nullptr;
            // A negative or out-of-range attachment index leaves media null, and the message is
            // stored as plain text.
            if (message.attachment >= 0 && static_cast<std::size_t>(message.attachment) < context_.whatsAppMedia.size())
                media = &context_.whatsAppMedia[static_cast<std::size_t>(message.attachment)];
            insertMessage(message, media);
        }
    }

    // Removes the rows of messages whose fate is Deleted, using the ids insertMessage collected,
    // and the chats whose fate is Deleted. Entries for a table set that is not in use stay 0, and
    // only the active table set is touched. message_media rows go before their message rows.
    // writeMsgstore commits this before startWalTail, so the deletions belong to the main-file
    // phase.
    void deleteWhatTheOwnerDeleted()
    {
        std::vector<std::int64_t> chatIds, legacyChatIds;
        for (std::size_t i = 0; i < context_.records.chats.size(); ++i)
            if (context_.records.chats[i].fate == Fate::Deleted) {
                chatIds.push_back(chatRows_[i]);
                legacyChatIds.push_back(legacyChatRows_[i]);
            }
        if (legacy_) {
            detail::deleteRows(db_, "messages", "_id", deletedLegacy_);
            detail::deleteRows(db_, "chat_list", "_id", legacyChatIds);
        }
        if (modern_) {
            detail::deleteRows(db_, "message_media", "message_row_id", deletedModern_);
            detail::deleteRows(db_, "message", "_id", deletedModern_);
            detail::deleteRows(db_, "chat", "_id", chatIds);
        }
    }

private:
    // A group chat gets groupJid, and a one-to-one chat gets the jid of its first member.
    std::string jidOfChat(std::size_t index) const
    {
        const Chat& chat = context_.records.chats[index];
        if (chat.group)
            return groupJid(context_, chat, index);
        return whatsAppJid(context_.records.people[static_cast<std::size_t>(chat.members[0])].number);
    }

    std::int64_t jidRow(const std::string& raw)
    {
        auto found = jidRows_.find(raw);
        if (found != jidRows_.end())
            return found->second;
        std::size_t at = raw.find('@');
        std::string server = raw.substr(at + 1);
        std::int64_t id = db_.insert("jid", Row{{"user", raw.substr(0, at)}, {"server", server}, {"agent", 0},
                                             {"device", 0}, {"type", server == "g.us" ? 1 : 0},
                                             {"raw_string", raw}});
        jidRows_.emplace(raw, id);
        return id;
    }

    // A row id of 0 means the chat was not written in that schema; insertMessage checks this
    // before updating chat_list. In both schemas, the group's first member is the one marked admin
    // (legacy) or rank 1 (new).
    void createChat(std::size_t index)
    {
        const Chat& chat = context_.records.chats[index];
        const std::string& jid = chatJids_[index];
        std::int64_t legacyRow = 0, modernRow = 0;
        if (legacy_) {
            legacyRow = db_.insert("chat_list", Row{{"key_remote_jid", jid}, {"subject", chat.group ? Value(chat.subject) : Value()},
                                                 {"creation", chat.createdMs}, {"archived", 0}});
            if (chat.group)
                for (int member : chat.members)
                    db_.insert("group_participants", Row{{"gjid", jid}, {"jid", whatsAppJid(person(member).number)},
                                                      {"admin", member == chat.members[0] ? 1 : 0}, {"pending", 0}});
        }
        if (modern_) {
            modernRow = db_.insert("chat", Row{{"jid_row_id", jidRow(jid)}, {"hidden", 0},
                                            {"subject", chat.group ? Value(chat.subject) : Value()},
                                            {"created_timestamp", chat.createdMs}, {"archived", 0},
                                            {"group_type", 0}});
            if (chat.group)
                for (int member : chat.members)
                    db_.insert("group_participant_user", Row{{"group_jid_row_id", jidRow(jid)},
                                                          {"user_jid_row_id", jidRow(whatsAppJid(person(member).number))},
                                                          {"rank", member == chat.members[0] ? 1 : 0},
                                                          {"pending", 0}});
        }
        legacyChatRows_.push_back(legacyRow);
        chatRows_.push_back(modernRow);
    }

    // Looks up a person by the int index that chats and messages store.
    const Person& person(int index) const { return context_.records.people[static_cast<std::size_t>(index)]; }

    // Produces "3EB0" followed by 16 uppercase hex digits, 21 bytes with the terminator, which
    // fits the 40-byte buffer. The counter is incremented before it is mixed in, so two messages
    // with equal timestamps still get different keys. The same records always yield the same keys.
    std::string nextKeyId(std::int64_t timestamp)
    {
        char key[40];
        std::uint64_t mixed = static_cast<std::uint64_t>(timestamp) * 2654435761ULL ^ (++keys_ * 0x9E3779B97F4A7C15ULL);
        std::snprintf(key, sizeof key, "3EB0%016llX", static_cast<unsigned long long>(mixed));
        return key;
    }

    // One key id serves both the legacy and the new row, so a transitional file describes each
    // message the same way twice. sender is set only for incoming group messages; otherwise
    // remote_resource is "" and sender_jid_row_id is 0. Media messages carry no text, outgoing
    // ones get status 13, and received_timestamp is always 800 ms after timestamp.
    void insertMessage(const ChatMessage& message, const WhatsAppMedia* media)
    {
        const Chat& chat = context_.records.chats[static_cast<std::size_t>(message.chat)];
        const std::string& jid = chatJids_[static_cast<std::size_t>(message.chat)];
        const std::string key = nextKeyId(message.timestampMs);
        const std::string sender = chat.group && !message.fromMe ? whatsAppJid(person(message.sender).number) : "";
        const int waType = media ? media->waType : 0;
        if (legacy_) {
            Row row = {{"key_remote_jid", jid}, {"key_from_me", message.fromMe ? 1 : 0}, {"key_id", key},
                          {"status", message.fromMe ? 13 : 0}, {"needs_push", 0},
                          {"data", media ? Value() : Value(message.text)}, {"timestamp", message.timestampMs},
                          {"media_wa_type", std::to_string(waType)}, {"media_size", media ? media->size : 0},
                          {"remote_resource", sender}, {"received_timestamp", message.timestampMs + 800},
                          {"origin", 0}, {"latitude", 0.0}, {"longitude", 0.0}};
            if (media) {
                row.set("media_mime_type", media->mimeType);
                row.set("media_name", fileName(media->phonePath));
                row.set("media_duration", media->durationSec);
                row.set("media_url", "https://mmg.whatsapp.net/d/f/demo-" + key + ".enc");
            }
            std::int64_t id = db_.insert("messages", row);
            if (message.fate == Fate::Deleted)
                deletedLegacy_.push_back(id);
            // Every message overwrites its chat's last-message ids and sort_timestamp. Once all
            // messages are written, each chat points at its last message in chatMessages order.
            if (legacyChatRows_[static_cast<std::size_t>(message.chat)] > 0)
                db_.exec("UPDATE chat_list SET message_table_id=" + std::to_string(id) + ", last_message_table_id=" +
                         std::to_string(id) + ", sort_timestamp=" + std::to_string(message.timestampMs) +
                         " WHERE _id=" + std::to_string(legacyChatRows_[static_cast<std::size_t>(message.chat)]));
        }
        if (modern_) {
            // sortId_ counts up across all chats, so sort_id follows insertion order. The
            // new-schema row always fills sender_jid_row_id, using 0 when there is no sender.
            std::int64_t chatRow = chatRows_[static_cast<std::size_t>(message.chat)];
            Row row = {{"chat_row_id", chatRow}, {"from_me", message.fromMe ? 1 : 0}, {"key_id", key},
                          {"sender_jid_row_id", sender.empty() ? Value(0) : Value(jidRow(sender))},
                          {"status", message.fromMe ? 13 : 0}, {"broadcast", 0}, {"recipient_count", 0},
                          {"origination_flags", 0}, {"origin", 0}, {"timestamp", message.timestampMs},
                          {"received_timestamp", message.timestampMs + 800}, {"message_type", waType},
                          {"text_data", media ? Value() : Value(message.text)}, {"starred", 0},
                          {"lookup_tables", 0}, {"sort_id", ++sortId_}};
            std::int64_t id = db_.insert("message", row);
            // The media row uses the new message's _id as message_row_id. The same key
            // deleteWhatTheOwnerDeleted uses to remove it.
            if (media)
                db_.insert("message_media", Row{{"message_row_id", id}, {"chat_row_id", chatRow}, {"transferred", 1},
                                             {"file_path", relativeToWhatsApp(media->phonePath)},
                                             {"file_size", media->size}, {"mime_type", media->mimeType},
                                             {"file_length", media->size}, {"media_name", fileName(media->phonePath)},
                                             {"media_duration", media->durationSec}});
            if (message.fate == Fate::Deleted)
                deletedModern_.push_back(id);
            db_.exec("UPDATE chat SET last_message_row_id=" + std::to_string(id) + ", display_message_row_id=" +
                     std::to_string(id) + ", sort_timestamp=" + std::to_string(message.timestampMs) +
                     " WHERE _id=" + std::to_string(chatRow));
        }
    }

    const DemoContext& context_;
    androiddb::Database& db_;
    bool legacy_;
    bool modern_;
    // These three vectors are filled by createSchema, in chat order.
    std::vector<std::string> chatJids_;
    std::vector<std::int64_t> legacyChatRows_;
    std::vector<std::int64_t> chatRows_;
    // Raw jid string to jid row id; filled only by jidRow.
    std::map<std::string, std::int64_t> jidRows_;
    // Row ids of messages with fate Deleted; insertMessage appends to them and
    // deleteWhatTheOwnerDeleted consumes them.
    std::vector<std::int64_t> deletedLegacy_;
    std::vector<std::int64_t> deletedModern_;
    // Per-writer counters; nextKeyId and insertMessage increment them before use, so the first key
    // uses 1 and the first sort_id is 1.
    std::uint64_t keys_ = 0;
    std::int64_t sortId_ = 0;
};

bool writeMsgstore(const DemoContext& context, std::string* error)
{
    // WhatsApp always runs msgstore.db in WAL mode; the newest messages are
    // still in "-wal" when the phone is looked at.
    return detail::writeDb(context, whatsAppMsgstorePath(), 1, true, [&](androiddb::Database& db) {
        // Three transactions, in this order: schema plus every non-WalOnly message; then the
        // deletions; then, after startWalTail, the WalOnly messages. Swapping the first two would
        // leave no row ids to delete.
        MsgstoreWriter writer(context, db);
        db.begin();
        writer.createSchema();
        writer.write(false);
        db.commit();
        db.begin();
        writer.deleteWhatTheOwnerDeleted();
        db.commit();
        db.startWalTail();
        db.begin();
        writer.write(true);
        db.commit();
    }, error);
}

// Writes wa_contacts for at most the first 90 people, skipping any whose fate is not Live, then
// one row per group chat. Each status comes from the five texts by index modulo 5: person 7 gets
// "At the gym" with a timestamp 7 days before nowMs. raw_contact_id is the index plus 1.
bool writeWaDb(const DemoContext& context, std::string* error)
{
    return detail::writeDb(context, whatsAppContactsPath(), 1, false, [&](androiddb::Database& db) {
        db.begin();
        db.create(androiddb::whatsapp::waContacts());
        // wa_vnames is created and left without rows.
        db.exec("CREATE TABLE wa_vnames (_id INTEGER PRIMARY KEY AUTOINCREMENT, jid TEXT NOT NULL UNIQUE, serial "
                 "INTEGER, issuer TEXT, expires INTEGER, verified_name TEXT, industry TEXT, city TEXT, country TEXT, "
                 "verified_level INTEGER, identity_unconfirmed_since INTEGER);");
        const std::vector<Person>& people = context.records.people;
        const char* statuses[] = {"Hey there! I am using WhatsApp.", "Available", "At the gym", "Busy", "🌴 On holiday"};
        for (std::size_t i = 0; i < people.size() && i < 90; ++i) {
            const Person& person = people[i];
            if (person.fate != Fate::Live)
                continue;
            db.insert("wa_contacts", Row{{"jid", whatsAppJid(person.number)}, {"is_whatsapp_user", 1},
                                       {"status", statuses[i % 5]}, {"status_timestamp", context.profile.nowMs - static_cast<std::int64_t>(i) * kDay},
                                       {"number", person.national}, {"raw_contact_id", static_cast<long long>(i + 1)},
                                       {"display_name", person.displayName()}, {"phone_type", 2},
                                       {"given_name", person.first}, {"family_name", person.last},
                                       {"wa_name", person.first}, {"sort_name", person.displayName()}});
        }
        for (std::size_t i = 0; i < context.records.chats.size(); ++i) {
            const Chat& chat = context.records.chats[i];
            if (chat.group)
                db.insert("wa_contacts", Row{{"jid", groupJid(context, chat, i)}, {"is_whatsapp_user", 1},
                                           {"display_name", chat.subject}});
        }
        db.commit();
        // Journal mode switches to WAL only after the commit, so the rows above are written before
        // the switch.
        db.exec("PRAGMA journal_mode=WAL;");
    }, error);
}

}  // namespace

bool writeWhatsAppDbs(const DemoContext& context, std::string* error)
{
    // && short-circuits, so wa.db is not written when writing msgstore.db fails.
    return writeMsgstore(context, error) && writeWaDb(context, error);
}

}  // namespace phonesim::demo

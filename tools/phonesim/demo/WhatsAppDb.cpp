// WhatsApp's msgstore.db (legacy "messages" table, the 2021+ "message"
// tables, or both as in the transitional files) and wa.db.
#include "DemoDatabases.h"
#include "DemoFiles.h"
#include "DemoSqlite.h"

#include <cstdio>
#include <map>

namespace phonesim::demo {

namespace {

constexpr std::int64_t kDay = 86400000;

std::string legacyMessagesTable(bool older)
{
    std::string sql =
        "CREATE TABLE messages (_id INTEGER PRIMARY KEY AUTOINCREMENT, key_remote_jid TEXT NOT NULL, key_from_me "
        "INTEGER, key_id TEXT NOT NULL, status INTEGER, needs_push INTEGER, data TEXT, timestamp INTEGER, media_url "
        "TEXT, media_mime_type TEXT, media_wa_type TEXT, media_size INTEGER, media_name TEXT, media_caption TEXT, "
        "media_hash TEXT, media_duration INTEGER, origin INTEGER, latitude REAL, longitude REAL, thumb_image TEXT, "
        "remote_resource TEXT, received_timestamp INTEGER, send_timestamp INTEGER, receipt_server_timestamp "
        "INTEGER, receipt_device_timestamp INTEGER, read_device_timestamp INTEGER, played_device_timestamp "
        "INTEGER, raw_data BLOB, recipient_count INTEGER, participant_hash TEXT";
    if (!older)
        sql += ", starred INTEGER, quoted_row_id INTEGER, mentioned_jids TEXT, multicast_id TEXT, edit_version "
               "INTEGER, media_enc_hash TEXT, payment_transaction_id TEXT, forwarded INTEGER, preview_type INTEGER, "
               "send_count INTEGER, lookup_tables INTEGER, future_message_type INTEGER, message_add_on_flags INTEGER";
    return sql + ");";
}

const char* kLegacyTables =
    "CREATE TABLE chat_list (_id INTEGER PRIMARY KEY AUTOINCREMENT, key_remote_jid TEXT UNIQUE, message_table_id "
    "INTEGER, subject TEXT, creation INTEGER, last_read_message_table_id INTEGER, "
    "last_read_receipt_sent_message_table_id INTEGER, archived INTEGER, sort_timestamp INTEGER, mod_tag INTEGER, "
    "gen REAL, my_messages INTEGER, plaintext_disabled BOOLEAN, last_message_table_id INTEGER, "
    "unseen_message_count INTEGER, unseen_missed_calls_count INTEGER, unseen_row_count INTEGER);"
    "CREATE TABLE group_participants (_id INTEGER PRIMARY KEY AUTOINCREMENT, gjid TEXT NOT NULL, jid TEXT NOT "
    "NULL, admin INTEGER, pending INTEGER, sent_sender_key INTEGER, UNIQUE (gjid, jid));"
    "CREATE INDEX messages_key_index on messages (key_remote_jid, key_from_me, key_id);"
    "CREATE INDEX messages_jid_id_index on messages (key_remote_jid, _id);";

const char* kNewTables =
    "CREATE TABLE jid (_id INTEGER PRIMARY KEY AUTOINCREMENT, user TEXT NOT NULL, server TEXT NOT NULL, agent "
    "INTEGER, device INTEGER, type INTEGER, raw_string TEXT);"
    "CREATE UNIQUE INDEX jid_key_index ON jid (user, server, agent, device);"
    "CREATE TABLE jid_map (lid_row_id INTEGER PRIMARY KEY NOT NULL, jid_row_id INTEGER NOT NULL, sort_id INTEGER "
    "NOT NULL DEFAULT 0);"
    "CREATE TABLE chat (_id INTEGER PRIMARY KEY AUTOINCREMENT, jid_row_id INTEGER UNIQUE, hidden INTEGER, subject "
    "TEXT, created_timestamp INTEGER, display_message_row_id INTEGER, last_message_row_id INTEGER, "
    "last_read_message_row_id INTEGER, last_read_receipt_sent_message_row_id INTEGER, archived INTEGER, "
    "sort_timestamp INTEGER, mod_tag INTEGER, gen REAL, spam_detection INTEGER, unseen_earliest_message_received_time "
    "INTEGER, unseen_message_count INTEGER, unseen_missed_calls_count INTEGER, unseen_row_count INTEGER, "
    "plaintext_disabled INTEGER, vcard_ui_dismissed INTEGER, change_number_notified_message_row_id INTEGER, "
    "show_group_description INTEGER, ephemeral_expiration INTEGER, last_read_ephemeral_message_row_id INTEGER, "
    "ephemeral_setting_timestamp INTEGER, unseen_important_message_count INTEGER NOT NULL DEFAULT 0, "
    "group_type INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE message (_id INTEGER PRIMARY KEY AUTOINCREMENT, chat_row_id INTEGER NOT NULL, from_me INTEGER "
    "NOT NULL, key_id TEXT NOT NULL, sender_jid_row_id INTEGER, status INTEGER, broadcast INTEGER, "
    "recipient_count INTEGER, participant_hash TEXT, origination_flags INTEGER, origin INTEGER, timestamp "
    "INTEGER, received_timestamp INTEGER, receipt_server_timestamp INTEGER, message_type INTEGER, text_data "
    "TEXT, starred INTEGER, lookup_tables INTEGER, message_add_on_flags INTEGER, sort_id INTEGER NOT NULL "
    "DEFAULT 0);"
    "CREATE INDEX message_sort_id_index ON message (chat_row_id, sort_id);"
    "CREATE TABLE message_media (message_row_id INTEGER PRIMARY KEY, chat_row_id INTEGER, "
    "autotransfer_retry_enabled INTEGER, multicast_id TEXT, media_job_uuid TEXT, transferred INTEGER, transcoded "
    "INTEGER, file_path TEXT, file_size INTEGER, suspicious_content INTEGER, trim_from INTEGER, trim_to INTEGER, "
    "face_x INTEGER, face_y INTEGER, media_key BLOB, media_key_timestamp INTEGER, width INTEGER, height INTEGER, "
    "has_streaming_sidecar INTEGER, gif_attribution INTEGER, thumbnail_height_width_ratio REAL, direct_path TEXT, "
    "first_scan_sidecar BLOB, first_scan_length INTEGER, message_url TEXT, mime_type TEXT, file_length INTEGER, "
    "media_name TEXT, file_hash TEXT, media_duration INTEGER, page_count INTEGER, enc_file_hash TEXT, "
    "partial_media_hash TEXT, partial_media_enc_hash TEXT, is_animated_sticker INTEGER, original_file_hash TEXT, "
    "mute_video INTEGER, media_caption TEXT);"
    "CREATE TABLE group_participant_user (_id INTEGER PRIMARY KEY AUTOINCREMENT, group_jid_row_id INTEGER NOT "
    "NULL, user_jid_row_id INTEGER NOT NULL, rank INTEGER, pending INTEGER, add_timestamp INTEGER, label TEXT);";

std::string fileName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// "Media/WhatsApp Images/IMG-...jpg": the new schema keeps paths relative
// to the WhatsApp folder.
std::string relativeToWhatsApp(const std::string& phonePath)
{
    std::size_t at = phonePath.find("/WhatsApp/");
    return at == std::string::npos ? phonePath : phonePath.substr(at + 10);
}

std::string groupJid(const DemoContext& context, const Chat& chat, std::size_t index)
{
    const Person& creator = context.records.people[static_cast<std::size_t>(chat.members[0])];
    return whatsAppJid(creator.number).substr(0, 12) + "-" + std::to_string(chat.createdMs / 1000 + static_cast<std::int64_t>(index)) + "@g.us";
}

class MsgstoreWriter {
public:
    MsgstoreWriter(const DemoContext& context, DemoDb& db)
        : context_(context), db_(db), legacy_(context.profile.whatsApp != WhatsAppSchema::New),
          modern_(context.profile.whatsApp != WhatsAppSchema::Legacy)
    {
    }

    void createSchema()
    {
        db_.exec("CREATE TABLE props (_id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT UNIQUE, value TEXT);");
        if (legacy_) {
            db_.exec(legacyMessagesTable(context_.profile.name == "samsung-4.4"));
            db_.exec(kLegacyTables);
        }
        if (modern_)
            db_.exec(kNewTables);
        for (std::size_t i = 0; i < context_.records.chats.size(); ++i)
            chatJids_.push_back(jidOfChat(i));
        if (legacy_) {
            // WhatsApp's first row marks the database's creation.
            db_.insert("messages", {{"key_remote_jid", "-1"}, {"key_from_me", 0}, {"key_id", "-1"}, {"status", -1},
                                    {"timestamp", context_.profile.nowMs - 600 * kDay}});
        }
        for (std::size_t i = 0; i < context_.records.chats.size(); ++i)
            createChat(i);
    }

    // Writes the messages of one phase; returns what was deleted later.
    void write(bool walTail)
    {
        for (const ChatMessage& message : context_.records.chatMessages) {
            bool wanted = walTail ? message.fate == Fate::WalOnly : message.fate != Fate::WalOnly;
            if (!wanted)
                continue;
            const WhatsAppMedia* media = nullptr;
            if (message.attachment >= 0 && static_cast<std::size_t>(message.attachment) < context_.whatsAppMedia.size())
                media = &context_.whatsAppMedia[static_cast<std::size_t>(message.attachment)];
            insertMessage(message, media);
        }
    }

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
        std::int64_t id = db_.insert("jid", {{"user", raw.substr(0, at)}, {"server", server}, {"agent", 0},
                                             {"device", 0}, {"type", server == "g.us" ? 1 : 0},
                                             {"raw_string", raw}});
        jidRows_.emplace(raw, id);
        return id;
    }

    void createChat(std::size_t index)
    {
        const Chat& chat = context_.records.chats[index];
        const std::string& jid = chatJids_[index];
        std::int64_t legacyRow = 0, modernRow = 0;
        if (legacy_) {
            legacyRow = db_.insert("chat_list", {{"key_remote_jid", jid}, {"subject", chat.group ? SqlValue(chat.subject) : SqlValue()},
                                                 {"creation", chat.createdMs}, {"archived", 0}});
            if (chat.group)
                for (int member : chat.members)
                    db_.insert("group_participants", {{"gjid", jid}, {"jid", whatsAppJid(person(member).number)},
                                                      {"admin", member == chat.members[0] ? 1 : 0}, {"pending", 0}});
        }
        if (modern_) {
            modernRow = db_.insert("chat", {{"jid_row_id", jidRow(jid)}, {"hidden", 0},
                                            {"subject", chat.group ? SqlValue(chat.subject) : SqlValue()},
                                            {"created_timestamp", chat.createdMs}, {"archived", 0},
                                            {"group_type", 0}});
            if (chat.group)
                for (int member : chat.members)
                    db_.insert("group_participant_user", {{"group_jid_row_id", jidRow(jid)},
                                                          {"user_jid_row_id", jidRow(whatsAppJid(person(member).number))},
                                                          {"rank", member == chat.members[0] ? 1 : 0},
                                                          {"pending", 0}});
        }
        legacyChatRows_.push_back(legacyRow);
        chatRows_.push_back(modernRow);
    }

    const Person& person(int index) const { return context_.records.people[static_cast<std::size_t>(index)]; }

    std::string nextKeyId(std::int64_t timestamp)
    {
        char key[40];
        std::uint64_t mixed = static_cast<std::uint64_t>(timestamp) * 2654435761ULL ^ (++keys_ * 0x9E3779B97F4A7C15ULL);
        std::snprintf(key, sizeof key, "3EB0%016llX", static_cast<unsigned long long>(mixed));
        return key;
    }

    void insertMessage(const ChatMessage& message, const WhatsAppMedia* media)
    {
        const Chat& chat = context_.records.chats[static_cast<std::size_t>(message.chat)];
        const std::string& jid = chatJids_[static_cast<std::size_t>(message.chat)];
        const std::string key = nextKeyId(message.timestampMs);
        const std::string sender = chat.group && !message.fromMe ? whatsAppJid(person(message.sender).number) : "";
        const int waType = media ? media->waType : 0;
        if (legacy_) {
            SqlRow row = {{"key_remote_jid", jid}, {"key_from_me", message.fromMe ? 1 : 0}, {"key_id", key},
                          {"status", message.fromMe ? 13 : 0}, {"needs_push", 0},
                          {"data", media ? SqlValue() : SqlValue(message.text)}, {"timestamp", message.timestampMs},
                          {"media_wa_type", std::to_string(waType)}, {"media_size", media ? media->size : 0},
                          {"remote_resource", sender}, {"received_timestamp", message.timestampMs + 800},
                          {"origin", 0}, {"latitude", 0.0}, {"longitude", 0.0}};
            if (media) {
                row.push_back({"media_mime_type", media->mimeType});
                row.push_back({"media_name", fileName(media->phonePath)});
                row.push_back({"media_duration", media->durationSec});
                row.push_back({"media_url", "https://mmg.whatsapp.net/d/f/demo-" + key + ".enc"});
            }
            std::int64_t id = db_.insert("messages", row);
            if (message.fate == Fate::Deleted)
                deletedLegacy_.push_back(id);
            if (legacyChatRows_[static_cast<std::size_t>(message.chat)] > 0)
                db_.exec("UPDATE chat_list SET message_table_id=" + std::to_string(id) + ", last_message_table_id=" +
                         std::to_string(id) + ", sort_timestamp=" + std::to_string(message.timestampMs) +
                         " WHERE _id=" + std::to_string(legacyChatRows_[static_cast<std::size_t>(message.chat)]));
        }
        if (modern_) {
            std::int64_t chatRow = chatRows_[static_cast<std::size_t>(message.chat)];
            SqlRow row = {{"chat_row_id", chatRow}, {"from_me", message.fromMe ? 1 : 0}, {"key_id", key},
                          {"sender_jid_row_id", sender.empty() ? SqlValue(0) : SqlValue(jidRow(sender))},
                          {"status", message.fromMe ? 13 : 0}, {"broadcast", 0}, {"recipient_count", 0},
                          {"origination_flags", 0}, {"origin", 0}, {"timestamp", message.timestampMs},
                          {"received_timestamp", message.timestampMs + 800}, {"message_type", waType},
                          {"text_data", media ? SqlValue() : SqlValue(message.text)}, {"starred", 0},
                          {"lookup_tables", 0}, {"sort_id", ++sortId_}};
            std::int64_t id = db_.insert("message", row);
            if (media)
                db_.insert("message_media", {{"message_row_id", id}, {"chat_row_id", chatRow}, {"transferred", 1},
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
    DemoDb& db_;
    bool legacy_;
    bool modern_;
    std::vector<std::string> chatJids_;
    std::vector<std::int64_t> legacyChatRows_;
    std::vector<std::int64_t> chatRows_;
    std::map<std::string, std::int64_t> jidRows_;
    std::vector<std::int64_t> deletedLegacy_;
    std::vector<std::int64_t> deletedModern_;
    std::uint64_t keys_ = 0;
    std::int64_t sortId_ = 0;
};

bool writeMsgstore(const DemoContext& context, std::string* error)
{
    std::string path;
    if (!detail::prepareDbFolder(context, whatsAppMsgstorePath(), &path, error))
        return false;
    std::unique_ptr<DemoDb> db = DemoDb::create(path, 1, error);
    if (!db)
        return false;
    MsgstoreWriter writer(context, *db);
    db->begin();
    writer.createSchema();
    writer.write(false);
    db->commit();
    db->begin();
    writer.deleteWhatTheOwnerDeleted();
    db->commit();
    // WhatsApp always runs msgstore.db in WAL mode; the newest messages are
    // still in "-wal" when the phone is looked at.
    db->startWalTail();
    db->begin();
    writer.write(true);
    db->commit();
    return db->finish(true, detail::kDbFileMode, error);
}

bool writeWaDb(const DemoContext& context, std::string* error)
{
    std::string path;
    if (!detail::prepareDbFolder(context, whatsAppContactsPath(), &path, error))
        return false;
    std::unique_ptr<DemoDb> db = DemoDb::create(path, 1, error);
    if (!db)
        return false;
    db->begin();
    db->exec("CREATE TABLE wa_contacts (_id INTEGER PRIMARY KEY AUTOINCREMENT, jid TEXT NOT NULL, is_whatsapp_user "
             "BOOLEAN NOT NULL, status TEXT, status_timestamp INTEGER, number TEXT, raw_contact_id INTEGER, "
             "display_name TEXT, phone_type INTEGER, phone_label TEXT, unseen_msg_count INTEGER, photo_ts INTEGER, "
             "thumb_ts INTEGER, photo_id_timestamp INTEGER, given_name TEXT, family_name TEXT, wa_name TEXT, "
             "sort_name TEXT, nickname TEXT, company TEXT, title TEXT, status_autodownload_disabled INTEGER, "
             "keep_timestamp INTEGER, is_spam_reported INTEGER, is_sidelist_synced BOOLEAN DEFAULT 0, "
             "is_business_synced BOOLEAN DEFAULT 0);"
             "CREATE TABLE wa_vnames (_id INTEGER PRIMARY KEY AUTOINCREMENT, jid TEXT NOT NULL UNIQUE, serial "
             "INTEGER, issuer TEXT, expires INTEGER, verified_name TEXT, industry TEXT, city TEXT, country TEXT, "
             "verified_level INTEGER, identity_unconfirmed_since INTEGER);");
    const std::vector<Person>& people = context.records.people;
    const char* statuses[] = {"Hey there! I am using WhatsApp.", "Available", "At the gym", "Busy", "🌴 On holiday"};
    for (std::size_t i = 0; i < people.size() && i < 90; ++i) {
        const Person& person = people[i];
        if (person.fate != Fate::Live)
            continue;
        db->insert("wa_contacts", {{"jid", whatsAppJid(person.number)}, {"is_whatsapp_user", 1},
                                   {"status", statuses[i % 5]}, {"status_timestamp", context.profile.nowMs - static_cast<std::int64_t>(i) * kDay},
                                   {"number", person.national}, {"raw_contact_id", static_cast<long long>(i + 1)},
                                   {"display_name", person.displayName()}, {"phone_type", 2},
                                   {"given_name", person.first}, {"family_name", person.last},
                                   {"wa_name", person.first}, {"sort_name", person.displayName()}});
    }
    for (std::size_t i = 0; i < context.records.chats.size(); ++i) {
        const Chat& chat = context.records.chats[i];
        if (chat.group)
            db->insert("wa_contacts", {{"jid", groupJid(context, chat, i)}, {"is_whatsapp_user", 1},
                                       {"display_name", chat.subject}});
    }
    db->commit();
    db->exec("PRAGMA journal_mode=WAL;");
    return db->finish(false, detail::kDbFileMode, error);
}

}  // namespace

bool writeWhatsAppDbs(const DemoContext& context, std::string* error)
{
    return writeMsgstore(context, error) && writeWaDb(context, error);
}

}  // namespace phonesim::demo

// WhatsApp analysis over legacy, new and transitional message stores with
// wa.db for names.
#include <functional>

#include <gtest/gtest.h>

#include "support.h"

using namespace dbsift;
using namespace dbsift::test;

namespace {

// Names four jids: Anna by display_name, Ben only by wa_name, 4915333… by neither, and the group
// "Family" by display_name.
std::string waDb(const TempDir &dir) {
    const std::string db = dir.path("wa.db");
    execSql(db, layout::waContacts());
    execSql(db, "INSERT INTO wa_contacts (jid, is_whatsapp_user, display_name, wa_name) VALUES "
                "('4915111111111@s.whatsapp.net', 1, 'Anna', NULL), "
                "('4915222222222@s.whatsapp.net', 1, NULL, 'Ben Pushname'), "
                "('4915333333333@s.whatsapp.net', 1, NULL, NULL), "
                "('120363000000000001@g.us', 0, 'Family', NULL);");
    return db;
}

// Legacy store: a one-to-one chat, a group of three, a status row and the
// placeholder row.
void fillLegacy(const std::string &db, bool withTables = true) {
    // With withTables false, the rows go into tables that already exist.
    if (withTables) execSql(db, layout::waLegacy());
    // The '-1' placeholder row and the status@broadcast row make no chat, as the two chats and
    // four deliveries in expectStandardChats show. A2 has NULL data, so its text comes from
    // media_name.
    execSql(db,
            "INSERT INTO messages (key_remote_jid, key_from_me, key_id, data, timestamp, media_wa_type, media_name) VALUES "
            "('-1', 0, '-1', NULL, 0, '0', NULL), "
            "('4915111111111@s.whatsapp.net', 0, 'A1', 'hi Anna', 1600000000000, '0', NULL), "
            "('4915111111111@s.whatsapp.net', 1, 'A2', NULL, 1600000001000, '1', 'IMG-1.jpg'), "
            "('120363000000000001@g.us', 0, 'G1', 'dinner?', 1600000002000, '0', NULL), "
            "('status@broadcast', 0, 'S1', 'my status', 1600000003000, '0', NULL), "
            "('4915111111111@s.whatsapp.net', 1, 'A3', 'bye', 1600000004000, '0', NULL);"
            "INSERT INTO group_participants (gjid, jid) VALUES "
            "('120363000000000001@g.us', ''), "
            "('120363000000000001@g.us', '4915111111111@s.whatsapp.net'), "
            "('120363000000000001@g.us', '4915222222222@s.whatsapp.net'), "
            "('120363000000000001@g.us', '4915333333333@s.whatsapp.net');");
}

// New store with the same content; the one-to-one chat and one member are
// "@lid" identities when withLid.
void fillNew(const std::string &db, bool withLid) {
    // Rows 6 and 7 are "@lid" identities. With withLid, Anna's chat and Ben's group membership
    // point at them, and jid_map at the end ties them back to rows 1 and 2.
    execSql(db, withLid ? layout::waNewLid() : layout::waNew());
    execSql(db,
            "INSERT INTO jid (_id, user, server, raw_string) VALUES "
            "(1, '4915111111111', 's.whatsapp.net', '4915111111111@s.whatsapp.net'), "
            "(2, '4915222222222', 's.whatsapp.net', '4915222222222@s.whatsapp.net'), "
            "(3, '4915333333333', 's.whatsapp.net', '4915333333333@s.whatsapp.net'), "
            "(4, '120363000000000001', 'g.us', '120363000000000001@g.us'), "
            "(5, 'status', 'broadcast', 'status@broadcast'), "
            "(6, '98765', 'lid', '98765@lid'), (7, '55555', 'lid', '55555@lid');");
    const char *anna = withLid ? "6" : "1";
    const char *ben = withLid ? "7" : "2";
    execSql(db, std::string("INSERT INTO chat (_id, jid_row_id) VALUES (1, ") + anna + "), (2, 4), (3, 5);" +
                    "INSERT INTO message (_id, chat_row_id, from_me, key_id, timestamp, message_type, text_data) VALUES "
                    "(1, 1, 0, 'A1', 1600000000000, 0, 'hi Anna'), (2, 1, 1, 'A2', 1600000001000, 1, NULL), "
                    "(3, 2, 0, 'G1', 1600000002000, 0, 'dinner?'), (4, 3, 0, 'S1', 1600000003000, 0, 'my status'), "
                    "(5, 1, 1, 'A3', 1600000004000, 0, 'bye');"
                    "INSERT INTO message_media (message_row_id, chat_row_id, file_path, media_name) VALUES "
                    "(2, 1, 'Media/WhatsApp Images/IMG-1.jpg', 'IMG-1.jpg');"
                    "INSERT INTO group_participant_user (group_jid_row_id, user_jid_row_id) VALUES "
                    "(4, 1), (4, " + ben + "), (4, 3);");
    if (withLid) execSql(db, "INSERT INTO jid_map (lid_row_id, jid_row_id) VALUES (6, 1), (7, 2);");
}

// Holds the expectations shared by the legacy, new and lid stores: the same two chats whatever the
// layout.
void expectStandardChats(const std::shared_ptr<RecordingCallback> &callback, const std::string &what) {
    SCOPED_TRACE(what);
    auto received = callback->received();
    auto chats = distinctChunks<MessageChunk>(received, false);
    ASSERT_EQ(chats.size(), 2u);
    // ordered by jid: the group's "120..." before "49..."
    const auto &group = chats[0];
    EXPECT_EQ(group->title, "Family");
    // The legacy store's participant with an empty jid adds no number. The lid identities come out
    // as their mapped phone jids.
    EXPECT_EQ(group->numbers, (std::vector<std::string>{"4915111111111@s.whatsapp.net", "4915222222222@s.whatsapp.net",
                                                        "4915333333333@s.whatsapp.net"}));
    // Two names for three members, because 4915333… has neither a display_name nor a wa_name.
    EXPECT_EQ(group->names, (std::vector<std::string>{"Anna", "Ben Pushname"}));
    ASSERT_EQ(group->contextsCount(), 1u);
    EXPECT_EQ(group->msgContext(0), "dinner?");
    const auto &anna = chats[1];
    // Anna's display name goes into names. Only the group chat gets a title.
    EXPECT_FALSE(anna->title.has_value());
    EXPECT_EQ(anna->numbers, std::vector<std::string>{"4915111111111@s.whatsapp.net"});
    EXPECT_EQ(anna->names, std::vector<std::string>{"Anna"});
    ASSERT_EQ(anna->contextsCount(), 3u);
    EXPECT_EQ(anna->msgContext(0), "hi Anna");
    EXPECT_EQ(anna->msgDirectionType(0), kDirectionReceived);
    EXPECT_EQ(anna->msgContextType(0), 0);
    EXPECT_EQ(anna->datetime(0)->time_since_epoch().count(), 1600000000);
    EXPECT_EQ(anna->msgContext(1), "IMG-1.jpg");
    // Context type 1 comes from media_wa_type '1' in the legacy store and from message_type 1 in
    // the new one.
    EXPECT_EQ(anna->msgContextType(1), 1);
    EXPECT_EQ(anna->msgDirectionType(1), kDirectionSent);
    EXPECT_EQ(anna->msgContext(2), "bye");
    // Five messages are inserted; the status row is the one that makes no delivery.
    EXPECT_EQ(received.size(), 4u);  // one delivery per message
    // No live row is offered to the filter.
    for (const auto &event : callback->events()) EXPECT_NE(event.what, "filter");
}

TEST(WhatsappStores, Legacy) {
    TempDir dir;
    const std::string store = dir.path("msgstore.db");
    fillLegacy(store);
    expectStandardChats(run(AnalysisFactory::CreateAnalysisObj(kAnalysisWhatsapp, 17, 10.0), {store}, {waDb(dir)}),
                        "legacy");
}

TEST(WhatsappStores, New) {
    TempDir dir;
    const std::string store = dir.path("msgstore.db");
    fillNew(store, false);
    expectStandardChats(run(AnalysisFactory::CreateAnalysisObj(kAnalysisWhatsapp, 17, 12.0), {store}, {waDb(dir)}),
                        "new");
}

TEST(WhatsappStores, NewWithLidIdentities) {
    TempDir dir;
    const std::string store = dir.path("msgstore.db");
    fillNew(store, true);
    expectStandardChats(run(AnalysisFactory::CreateAnalysisObj(kAnalysisWhatsapp, 17, 14.0), {store}, {waDb(dir)}),
                        "lid");
}

// Without message_media, message 2 keeps its place with no text, and its type still comes from
// message_type.
TEST(WhatsappStores, NewWithoutMediaTableKeepsTheTexts) {
    TempDir dir;
    const std::string store = dir.path("msgstore.db");
    fillNew(store, false);
    execSql(store, "DROP TABLE message_media;");
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisWhatsapp, 17, 12.0), {store}, {waDb(dir)});
    auto chats = distinctChunks<MessageChunk>(callback->received(), false);
    ASSERT_EQ(chats.size(), 2u);
    ASSERT_EQ(chats[1]->contextsCount(), 3u);
    EXPECT_EQ(chats[1]->msgContext(0), "hi Anna");
    EXPECT_EQ(chats[1]->msgContext(1), std::nullopt);
    EXPECT_EQ(chats[1]->msgContextType(1), 1);
}

// The store holds both the new message table and the legacy messages table, and A1 to A3 are in
// both.
TEST(WhatsappStores, TransitionalStoreHoldingBothTables) {
    TempDir dir;
    const std::string store = dir.path("msgstore.db");
    fillNew(store, false);
    fillLegacy(store);
    // a message only the legacy table still holds
    execSql(store, "INSERT INTO messages (key_remote_jid, key_from_me, key_id, data, timestamp, media_wa_type) VALUES "
                   "('4915111111111@s.whatsapp.net', 0, 'OLD', 'only legacy', 1500000000000, '0');");
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisWhatsapp, 17, 11.0), {store}, {waDb(dir)});
    auto chats = distinctChunks<MessageChunk>(callback->received(), false);
    ASSERT_EQ(chats.size(), 2u);
    // 4 = the three shared messages, matched so each appears once, plus OLD. OLD's earlier
    // timestamp puts it first.
    ASSERT_EQ(chats[1]->contextsCount(), 4u);  // no message twice
    EXPECT_EQ(chats[1]->msgContext(0), "only legacy");
    EXPECT_EQ(chats[1]->msgContext(1), "hi Anna");
    // The legacy participant with an empty jid does not raise the group's count of 3.
    EXPECT_EQ(chats[0]->numbers.size(), 3u);
}

// Without wa.db the members still come from the store's own participant table, but there are no
// names and no title.
TEST(WhatsappStores, WithoutContactsDatabaseNoNamesOrTitles) {
    TempDir dir;
    const std::string store = dir.path("msgstore.db");
    fillLegacy(store);
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisWhatsapp, 17, 10.0), {store}, {});
    auto chats = distinctChunks<MessageChunk>(callback->received(), false);
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_FALSE(chats[0]->title.has_value());
    EXPECT_TRUE(chats[0]->names.empty());
    EXPECT_EQ(chats[0]->numbers.size(), 3u);
}

// ContextTypeOf maps 0→0, 1→1, 2→3, 3 and 13→2, 9→4, 4→5 and 5→6. Every other value, negatives
// included, gives -1.
TEST(WhatsappRows, MediaTypeMapping) {
    const std::pair<int64_t, int> cases[] = {{0, 0},   {1, 1},   {2, 3},   {3, 2},   {4, 5},  {5, 6},   {6, -1},
                                             {7, -1},  {8, -1},  {9, 4},   {10, -1}, {11, -1}, {12, -1}, {13, 2},
                                             {14, -1}, {20, -1}, {-1, -1}, {-13, -1}};
    for (const auto &[type, context] : cases) EXPECT_EQ(WhatsappAnalysis::ContextTypeOf(type), context) << type;
}

// The table t only makes the file a database. Each case swaps the queries for a single SELECT, so
// one row's rules are tested alone.
TEST(WhatsappRows, RowRules) {
    TempDir dir;
    const std::string store = dir.path("msgstore.db");
    execSql(store, "CREATE TABLE t (x);");
    struct Case {
        const char *name;
        const char *sql;
        std::optional<std::string> context;
        int direction, contextType;
    } cases[] = {
        {"media name when data is NULL",
         "SELECT 'j' AS key_remote_jid, NULL AS data, 'a.jpg' AS media_name, '1' AS key_from_me, '1' AS media_wa_type",
         "a.jpg", 1, 1},
        {"media_name before data: data replaces it",
         "SELECT 'j' AS key_remote_jid, 'a.jpg' AS media_name, 'caption' AS data", "caption", -1, -1},
        {"data before media_name: data stays", "SELECT 'j' AS key_remote_jid, 'caption' AS data, 'a.jpg' AS media_name",
         "caption", -1, -1},
        {"key_from_me 0", "SELECT 'j' AS key_remote_jid, '0' AS key_from_me, '13' AS media_wa_type", std::nullopt, 0, 2},
        {"key_from_me true", "SELECT 'j' AS key_remote_jid, 'true' AS key_from_me, '20' AS media_wa_type", std::nullopt,
         0, -1},
        {"data not UTF-8 is left out", "SELECT 'j' AS key_remote_jid, CAST(X'FF41' AS TEXT) AS data", std::nullopt, -1,
         -1},
    };
    for (const auto &c : cases) {
        auto analysis = std::make_shared<WhatsappAnalysis>();
        analysis->setQueries({}, {c.sql});
        auto callback = run(analysis, {store});
        auto received = callback->received();
        ASSERT_EQ(received.size(), 1u) << c.name;
        auto chat = std::dynamic_pointer_cast<MessageChunk>(received[0].chunk);
        EXPECT_EQ(chat->msgContext(0), c.context) << c.name;
        EXPECT_EQ(chat->msgDirectionType(0), c.direction) << c.name;
        EXPECT_EQ(chat->msgContextType(0), c.contextType) << c.name;
    }
    // a row without a jid gets no chunk
    auto analysis = std::make_shared<WhatsappAnalysis>();
    // A NULL key_remote_jid gives no chunk and no delivery.
    analysis->setQueries({}, {"SELECT NULL AS key_remote_jid, 'x' AS data"});
    EXPECT_TRUE(run(analysis, {store})->received().empty());
}

// Each replacement carver search counts the call and returns 1; the comma operator yields 1 after
// the increment.
struct Counter {
    static inline int calls = 0;
    static int sms(double, AndroidROM, const char *, SmsInfo **, int *) { return ++calls, 1; }
    static int contact(double, AndroidROM, const char *, ContactInfo **, int *) { return ++calls, 1; }
    static int call(double, AndroidROM, const char *, CallHistoryInfo **, int *) { return ++calls, 1; }
};

// The store of each layout with message A3 ("bye", sent, 1600000004) deleted.
struct DeletedStoreCase {
    // The store's layout, the SQL that deletes A3 with its bytes kept, and the version handed to
    // the factory.
    const char *name;
    std::function<void(const std::string &)> fill;
    const char *deleteA3;
    double version;
};

class WhatsappDeletedStores : public ::testing::TestWithParam<DeletedStoreCase> {};

TEST_P(WhatsappDeletedStores, DeletedMessageUnderItsChatAndNoLiveOne) {
    CarverFunctions functions = carverDefaults();
    functions.searchSms = Counter::sms;
    functions.searchContact = Counter::contact;
    functions.searchCallHistory = Counter::call;
    Counter::calls = 0;
    TempDir dir;
    const std::string store = dir.path("msgstore.db");
    GetParam().fill(store);
    deleteRows(store, GetParam().deleteA3);
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisWhatsapp, 17, GetParam().version,
                                                           withCarver(functions)),
                        {store}, {waDb(dir)});
    // All three fixed-column searches are swapped for Counter, so any call to them would show
    // here.
    EXPECT_EQ(Counter::calls, 0) << "the fixed-column carvers read no WhatsApp store";
    auto deleted = distinctChunks<MessageChunk>(callback->received(), true);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_TRUE(deleted[0]->isDeleted);
    EXPECT_EQ(deleted[0]->numbers, std::vector<std::string>{"4915111111111@s.whatsapp.net"});
    // The name comes from wa.db, although the message itself was carved.
    EXPECT_EQ(deleted[0]->names, std::vector<std::string>{"Anna"});
    ASSERT_EQ(deleted[0]->contextsCount(), 1u);
    EXPECT_EQ(deleted[0]->msgContext(0), "bye");
    EXPECT_EQ(deleted[0]->msgDirectionType(0), kDirectionSent);
    EXPECT_EQ(deleted[0]->msgContextType(0), 0);
    EXPECT_EQ(deleted[0]->datetime(0)->time_since_epoch().count(), 1600000004);
    size_t filtered = 0;
    for (const auto &event : callback->events()) filtered += event.what == "filter";
    // The one carved record, A3, is offered to the filter exactly once. The live messages are not.
    EXPECT_EQ(filtered, 1u);
    // the live messages stay where they were
    for (const auto &chat : distinctChunks<MessageChunk>(callback->received(), false))
        for (size_t i = 0; i < chat->contextsCount(); ++i) EXPECT_NE(chat->msgContext(i), "bye");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WhatsappDeletedStores,
    ::testing::Values(
        DeletedStoreCase{"legacy", [](const std::string &db) { fillLegacy(db); },
                         "DELETE FROM messages WHERE key_id = 'A3';", 10.0},
        DeletedStoreCase{"new", [](const std::string &db) { fillNew(db, false); },
                         "DELETE FROM message WHERE key_id = 'A3';", 12.0},
        DeletedStoreCase{"lid", [](const std::string &db) { fillNew(db, true); },
                         "DELETE FROM message WHERE key_id = 'A3';", 14.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WhatsappDeleted, ChatDeletedWithItsMessagesKeepsItsPartiesAndTitle) {
    TempDir dir;
    const std::string store = dir.path("msgstore.db");
    fillNew(store, false);
    // Chat 2 is the group. Its jid row and its participants remain, so the deleted chunk still
    // gets the title and three members.
    deleteRows(store, "DELETE FROM message WHERE chat_row_id = 2; DELETE FROM chat WHERE _id = 2;");
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisWhatsapp, 17, 12.0), {store}, {waDb(dir)});
    auto deleted = distinctChunks<MessageChunk>(callback->received(), true);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0]->title, "Family");
    EXPECT_EQ(deleted[0]->numbers.size(), 3u);
    ASSERT_EQ(deleted[0]->contextsCount(), 1u);
    EXPECT_EQ(deleted[0]->msgContext(0), "dinner?");
}

// A chat deleted with its messages whose chat row is gone without a trace:
// the one person's jid no chat or group refers to is its jid, unless its
// messages name senders (a group's).
TEST(WhatsappDeleted, ChatRowErasedTakesTheOnlyUnreferencedJid) {
    // sender 0 marks a private chat's message. A sender row (2, Ben) marks a group's message,
    // which then gets no jid and is not delivered.
    struct Case {
        const char *name;
        int sender;
        bool delivered;
    } cases[] = {{"private chat", 0, true}, {"group chat", 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string store = dir.path("msgstore.db");
        fillNew(store, false);
        // jid 8 belongs to no other chat or group, so after chat 4 is erased it is the only jid
        // nothing refers to.
        execSql(store, "INSERT INTO jid (_id, user, server, raw_string) VALUES "
                       "(8, '4915888888888', 's.whatsapp.net', '4915888888888@s.whatsapp.net');"
                       "INSERT INTO chat (_id, jid_row_id) VALUES (4, 8);"
                       "INSERT INTO message (_id, chat_row_id, from_me, key_id, sender_jid_row_id, timestamp, "
                       "message_type, text_data) VALUES (6, 4, 0, 'P1', " + std::to_string(c.sender) +
                           ", 1600000005000, 0, 'see you at eight');");
        deleteRows(store, "DELETE FROM message WHERE chat_row_id = 4;");
        // secure_delete zeroes the chat row, so chat 4 cannot be carved and its jid must be
        // inferred.
        execSql(store, "PRAGMA secure_delete=ON; DELETE FROM chat WHERE _id = 4;");
        auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisWhatsapp, 17, 12.0), {store}, {waDb(dir)});
        auto deleted = distinctChunks<MessageChunk>(callback->received(), true);
        ASSERT_EQ(deleted.size(), c.delivered ? 1u : 0u);
        if (!c.delivered) continue;
        EXPECT_EQ(deleted[0]->numbers, std::vector<std::string>{"4915888888888@s.whatsapp.net"});
        EXPECT_EQ(deleted[0]->msgContext(0), "see you at eight");
    }
}

// A stored version of a message that was only changed (its status) is no
// deleted message.
TEST(WhatsappDeleted, OlderCopyOfALiveMessageIsNotReported) {
    TempDir dir;
    const std::string store = dir.path("msgstore.db");
    fillNew(store, false);
    {
        // The update is written with secure_delete OFF through androiddb::Database, which keeps
        // the bytes of the earlier versions of messages 1, 3 and 5 in the file.
        androiddb::Database db(store);
        db.startWalTail();
        db.exec("PRAGMA secure_delete=OFF; UPDATE message SET status = 13 WHERE _id IN (1, 3, 5);");
        db.close(true);
    }
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisWhatsapp, 17, 12.0), {store}, {waDb(dir)});
    // Those earlier versions give no deleted chunk, and both live chats are still delivered.
    EXPECT_TRUE(distinctChunks<MessageChunk>(callback->received(), true).empty());
    EXPECT_EQ(distinctChunks<MessageChunk>(callback->received(), false).size(), 2u);
}

// The full-text index keeps the text of a message under its id (docid):
// a message found as a row and in the index is delivered once, with the
// row's date; a text whose row is gone is delivered alone, under the jid
// the index names (the index before 2021 names none: such a text has no
// chat and is left out).
struct TextIndexCase {
    // legacy picks fillLegacy with messages_fts over fillNew with message_ftsv2, and the factory
    // version 10.0 over 12.0.
    const char *name;
    bool legacy;
    const char *deleteRow;    // run with the deleted bytes kept
    const char *eraseRow;     // run with SQLite's settings (bytes zeroed)
    // Each pair is a delivered deleted text and whether it has a date.
    std::vector<std::pair<std::string, bool>> expected;  // text, has a date
};

class WhatsappTextIndex : public ::testing::TestWithParam<TextIndexCase> {};

TEST_P(WhatsappTextIndex, EachDeletedTextOnce) {
    const TextIndexCase &c = GetParam();
    TempDir dir;
    const std::string store = dir.path("msgstore.db");
    if (c.legacy) {
        fillLegacy(store);
        // Fills the index from data under each row's _id, leaving out the placeholder row.
        execSql(store, androiddb::whatsapp::legacyMessagesFtsSql() +
                           "INSERT INTO messages_fts (docid, content) SELECT _id, data FROM messages "
                           "WHERE data IS NOT NULL AND key_remote_jid <> '-1';");
    } else {
        fillNew(store, false);
        // fts_jid holds the raw jid of the message's chat, which lets an index entry find its chat
        // once the row is gone.
        execSql(store, androiddb::whatsapp::messageFtsSql() +
                           "INSERT INTO message_ftsv2 (docid, content, fts_jid, fts_namespace) SELECT m._id, "
                           "m.text_data, j.raw_string, '0' FROM message m JOIN chat c ON c._id = m.chat_row_id "
                           "JOIN jid j ON j._id = c.jid_row_id WHERE m.text_data IS NOT NULL;");
    }
    // Rewrites the file with secure_delete ON, so no deleted bytes from setting up remain before
    // the case's own deletions.
    execSql(store, "PRAGMA secure_delete=ON; VACUUM;");
    // An empty string means the case has no such step.
    if (*c.deleteRow) deleteRows(store, c.deleteRow);
    if (*c.eraseRow) execSql(store, std::string("PRAGMA secure_delete=ON;") + c.eraseRow);
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisWhatsapp, 17, c.legacy ? 10.0 : 12.0), {store},
                        {waDb(dir)});
    std::vector<std::pair<std::string, bool>> delivered;
    for (const auto &chat : distinctChunks<MessageChunk>(callback->received(), true)) {
        // Every text in these cases is in Anna's chat, so each deleted chunk must carry her jid.
        EXPECT_EQ(chat->numbers, std::vector<std::string>{"4915111111111@s.whatsapp.net"});
        for (size_t i = 0; i < chat->contextsCount(); ++i)
            delivered.emplace_back(chat->msgContext(i).value_or("?"), chat->datetime(i).has_value());
    }
    EXPECT_EQ(delivered, c.expected);
}

// A text found both as a carved row and in the index comes once, dated from the row. Found in the
// index alone it has no date. A legacy index entry names no jid, so alone it is not delivered.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WhatsappTextIndex,
    ::testing::Values(
        TextIndexCase{"row_and_index_entry_once", false, "DELETE FROM message WHERE _id = 5;", "", {{"bye", true}}},
        TextIndexCase{"row_and_carved_index_entry_once", false,
                      "DELETE FROM message WHERE _id = 5; DELETE FROM message_ftsv2 WHERE docid = 5;", "",
                      {{"bye", true}}},
        TextIndexCase{"index_entry_of_an_erased_row", false, "", "DELETE FROM message WHERE _id = 5;",
                      {{"bye", false}}},
        TextIndexCase{"carved_index_entry_of_an_erased_row", false, "DELETE FROM message_ftsv2 WHERE docid = 5;",
                      "DELETE FROM message WHERE _id = 5;", {{"bye", false}}},
        TextIndexCase{"legacy_row_and_index_entry_once", true, "DELETE FROM messages WHERE key_id = 'A3';", "",
                      {{"bye", true}}},
        TextIndexCase{"legacy_index_entry_without_chat", true, "", "DELETE FROM messages WHERE key_id = 'A3';", {}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace

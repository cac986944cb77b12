// Deleted text messages, calls, contact data rows and WhatsApp messages
// read by column name: what each record must hold to be kept, and per
// layout family, against the androiddb kit's answer key, that every record
// returned is a deleted row with every field right, that the intact deleted
// rows are found, and that on the 4.x layouts nothing the fixed-column
// carvers recover is lost.
#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "androiddb/Scenarios.h"
#include "dbsift/carvedRows.h"
#include "support.h"

namespace dbsift::test {
namespace {

using androiddb::Deletion;
using androiddb::KeyRow;
using rowcarve::CarvedRecord;
using rowcarve::CarvedValue;
using rowcarve::TableDefinition;

// Builders for carved values of each kind. missing, left at the default kind, marks a value that
// was not recovered (the "lost" cases). null() is an SQL NULL that was read.
CarvedValue integer(int64_t v) {
    CarvedValue value;
    value.kind = CarvedValue::Kind::Integer;
    value.integer = v;
    return value;
}
CarvedValue text(const std::string &v) {
    CarvedValue value;
    value.kind = CarvedValue::Kind::Text;
    value.bytes = v;
    return value;
}
CarvedValue null() {
    CarvedValue value;
    value.kind = CarvedValue::Kind::Null;
    return value;
}
const CarvedValue missing;  // the default kind

// Only the column names are filled in; the rest of each column entry stays empty.
TableDefinition tableOf(const std::string &name, std::initializer_list<const char *> columns) {
    TableDefinition table;
    table.name = name;
    for (const char *column : columns) table.columns.push_back({column, {}});
    return table;
}

// Every record gets rowid 12, which is why the rowid checks below expect 12.
CarvedRecord recordOf(std::vector<CarvedValue> values) {
    CarvedRecord record;
    record.rowid = 12;
    record.values = std::move(values);
    return record;
}

// 1500000000000 ms is a moment in 2017, given in milliseconds.
constexpr int64_t kDate = 1500000000000;

TEST(CarvedRows, MessageIsKeptOnlyWhenItsValuesFitTheColumns) {
    // A table with the columns in an order no fixed-column variant knows.
    const TableDefinition sms = tableOf("sms", {"_id", "body", "thread_id", "TYPE", "date", "address"});
    struct Case {
        const char *name;
        std::vector<CarvedValue> values;
        bool kept;
    } cases[] = {
        {"whole", {null(), text("hi"), integer(3), integer(2), integer(kDate), text("5550100")}, true},
        {"body NULL", {null(), null(), integer(3), integer(2), integer(kDate), text("5550100")}, true},
        {"address lost", {null(), text("hi"), missing, missing, integer(kDate), null()}, true},
        {"written before the last columns", {null(), text("hi"), integer(3), integer(1)}, true},
        {"neither body nor address", {null(), null(), integer(3), integer(2), integer(kDate), null()}, false},
        {"body and address missing", {missing, missing, missing, integer(2), integer(kDate)}, false},
        {"date in seconds", {null(), text("hi"), integer(3), integer(2), integer(kDate / 1000), text("555")}, false},
        {"date past 2100", {null(), text("hi"), integer(3), integer(2), integer(kDate * 10), text("555")}, false},
        {"date as text", {null(), text("hi"), integer(3), integer(2), text("2017"), text("555")}, false},
        {"type not a small code", {null(), text("hi"), integer(3), integer(123456), integer(kDate), text("555")}, false},
        {"type negative", {null(), text("hi"), integer(3), integer(-1), integer(kDate), text("555")}, false},
        {"address repaired", {null(), text("hi"), integer(3), integer(2), integer(kDate), text("55\xEF\xBF\xBD")}, false},
        {"address a number", {null(), text("hi"), integer(3), integer(2), integer(kDate), integer(555)}, false},
        {"body a number", {null(), integer(7), integer(3), integer(2), integer(kDate), text("555")}, false},
        {"body ran into other bytes", {null(), text(std::string("hi\0\0x", 5)), integer(3), integer(2), integer(kDate),
                                       text("555")}, false},
    };
    // From the cases: a message needs a body or an address. A date, when present, must be an
    // integer of milliseconds within bounds; kDate / 1000 reads as January 1970 and kDate * 10 as
    // the 2400s. type must be a small non-negative code. The address must be text with no repaired
    // bytes, and the body text with no NUL bytes. A record shorter than the table is still kept.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageRowOf(sms, recordOf(c.values)).has_value(), c.kept);
    }

    // the fields by name; a repaired body is kept as it is
    auto row = messageRowOf(sms, recordOf({null(), text("caf\xEF\xBF\xBD"), integer(3), integer(2), integer(kDate),
                                           text("5550100")}));
    ASSERT_TRUE(row);
    // The NULL _id leaves the record's own rowid, 12.
    EXPECT_EQ(row->rowid, 12);
    EXPECT_EQ(row->address, "5550100");
    EXPECT_EQ(row->body, "caf\xEF\xBF\xBD");
    EXPECT_EQ(row->type, 2);
    EXPECT_EQ(row->dateMs, kDate);
    // a field the record does not hold stays unknown
    row = messageRowOf(sms, recordOf({null(), text("hi"), integer(3), integer(1)}));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->dateMs);
    EXPECT_FALSE(row->address);
}

TEST(CarvedRows, CallIsKeptOnlyWhenItsValuesFitTheColumnsAndItIsAVoiceCall) {
    const TableDefinition logs = tableOf("logs", {"_id", "number", "date", "duration", "type", "name", "logtype"});
    struct Case {
        const char *name;
        std::vector<CarvedValue> values;
        bool kept;
    } cases[] = {
        {"whole", {null(), text("555"), integer(kDate), integer(65), integer(3), text("Carl"), integer(100)}, true},
        {"private number", {null(), null(), integer(kDate), integer(0), integer(1), null(), integer(100)}, true},
        {"before logtype was added", {null(), text("555"), integer(kDate), integer(65), integer(3), null()}, true},
        {"a message log", {null(), text("555"), integer(kDate), integer(0), integer(1), null(), integer(300)}, false},
        {"logtype as text", {null(), text("555"), integer(kDate), integer(0), integer(1), null(), text("x")}, false},
        {"neither number nor date", {null(), null(), missing, integer(0), integer(1), null(), integer(100)}, false},
        {"negative duration", {null(), text("555"), integer(kDate), integer(-5), integer(1), null(), integer(100)}, false},
        {"duration as text", {null(), text("555"), integer(kDate), text("5"), integer(1), null(), integer(100)}, false},
        {"date before 2000", {null(), text("555"), integer(1000), integer(5), integer(1), null(), integer(100)}, false},
        {"number repaired", {null(), text("\xEF\xBF\xBD"), integer(kDate), integer(5), integer(1), null(), integer(100)}, false},
        {"name a number", {null(), text("555"), integer(kDate), integer(5), integer(1), integer(4), integer(100)}, false},
    };
    // A call needs a number or a date. When present, logtype must be the integer 100, duration a
    // non-negative integer, the date milliseconds after 2000, the number text with no repaired
    // bytes, and the name text. A record with no logtype value, as before that column existed, is
    // kept.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callRowOf(logs, recordOf(c.values)).has_value(), c.kept);
    }
    auto row = callRowOf(logs, recordOf(cases[0].values));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->number, "555");
    EXPECT_EQ(row->dateMs, kDate);
    // durationSeconds stays in seconds, 65, unlike the chunks' milliseconds.
    EXPECT_EQ(row->durationSeconds, 65);
    EXPECT_EQ(row->type, 3);
    EXPECT_EQ(row->name, "Carl");
}

TEST(CarvedRows, ContactDataIsKeptOnlyForKnownMimetypesAndCleanValues) {
    // 6.0's order: hash_id between raw_contact_id and the flags.
    const TableDefinition data = tableOf("data", {"_id", "package_id", "mimetype_id", "raw_contact_id", "hash_id",
                                                  "is_read_only", "data1", "data2"});
    // ids as this file's mimetypes table gives them (not the fresh ones)
    const ContactMimetypes mimetypes = contactMimetypesOf({{2, "vnd.android.cursor.item/phone_v2"},
                                                           {3, "vnd.android.cursor.item/name"},
                                                           {4, "vnd.android.cursor.item/email_v2"},
                                                           {5, "vnd.android.cursor.item/organization"}});
    // Follows the 6.0 order: mimetype at index 2, raw contact at 3, then hash_id and a flag, then
    // data1 at 6 and data2 at 7.
    auto row = [](CarvedValue mimetype, CarvedValue raw, CarvedValue data1) {
        return recordOf({null(), null(), mimetype, raw, text("a1b2"), integer(0), data1, text("2")});
    };
    struct Case {
        const char *name;
        CarvedRecord record;
        std::optional<ContactDataKind> kind;  // nullopt: dropped
    } cases[] = {
        {"phone", row(integer(2), integer(9), text("+44 20 7946 0000")), ContactDataKind::Phone},
        {"name", row(integer(3), integer(9), text("Ann Lee")), ContactDataKind::Name},
        {"e-mail", row(integer(4), integer(9), text("ann@example.org")), ContactDataKind::Email},
        {"repaired name kept", row(integer(3), integer(9), text("Ren\xEF\xBF\xBD")), ContactDataKind::Name},
        {"a kind not read", row(integer(5), integer(9), text("ACME")), std::nullopt},
        {"unknown mimetype id", row(integer(7), integer(9), text("Ann Lee")), std::nullopt},
        {"mimetype lost", row(missing, integer(9), text("5550100")), std::nullopt},
        {"raw contact lost", row(integer(2), missing, text("5550100")), std::nullopt},
        {"raw contact not an id", row(integer(2), integer(0), text("5550100")), std::nullopt},
        {"mimetype as text", row(text("2"), integer(9), text("5550100")), std::nullopt},
        {"value NULL", row(integer(2), integer(9), null()), std::nullopt},
        {"value blank", row(integer(3), integer(9), text("  ")), std::nullopt},
        {"value a number", row(integer(2), integer(9), integer(5550100)), std::nullopt},
        {"repaired number", row(integer(2), integer(9), text("555\xEF\xBF\xBD")), std::nullopt},
        {"value ran into other bytes", row(integer(3), integer(9), text(std::string("Ann\0\0", 5))), std::nullopt},
    };
    // A row is kept only when its mimetype id maps to phone, name or e-mail in the given table.
    // Its raw contact id must be a positive integer and data1 non-blank text with no NUL bytes.
    // Repaired bytes pass in a name but not in a phone number.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto carved = contactDataRowOf(data, c.record, mimetypes);
        ASSERT_EQ(carved.has_value(), c.kind.has_value());
        if (!carved) continue;
        EXPECT_EQ(carved->kind, *c.kind);
        EXPECT_EQ(carved->rawContactId, 9);
        EXPECT_EQ(carved->rowid, 12);
    }
    EXPECT_EQ(contactDataRowOf(data, cases[0].record, mimetypes)->value, "+44 20 7946 0000");
    // without the file's table, the ids every fresh database gives
    EXPECT_EQ(contactDataRowOf(data, row(integer(5), integer(9), text("5550100")), freshContactMimetypes())->kind,
              ContactDataKind::Phone);
}

TEST(CarvedRows, WhatsappMessageIsKeptOnlyWhenItsValuesFitTheColumns) {
    const TableDefinition legacy = tableOf("messages", {"_id", "key_remote_jid", "key_from_me", "key_id", "data",
                                                        "timestamp", "media_wa_type", "media_name"});
    const TableDefinition message = tableOf("message", {"_id", "chat_row_id", "from_me", "key_id", "timestamp",
                                                        "message_type", "text_data"});
    const TableDefinition index = tableOf("message_ftsv2_content", {"docid", "c0content", "c1fts_jid",
                                                                    "c2fts_namespace"});
    const std::string jid = "4915111111111@s.whatsapp.net";
    struct Case {
        const char *name;
        const TableDefinition &table;
        std::vector<CarvedValue> values;
        bool kept;
    } cases[] = {
        {"legacy", legacy, {null(), text(jid), integer(1), text("K1"), text("hi"), integer(kDate), text("0"), null()}, true},
        {"legacy attachment", legacy, {null(), text(jid), integer(0), text("K1"), null(), integer(kDate), text("1"),
                                       text("IMG-1.jpg")}, true},
        {"legacy jid lost", legacy, {missing, missing, integer(1), text("K1"), text("hi"), integer(kDate), text("0")}, true},
        {"legacy jid without @", legacy, {null(), text("-1"), integer(0), text("-1"), text("hi"), integer(kDate)}, false},
        {"legacy from_me 2", legacy, {null(), text(jid), integer(2), text("K1"), text("hi"), integer(kDate)}, false},
        {"legacy media type words", legacy, {null(), text(jid), integer(1), text("K1"), text("hi"), integer(kDate),
                                             text("image")}, false},
        {"legacy neither text nor attachment", legacy, {null(), text(jid), integer(1), text("K1"), null(),
                                                        integer(kDate), text("0"), null()}, false},
        {"new", message, {null(), integer(3), integer(0), text("K1"), integer(kDate), integer(0), text("hi")}, true},
        {"new chat not an id", message, {null(), integer(0), integer(0), text("K1"), integer(kDate), integer(0),
                                         text("hi")}, false},
        {"new date in seconds", message, {null(), integer(3), integer(0), text("K1"), integer(kDate / 1000),
                                          integer(0), text("hi")}, false},
        {"new text a number", message, {null(), integer(3), integer(0), text("K1"), integer(kDate), integer(0),
                                        integer(5)}, false},
        {"index", index, {null(), text("hi"), text(jid), text("0")}, true},
        {"index without jid", index, {null(), text("hi"), null(), text("0")}, true},
        {"index jid not a jid", index, {null(), text("hi"), text("hello"), text("0")}, false},
        {"index without text", index, {null(), null(), text(jid), text("0")}, false},
    };
    // Legacy rows need a jid with @, from_me 0 or 1, a media type written as digits, and text or a
    // media name. New rows need a positive chat row id, a millisecond timestamp and text stored as
    // text. Index rows need content text and a jid that is either absent or has the shape of a
    // jid.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(whatsappRowOf(c.table, recordOf(c.values)).has_value(), c.kept);
    }
    auto row = whatsappRowOf(legacy, recordOf(cases[1].values));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->legacy);
    EXPECT_EQ(row->jid, jid);
    EXPECT_EQ(row->fromMe, 0);
    EXPECT_EQ(row->timestampMs, kDate);
    // The media type text "1" comes back as the integer 1.
    EXPECT_EQ(row->messageType, 1);
    EXPECT_FALSE(row->text);
    EXPECT_EQ(row->mediaName, "IMG-1.jpg");
    row = whatsappRowOf(message, recordOf(cases[7].values));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->legacy);
    EXPECT_EQ(row->chatRowId, 3);
    EXPECT_EQ(row->text, "hi");
    // The new table holds only a chat row id, so no jid is filled in.
    EXPECT_FALSE(row->jid);
    row = whatsappRowOf(index, recordOf(cases[11].values));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->fromTextIndex);
    EXPECT_EQ(row->rowid, 12);  // the message's id
    EXPECT_EQ(row->jid, jid);
}

// Neither a database without the expected tables, nor a file of 5000 'x' bytes, nor a path that
// does not exist is reported as found.
TEST(CarvedRows, FileWithoutTheTablesOrNotADatabaseIsNotLookedAt) {
    TempDir dir;
    const std::string other = dir.path("other.db");
    execSql(other, "CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    EXPECT_FALSE(carveDeletedMessages(other).found);
    EXPECT_FALSE(carveDeletedCalls(other).found);
    EXPECT_FALSE(carveDeletedContactData(other, freshContactMimetypes()).found);
    EXPECT_FALSE(carveDeletedWhatsappMessages(other).found);
    const std::string junk = dir.path("junk.db");
    androiddb::writeFile(junk, std::string(5000, 'x'));
    EXPECT_FALSE(carveDeletedMessages(junk).found);
    EXPECT_FALSE(carveDeletedMessages(dir.path("absent.db")).found);
}

// ---- per layout family, against the answer key ----

// A field the row holds equals the key's; one it does not hold (NULL, or
// bytes the delete wrote over) matches anything.
bool sameText(const std::optional<std::string> &carved, const androiddb::Value *key) {
    return !carved || (key && key->kind == androiddb::Value::Kind::Text && key->bytes == *carved);
}

bool sameInteger(const std::optional<int64_t> &carved, const androiddb::Value *key) {
    return !carved || (key && key->kind == androiddb::Value::Kind::Integer && key->integer == *carved);
}

// An unknown rowid also matches any key row.
bool isRow(const CarvedMessageRow &row, const KeyRow &key) {
    return (!row.rowid || *row.rowid == key.rowid) && sameText(row.address, key.value("address")) &&
           sameText(row.body, key.value("body")) && sameInteger(row.type, key.value("type")) &&
           sameInteger(row.dateMs, key.value("date"));
}

bool isRow(const CarvedCallRow &row, const KeyRow &key) {
    return (!row.rowid || *row.rowid == key.rowid) && sameText(row.number, key.value("number")) &&
           sameText(row.name, key.value("name")) && sameInteger(row.type, key.value("type")) &&
           sameInteger(row.dateMs, key.value("date")) && sameInteger(row.durationSeconds, key.value("duration"));
}

// The legacy media_wa_type is stored as text, while the carver gives an integer. Text keys are
// therefore compared with the decimal form: key "1" matches 1.
bool sameCode(const std::optional<int64_t> &carved, const androiddb::Value *key) {
    if (carved && key && key->kind == androiddb::Value::Kind::Text) return key->bytes == std::to_string(*carved);
    return sameInteger(carved, key);
}

bool isRow(const CarvedContactDataRow &row, const KeyRow &key) {
    return (!row.rowid || *row.rowid == key.rowid) && sameInteger(row.rawContactId, key.value("raw_contact_id")) &&
           sameInteger(row.mimetypeId, key.value("mimetype_id")) && sameText(row.value, key.value("data1"));
}

// Index rows are compared on content and jid only. key_remote_jid tells a legacy key from a new
// one. A legacy key has no chat_row_id, so a carved chat row id keeps a legacy key from matching.
bool isRow(const CarvedWhatsappRow &row, const KeyRow &key) {
    if (row.rowid && *row.rowid != key.rowid) return false;
    if (row.fromTextIndex)
        return sameText(row.text, key.value("c0content")) && sameText(row.jid, key.value("c1fts_jid"));
    const bool legacy = key.value("key_remote_jid") != nullptr;
    return sameText(row.jid, key.value("key_remote_jid")) && sameInteger(row.chatRowId, key.value("chat_row_id")) &&
           sameInteger(row.fromMe, key.value(legacy ? "key_from_me" : "from_me")) &&
           sameInteger(row.timestampMs, key.value("timestamp")) &&
           sameCode(row.messageType, key.value(legacy ? "media_wa_type" : "message_type")) &&
           sameText(row.text, key.value(legacy ? "data" : "text_data")) &&
           sameText(row.mediaName, key.value("media_name"));
}

// Failure text: unknown fields print as -1 or ?, and long text is cut to 40 characters.
std::string describe(const CarvedContactDataRow &row) {
    return "rowid " + std::to_string(row.rowid.value_or(-1)) + " raw contact " + std::to_string(row.rawContactId) +
           " mimetype " + std::to_string(row.mimetypeId) + " value " + row.value;
}

std::string describe(const CarvedWhatsappRow &row) {
    return row.table + " rowid " + std::to_string(row.rowid.value_or(-1)) + " jid " + row.jid.value_or("?") +
           " chat " + std::to_string(row.chatRowId.value_or(-1)) + " from me " +
           std::to_string(row.fromMe.value_or(-1)) + " time " + std::to_string(row.timestampMs.value_or(-1)) +
           " text " + row.text.value_or("?").substr(0, 40);
}

std::string describe(const CarvedMessageRow &row) {
    return "rowid " + std::to_string(row.rowid.value_or(-1)) + " address " + row.address.value_or("?") + " body " +
           row.body.value_or("?").substr(0, 40) + " type " + std::to_string(row.type.value_or(-1)) + " date " +
           std::to_string(row.dateMs.value_or(-1));
}

std::string describe(const CarvedCallRow &row) {
    return "rowid " + std::to_string(row.rowid.value_or(-1)) + " number " + row.number.value_or("?") + " name " +
           row.name.value_or("?") + " type " + std::to_string(row.type.value_or(-1)) + " date " +
           std::to_string(row.dateMs.value_or(-1)) + " duration " + std::to_string(row.durationSeconds.value_or(-1));
}

struct FamilyCase {
    const char *name;
    const androiddb::Layout &(*layout)();
    Deletion deletion;
    // Whether the carver reaches every deleted row whose bytes remain (it
    // does not yet where a freeblock overwrote more than the record header
    // rebuilds, or the row's bytes were partly written over).
    bool everyIntactRowFound;
    size_t upgradeAfter = 0;  // columns before an upgrade appended the rest
    // A virtual table whose content table is the layout, and its name.
    std::string (*createSql)() = nullptr;
    const char *insertTable = "";
};

// Each carved row is paired with the first unmatched deleted key row it fits. A second copy of the
// same deleted row finds no partner and fails as not a deleted row, and a row that fits any live
// row fails on its own. When the case asks for it, every intact deleted row must be matched. In
// every case more than a quarter of the intact rows must be: with 40 intact, at least 11.
template <typename Row>
void expectEveryDeletedRowWithEveryField(const FamilyCase &c, const CarvedRows<Row> &carved,
                                         const androiddb::AnswerKey &key) {
    EXPECT_TRUE(carved.found);
    std::vector<bool> matched(key.deleted.size(), false);
    for (const Row &row : carved.rows) {
        size_t which = key.deleted.size();
        for (size_t i = 0; i < key.deleted.size() && which == key.deleted.size(); ++i)
            if (!matched[i] && isRow(row, key.deleted[i])) which = i;
        bool live = false;
        for (const KeyRow &liveRow : key.live) live = live || isRow(row, liveRow);
        EXPECT_FALSE(live) << "a live row reported as deleted, rowid " << row.rowid.value_or(-1);
        EXPECT_LT(which, key.deleted.size()) << "not a deleted row, or a field wrong: " << describe(row);
        if (which < key.deleted.size()) matched[which] = true;
    }
    size_t found = 0, intact = 0;
    for (size_t i = 0; i < key.deleted.size(); ++i) {
        intact += key.deleted[i].intact;
        found += matched[i];
        if (c.everyIntactRowFound) {
            EXPECT_TRUE(matched[i] || !key.deleted[i].intact) << c.name << ": deleted row " << key.deleted[i].rowid
                                                              << " not found";
        }
    }
    // Integer division: with fewer than four intact rows the bound is 0, so at least one match is
    // still needed.
    EXPECT_GT(found, intact / 4) << c.name;
}

// Builds a 120-row scenario of the case's layout with the case's deletion kind, and returns the
// key of live and deleted rows, each deleted row marked intact or not.
androiddb::AnswerKey writeFamily(const std::string &path, const FamilyCase &c) {
    androiddb::Scenario scenario;
    scenario.layout = &c.layout();
    scenario.makeRow = androiddb::rows::forLayout(*scenario.layout);
    scenario.deletion = c.deletion;
    scenario.rows = 120;
    scenario.upgradeAfter = c.upgradeAfter;
    // Only the index cases set createSql; the others keep the scenario's default.
    if (c.createSql) scenario.createSql = c.createSql();
    scenario.insertTable = c.insertTable;
    return androiddb::writeScenario(path, scenario);
}

class MessageFamilies : public ::testing::TestWithParam<FamilyCase> {};

// The same check runs for every family; only the file name and the carving function differ between
// the four suites.
TEST_P(MessageFamilies, EveryDeletedMessageWithEveryFieldAndNoLiveOne) {
    TempDir dir;
    const std::string path = dir.path("mmssms.db");
    const auto key = writeFamily(path, GetParam());
    expectEveryDeletedRowWithEveryField(GetParam(), carveDeletedMessages(path), key);
}

INSTANTIATE_TEST_SUITE_P(
    Families, MessageFamilies,
    ::testing::Values(FamilyCase{"sms44_freeblocks", androiddb::sms::sms40, Deletion::Freeblocks, true},
                      FamilyCase{"sms44_overflow", androiddb::sms::sms40, Deletion::Overflow, true},
                      FamilyCase{"sms50_freeblocks", androiddb::sms::sms50, Deletion::Freeblocks, true},
                      FamilyCase{"sms50_wal", androiddb::sms::sms50, Deletion::WalOnly, true},
                      FamilyCase{"samsung48_freeblocks", androiddb::sms::samsungSms48, Deletion::Freeblocks, true},
                      FamilyCase{"samsung48_wal", androiddb::sms::samsungSms48, Deletion::WalOnly, true}),
    [](const auto &info) { return std::string(info.param.name); });

class CallFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(CallFamilies, EveryDeletedCallWithEveryFieldAndNoLiveOne) {
    TempDir dir;
    const std::string path = dir.path("calls.db");
    const auto key = writeFamily(path, GetParam());
    expectEveryDeletedRowWithEveryField(GetParam(), carveDeletedCalls(path), key);
}

// Cases with false still have to match every row they return to a deleted key row and find more
// than a quarter of the intact ones.
INSTANTIATE_TEST_SUITE_P(
    Families, CallFamilies,
    ::testing::Values(FamilyCase{"calls4x_freeblocks", androiddb::calls::calls40, Deletion::Freeblocks, false},
                      FamilyCase{"calls4x_freed_pages", androiddb::calls::calls40, Deletion::FreedPages, true},
                      FamilyCase{"calllog14_freeblocks", androiddb::calls::calllog14, Deletion::Freeblocks, true},
                      FamilyCase{"samsung_logs_freeblocks", androiddb::calls::samsungLogs51, Deletion::Freeblocks,
                                 false},
                      // The table's first page splits in the "-wal": older copies of
                      // live rows lie under the new interior page's cells.
                      FamilyCase{"calls4x_wal", androiddb::calls::calls40, Deletion::WalOnly, true},
                      FamilyCase{"calllog14_wal", androiddb::calls::calllog14, Deletion::WalOnly, true}),
    [](const auto &info) { return std::string(info.param.name); });

class ContactDataFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(ContactDataFamilies, EveryDeletedDataRowWithEveryFieldAndNoLiveOne) {
    TempDir dir;
    const std::string path = dir.path("contacts2.db");
    const auto key = writeFamily(path, GetParam());
    expectEveryDeletedRowWithEveryField(GetParam(), carveDeletedContactData(path, freshContactMimetypes()), key);
}

// Columns before data1 of the 5.1 table: an upgrade to 6.0 appends hash_id
// and the rest after them.
const size_t kData51Columns = androiddb::contacts::data40().columns().size() - 1;

// The upgraded case passes kData51Columns as upgradeAfter, so the rows written before the upgrade
// hold fewer columns than the table.
INSTANTIATE_TEST_SUITE_P(
    Families, ContactDataFamilies,
    ::testing::Values(FamilyCase{"data4x_freeblocks", androiddb::contacts::data40, Deletion::Freeblocks, true},
                      FamilyCase{"data4x_freed_pages", androiddb::contacts::data40, Deletion::FreedPages, true},
                      FamilyCase{"data60_freeblocks", androiddb::contacts::data60, Deletion::Freeblocks, false},
                      FamilyCase{"data60_wal", androiddb::contacts::data60, Deletion::WalOnly, true},
                      FamilyCase{"data90_freed_pages", androiddb::contacts::data90, Deletion::FreedPages, true},
                      FamilyCase{"data60_upgraded_freeblocks", androiddb::contacts::data60Upgraded,
                                 Deletion::Freeblocks, true, kData51Columns}),
    [](const auto &info) { return std::string(info.param.name); });

class WhatsappFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(WhatsappFamilies, EveryDeletedMessageWithEveryFieldAndNoLiveOne) {
    TempDir dir;
    const std::string path = dir.path("msgstore.db");
    const auto key = writeFamily(path, GetParam());
    expectEveryDeletedRowWithEveryField(GetParam(), carveDeletedWhatsappMessages(path), key);
}

INSTANTIATE_TEST_SUITE_P(
    Families, WhatsappFamilies,
    ::testing::Values(
        FamilyCase{"legacy_freeblocks", androiddb::whatsapp::legacyMessages, Deletion::Freeblocks, true},
        FamilyCase{"legacy_overflow", androiddb::whatsapp::legacyMessages, Deletion::Overflow, false},
        FamilyCase{"legacy_2017_freed_pages", androiddb::whatsapp::legacyMessagesEarly, Deletion::FreedPages, true},
        FamilyCase{"message_freeblocks", androiddb::whatsapp::message, Deletion::Freeblocks, true},
        FamilyCase{"message_wal", androiddb::whatsapp::message, Deletion::WalOnly, true},
        FamilyCase{"message_overflow", androiddb::whatsapp::message, Deletion::Overflow, false},
        FamilyCase{"legacy_index_freeblocks", androiddb::whatsapp::legacyMessagesFtsContent, Deletion::Freeblocks,
                   true, 0, androiddb::whatsapp::legacyMessagesFtsSql, "messages_fts"},
        FamilyCase{"index_freeblocks", androiddb::whatsapp::messageFtsContent, Deletion::Freeblocks, true, 0,
                   androiddb::whatsapp::messageFtsSql, "message_ftsv2"},
        FamilyCase{"index_wal", androiddb::whatsapp::messageFtsContent, Deletion::WalOnly, true, 0,
                   androiddb::whatsapp::messageFtsSql, "message_ftsv2"}),
    [](const auto &info) { return std::string(info.param.name); });

// On the 4.x layouts the fixed-column carvers read, every deleted row they
// recover whole is recovered by column name too.
class FixedColumnRows : public ::testing::TestWithParam<Deletion> {};

// Runs the library's fixed-column carvers and the column-name path on the same two files. Each
// deleted row the old path recovers that fits the key must come back from the new path too.
TEST_P(FixedColumnRows, NoDeletedRowTheFixedColumnCarversFindIsLost) {
    TempDir dir;
    const std::string sms = dir.path("mmssms.db"), calls = dir.path("contacts2.db");
    const auto smsKey = writeFamily(sms, {"sms", androiddb::sms::sms40, GetParam(), false});
    const auto callsKey = writeFamily(calls, {"calls", androiddb::calls::calls40, GetParam(), false});
    // A null C string becomes an unknown field.
    auto text = [](const char *t) { return t ? std::optional<std::string>(t) : std::nullopt; };

    // messages: the analysis of a 4.4 phone delivers them
    SmsInfo *messages = nullptr;
    int count = 0;
    // The fixed-column carver fills an array the library allocates, so the library's own free
    // function releases it further down.
    ASSERT_EQ(searchSmsDeleteData(4.4, ROM_OTHER, sms.c_str(), &messages, &count), 0);
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisMessages, ROM_OTHER, 4.4), {sms});
    // Deleted messages that were delivered, as pairs of first number and text. A chunk without
    // numbers gives an empty number, and a context without text gives empty text.
    std::set<std::pair<std::string, std::string>> delivered;  // number, text
    for (const auto &chunk : distinctChunks<MessageChunk>(callback->received(), true))
        for (size_t i = 0; i < chunk->contextsCount(); ++i)
            delivered.emplace(chunk->numbers.empty() ? "" : chunk->numbers[0], chunk->msgContext(i).value_or(""));
    size_t compared = 0;
    for (int i = 0; i < count; ++i) {
        CarvedMessageRow old;
        // The fixed-column record has no rowid and no date, so isRow matches it against key rows
        // on address, body and type alone.
        old.address = text(messages[i].address), old.body = text(messages[i].body), old.type = messages[i].type;
        for (const KeyRow &row : smsKey.deleted) {
            // Only records with both an address and a body are compared, because the delivered
            // pairs are keyed on both.
            if (!old.address || !old.body || !isRow(old, row)) continue;
            ++compared;
            EXPECT_EQ(delivered.count({*old.address, *old.body}), 1u) << "lost: " << describe(old);
        }
    }
    freeSmsAnalysisData(messages, count);

    // calls: read by column name alone
    CallHistoryInfo *records = nullptr;
    ASSERT_EQ(searchCallHistoryDeleteData(4.3, ROM_OTHER, calls.c_str(), &records, &count), 0);
    // Calls are compared with the column-name carver directly, not through the analysis.
    const auto callRows = carveDeletedCalls(calls).rows;
    for (int i = 0; i < count; ++i) {
        CarvedCallRow old;
        old.number = text(records[i].number), old.name = text(records[i].name), old.type = records[i].type;
        for (const KeyRow &row : callsKey.deleted) {
            if (!old.number || !isRow(old, row)) continue;
            ++compared;
            bool kept = false;
            for (const auto &now : callRows)
                kept = kept || (now.number == old.number && now.name == old.name && now.type == old.type &&
                                now.rowid == row.rowid);
            EXPECT_TRUE(kept) << "lost: " << describe(old);
        }
    }
    freeCallHistoryAnalysisData(records, count);
    // Prints how many comparisons were made, since a count of zero does not fail the test.
    std::printf("%zu rows of the fixed-column carvers compared\n", compared);
}

// The freeblocks case keeps its name; the other deletion kinds are named by their enum value.
INSTANTIATE_TEST_SUITE_P(Deletions, FixedColumnRows,
                         ::testing::Values(Deletion::Freeblocks, Deletion::FreedPages, Deletion::Overflow),
                         [](const auto &info) { return std::string(androiddb::deletionName(info.param)) == "freeblocks"
                                                           ? std::string("freeblocks")
                                                           : std::to_string(static_cast<int>(info.param)); });

}  // namespace
}  // namespace dbsift::test

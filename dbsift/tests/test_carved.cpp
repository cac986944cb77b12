// Deleted text messages and calls read by column name: what each record
// must hold to be kept, and per layout family, against the androiddb kit's
// answer key, that every record returned is a deleted row with every field
// right, that the intact deleted rows are found, and that on the 4.x
// layouts nothing the fixed-column carvers recover is lost.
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

TableDefinition tableOf(const std::string &name, std::initializer_list<const char *> columns) {
    TableDefinition table;
    table.name = name;
    for (const char *column : columns) table.columns.push_back({column});
    return table;
}

CarvedRecord recordOf(std::vector<CarvedValue> values) {
    CarvedRecord record;
    record.rowid = 12;
    record.values = std::move(values);
    return record;
}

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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageRowOf(sms, recordOf(c.values)).has_value(), c.kept);
    }

    // the fields by name; a repaired body is kept as it is
    auto row = messageRowOf(sms, recordOf({null(), text("caf\xEF\xBF\xBD"), integer(3), integer(2), integer(kDate),
                                           text("5550100")}));
    ASSERT_TRUE(row);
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callRowOf(logs, recordOf(c.values)).has_value(), c.kept);
    }
    auto row = callRowOf(logs, recordOf(cases[0].values));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->number, "555");
    EXPECT_EQ(row->dateMs, kDate);
    EXPECT_EQ(row->durationSeconds, 65);
    EXPECT_EQ(row->type, 3);
    EXPECT_EQ(row->name, "Carl");
}

TEST(CarvedRows, FileWithoutTheTablesOrNotADatabaseIsNotLookedAt) {
    TempDir dir;
    const std::string other = dir.path("other.db");
    execSql(other, "CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    EXPECT_FALSE(carveDeletedMessages(other).found);
    EXPECT_FALSE(carveDeletedCalls(other).found);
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
};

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
        if (c.everyIntactRowFound)
            EXPECT_TRUE(matched[i] || !key.deleted[i].intact) << c.name << ": deleted row " << key.deleted[i].rowid
                                                              << " not found";
    }
    EXPECT_GT(found, intact / 4) << c.name;
}

androiddb::AnswerKey writeFamily(const std::string &path, const FamilyCase &c) {
    androiddb::Scenario scenario;
    scenario.layout = &c.layout();
    scenario.makeRow = androiddb::rows::forLayout(*scenario.layout);
    scenario.deletion = c.deletion;
    scenario.rows = 120;
    return androiddb::writeScenario(path, scenario);
}

class MessageFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(MessageFamilies, EveryDeletedMessageWithEveryFieldAndNoLiveOne) {
    TempDir dir;
    const std::string path = dir.path("mmssms.db");
    const auto key = writeFamily(path, GetParam());
    expectEveryDeletedRowWithEveryField(GetParam(), carveDeletedMessages(path), key);
}

INSTANTIATE_TEST_SUITE_P(
    Families, MessageFamilies,
    ::testing::Values(FamilyCase{"sms44_freeblocks", androiddb::sms::sms40, Deletion::Freeblocks, false},
                      FamilyCase{"sms44_overflow", androiddb::sms::sms40, Deletion::Overflow, false},
                      FamilyCase{"sms50_freeblocks", androiddb::sms::sms50, Deletion::Freeblocks, true},
                      FamilyCase{"sms50_wal", androiddb::sms::sms50, Deletion::WalOnly, true},
                      FamilyCase{"samsung48_freeblocks", androiddb::sms::samsungSms48, Deletion::Freeblocks, false},
                      FamilyCase{"samsung48_wal", androiddb::sms::samsungSms48, Deletion::WalOnly, true}),
    [](const auto &info) { return std::string(info.param.name); });

class CallFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(CallFamilies, EveryDeletedCallWithEveryFieldAndNoLiveOne) {
    TempDir dir;
    const std::string path = dir.path("calls.db");
    const auto key = writeFamily(path, GetParam());
    expectEveryDeletedRowWithEveryField(GetParam(), carveDeletedCalls(path), key);
}

INSTANTIATE_TEST_SUITE_P(
    Families, CallFamilies,
    ::testing::Values(FamilyCase{"calls4x_freeblocks", androiddb::calls::calls40, Deletion::Freeblocks, false},
                      FamilyCase{"calls4x_freed_pages", androiddb::calls::calls40, Deletion::FreedPages, false},
                      FamilyCase{"calllog14_freeblocks", androiddb::calls::calllog14, Deletion::Freeblocks, true},
                      FamilyCase{"samsung_logs_freeblocks", androiddb::calls::samsungLogs51, Deletion::Freeblocks,
                                 false},
                      // The table's first page splits in the "-wal": older copies of
                      // live rows lie under the new interior page's cells.
                      FamilyCase{"calls4x_wal", androiddb::calls::calls40, Deletion::WalOnly, true},
                      FamilyCase{"calllog14_wal", androiddb::calls::calllog14, Deletion::WalOnly, true}),
    [](const auto &info) { return std::string(info.param.name); });

// On the 4.x layouts the fixed-column carvers read, every deleted row they
// recover whole is recovered by column name too.
class FixedColumnRows : public ::testing::TestWithParam<Deletion> {};

TEST_P(FixedColumnRows, NoDeletedRowTheFixedColumnCarversFindIsLost) {
    TempDir dir;
    const std::string sms = dir.path("mmssms.db"), calls = dir.path("contacts2.db");
    const auto smsKey = writeFamily(sms, {"sms", androiddb::sms::sms40, GetParam(), false});
    const auto callsKey = writeFamily(calls, {"calls", androiddb::calls::calls40, GetParam(), false});
    auto text = [](const char *t) { return t ? std::optional<std::string>(t) : std::nullopt; };

    // messages: the analysis of a 4.4 phone delivers them
    SmsInfo *messages = nullptr;
    int count = 0;
    ASSERT_EQ(searchSmsDeleteData(4.4, ROM_OTHER, sms.c_str(), &messages, &count), 0);
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisMessages, ROM_OTHER, 4.4), {sms});
    std::set<std::pair<std::string, std::string>> delivered;  // number, text
    for (const auto &chunk : distinctChunks<MessageChunk>(callback->received(), true))
        for (size_t i = 0; i < chunk->contextsCount(); ++i)
            delivered.emplace(chunk->numbers.empty() ? "" : chunk->numbers[0], chunk->msgContext(i).value_or(""));
    size_t compared = 0;
    for (int i = 0; i < count; ++i) {
        CarvedMessageRow old;
        old.address = text(messages[i].address), old.body = text(messages[i].body), old.type = messages[i].type;
        for (const KeyRow &row : smsKey.deleted) {
            if (!old.address || !old.body || !isRow(old, row)) continue;
            ++compared;
            EXPECT_EQ(delivered.count({*old.address, *old.body}), 1u) << "lost: " << describe(old);
        }
    }
    freeSmsAnalysisData(messages, count);

    // calls: read by column name alone
    CallHistoryInfo *records = nullptr;
    ASSERT_EQ(searchCallHistoryDeleteData(4.3, ROM_OTHER, calls.c_str(), &records, &count), 0);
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
    std::printf("%zu rows of the fixed-column carvers compared\n", compared);
}

INSTANTIATE_TEST_SUITE_P(Deletions, FixedColumnRows,
                         ::testing::Values(Deletion::Freeblocks, Deletion::FreedPages, Deletion::Overflow),
                         [](const auto &info) { return std::string(androiddb::deletionName(info.param)) == "freeblocks"
                                                           ? std::string("freeblocks")
                                                           : std::to_string(static_cast<int>(info.param)); });

}  // namespace
}  // namespace dbsift::test

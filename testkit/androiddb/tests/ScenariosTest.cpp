// Deletion scenarios leave the deleted rows' bytes where a phone leaves
// them, and their answer key says exactly what was deleted; the scorer
// tells whole recoveries from live copies, wrong fields and noise.
#include "androiddb/Database.h"
#include "androiddb/Files.h"
#include "androiddb/Layouts.h"
#include "androiddb/Scenarios.h"
#include "androiddb/Scoring.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace androiddb {
namespace {

bool contains(const std::string &haystack, const std::string &needle) {
    return haystack.find(needle) != std::string::npos;
}

std::set<std::int64_t> rowidsOf(const std::vector<KeyRow> &rows) {
    std::set<std::int64_t> ids;
    for (const KeyRow &row : rows) ids.insert(row.rowid);
    return ids;
}

TEST(Scenarios, DeletedRowsLeaveTheirBytesWhereThePhoneWould) {
    TempFolder folder;
    for (Deletion deletion : allDeletions()) {
        SCOPED_TRACE(deletionName(deletion));
        const std::string path = folder.file(std::string("sms-") + std::to_string(static_cast<int>(deletion)) + ".db");
        Scenario scenario;
        scenario.layout = &sms::sms50();
        scenario.makeRow = rows::forLayout(sms::sms50());
        scenario.deletion = deletion;
        const AnswerKey key = writeScenario(path, scenario);
        ASSERT_EQ(static_cast<size_t>(scenario.rows), key.live.size() + key.deleted.size());
        ASSERT_GE(key.deleted.size(), static_cast<size_t>(scenario.rows / 5));
        EXPECT_EQ("sms", key.table);

        const std::string file = readFile(path);
        const std::string wal = std::filesystem::exists(path + "-wal") ? readFile(path + "-wal") : "";
        EXPECT_EQ(deletion == Deletion::WalOnly, !wal.empty());
        bool anyLong = false;
        size_t intact = 0;
        for (const KeyRow &row : key.deleted) {
            intact += row.intact;
            if (!row.intact) continue;
            const std::string body = row.value("body")->bytes;
            // the tail: a long body's last bytes lie on an overflow page
            const std::string tail = body.substr(body.size() > 60 ? body.size() - 60 : 0);
            anyLong = anyLong || body.size() > 4096;
            if (deletion == Deletion::WalOnly) {
                EXPECT_TRUE(contains(wal, tail)) << row.rowid;
                EXPECT_FALSE(contains(file, tail)) << row.rowid;
            } else {
                EXPECT_TRUE(contains(file, tail)) << row.rowid;
            }
        }
        EXPECT_EQ(deletion == Deletion::Overflow, anyLong);
        std::printf("%s: %zu of %zu deleted rows intact\n", deletionName(deletion), intact, key.deleted.size());
        // SQLite rewrites the pages it rebalances after a delete; emptied
        // pages are merged with their neighbours before going free.
        const size_t needed = deletion == Deletion::FreedPages ? key.deleted.size() / 2 : key.deleted.size() * 8 / 10;
        EXPECT_GE(intact, needed);

        Database db(path);
        std::set<std::int64_t> present;
        for (const Record &record : db.select("SELECT _id FROM sms")) present.insert(record[0].second.integer);
        EXPECT_EQ(rowidsOf(key.live), present);
        if (deletion == Deletion::FreedPages) EXPECT_GE(db.scalar("PRAGMA freelist_count"), 2);
        // what SQLite returns is the key: defaults included
        EXPECT_EQ(-1, key.deleted.front().value("sub_id")->integer);
        db.close(true);
    }
}

// A call row's texts are shared with rows still in the table (a handful of
// numbers, names and places), so they say nothing about whether the row
// survived; its date is its own. When SQLite rebalances pages it writes
// other cells over deleted ones: those rows are intact exactly when their
// stored values, the date among them, are still in the file.
TEST(Scenarios, RowsWrittenOverAreNotIntactThoughTheirTextsRemain) {
    TempFolder folder;
    for (Deletion deletion : {Deletion::Freeblocks, Deletion::FreedPages}) {
        SCOPED_TRACE(deletionName(deletion));
        const std::string path = folder.file(std::string("calls-") + std::to_string(static_cast<int>(deletion)) + ".db");
        Scenario scenario;
        scenario.layout = &calls::calls40();
        scenario.makeRow = rows::calls();
        scenario.deletion = deletion;
        const AnswerKey key = writeScenario(path, scenario);
        const std::string file = readFile(path);
        size_t intact = 0;
        for (const KeyRow &row : key.deleted) {
            const std::int64_t date = row.value("date")->integer;
            std::string stored;  // six bytes, big-endian, as SQLite keeps a date in milliseconds
            for (int i = 5; i >= 0; --i) stored += static_cast<char>((date >> (8 * i)) & 0xFF);
            EXPECT_EQ(contains(file, stored), row.intact) << row.rowid;
            EXPECT_TRUE(contains(file, row.value("number")->bytes)) << row.rowid;
            intact += row.intact;
        }
        EXPECT_LT(intact, key.deleted.size());
        EXPECT_GT(intact, 0u);
    }
}

// A record longer than its page is found piece by piece: every overflow
// page's part must remain, not only each text's ends.
TEST(Scenarios, LongRecordIsIntactOnlyWhileEveryPieceRemains) {
    TempFolder folder;
    const std::string path = folder.file("long.db");
    std::string text;
    for (int i = 0; text.size() < 3000; ++i) text += "word" + std::to_string(i) + " ";
    const std::vector<Value> values{Value(nullptr), Value(1234567LL), Value(text), Value(2.5)};
    {
        Settings settings;
        settings.pageSize = 512;
        Database db(path, settings);
        db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, body TEXT, r REAL)");
        db.insert("t", "id, n, body, r", {Value(7LL), values[1], values[2], values[3]});
    }
    std::string file = readFile(path);
    EXPECT_TRUE(storedValuesRemain(values, 0, 512, file));
    // The record's values do not lie in the file in one piece.
    EXPECT_FALSE(contains(file, text));
    // One byte of the middle of the text changed (its ends kept) on an
    // overflow page.
    const size_t middle = file.find("word300 ");
    ASSERT_NE(middle, std::string::npos);
    file[middle] = 'W';
    EXPECT_FALSE(storedValuesRemain(values, 0, 512, file));
    // A row of NULLs stores no value bytes: nothing of it remains to find.
    EXPECT_FALSE(storedValuesRemain({Value(nullptr), Value(nullptr), Value(nullptr), Value(nullptr)}, 0, 512, file));
}

// Rows written before an upgrade appended columns keep the shorter record;
// the key holds what SQLite returns for them (the appended columns'
// defaults).
TEST(Scenarios, UpgradeAppendsColumnsBetweenTheHalves) {
    TempFolder folder;
    const std::string path = folder.file("contacts2.db");
    Scenario scenario;
    scenario.layout = &contacts::data60Upgraded();
    scenario.makeRow = rows::contactsData();
    scenario.upgradeAfter = contacts::data40().columns().size() - 1;
    const AnswerKey key = writeScenario(path, scenario);
    const KeyRow &first = key.live.front();
    const KeyRow &last = key.live.back();
    EXPECT_EQ(Value::Kind::Null, first.value("hash_id")->kind);
    EXPECT_EQ(0, first.value("carrier_presence")->integer);
    EXPECT_EQ(Value::Kind::Text, last.value("hash_id")->kind);
    Database db(path);
    EXPECT_EQ(static_cast<std::int64_t>(contacts::data60Upgraded().columns().size()),
              db.scalar("SELECT COUNT(*) FROM pragma_table_info('data')"));
}

// A full-text table is written through its virtual table; the key is its
// content table, where the deleted text stays.
TEST(Scenarios, FullTextContentKeepsDeletedText) {
    TempFolder folder;
    const std::string path = folder.file("msgstore.db");
    Scenario scenario;
    scenario.layout = &whatsapp::messageFtsContent();
    scenario.makeRow = rows::forLayout(whatsapp::messageFtsContent());
    scenario.createSql = whatsapp::messageFtsSql();
    scenario.insertTable = "message_ftsv2";
    const AnswerKey key = writeScenario(path, scenario);
    ASSERT_FALSE(key.deleted.empty());
    EXPECT_EQ("message_ftsv2_content", key.table);
    const std::string file = readFile(path);
    for (const KeyRow &row : key.deleted) EXPECT_TRUE(contains(file, row.value("c0content")->bytes)) << row.rowid;
    EXPECT_EQ(static_cast<std::int64_t>(key.live.size()),
              Database(path).scalar("SELECT COUNT(*) FROM message_ftsv2"));
}

TEST(Scoring, EachRecordCountsOnceAndForWhatItIs) {
    AnswerKey key;
    key.table = "sms";
    key.deleted = {KeyRow{1, {{"body", Value("gone one")}, {"type", Value(1)}}},
                   KeyRow{2, {{"body", Value("gone two")}, {"type", Value(2)}}},
                   KeyRow{3, {{"body", Value("gone three")}, {"type", Value(1)}}}};
    key.deleted[1].intact = false;  // its bytes were written over, yet it was found
    key.live = {KeyRow{4, {{"body", Value("still here")}, {"type", Value(1)}}}};
    const std::vector<Recovered> records = {
        {"sms", {{"body", Value("gone one")}, {"type", Value(1)}}},  // whole
        {"", {{"body", Value("gone two")}}},                          // whole: only what it claims is compared
        {"sms", {{"body", Value("gone one")}, {"type", Value(1)}}},  // the same row again
        {"sms", {{"body", Value("gone three")}, {"type", Value(2)}}},  // a wrong type
        {"sms", {{"body", Value("still here")}}},                      // a live row
        {"sms", {{"body", Value("garbage")}}},                         // noise
        {"sms", {}},                                                    // nothing read: noise
        {"threads", {{"body", Value("gone three")}}},                  // another table: not counted
        {"sms", {{"type", Value("1")}}},                               // a text is not the integer 1
    };
    const Score result = score(key, records);
    EXPECT_EQ(3u, result.deleted);
    EXPECT_EQ(8u, result.recovered);
    EXPECT_EQ(2u, result.correct);
    EXPECT_EQ(1u, result.duplicates);
    EXPECT_EQ(1u, result.wrongFields);
    EXPECT_EQ(1u, result.liveCopies);
    EXPECT_EQ(3u, result.noise);
    EXPECT_DOUBLE_EQ(2.0 / 3.0, result.recall());
    EXPECT_EQ(2u, result.intact);
    EXPECT_DOUBLE_EQ(1.0 / 2.0, result.recallIntact());
    EXPECT_DOUBLE_EQ(2.0 / 8.0, result.precision());
    EXPECT_DOUBLE_EQ(1.0, score(key, {}).precision());
    EXPECT_DOUBLE_EQ(0.0, score(key, {}).recall());
}

}  // namespace
}  // namespace androiddb

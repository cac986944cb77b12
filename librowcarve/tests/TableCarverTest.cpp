// The schema-aware carve on files SQLite wrote: every deleted row found in
// each place it can remain, every field equal to what was inserted, no live
// row reported; and damaged files carved without a crash.
#include "rowcarve/tablecarve.h"

#include "androiddb/Database.h"
#include "androiddb/Files.h"
#include "androiddb/Layouts.h"
#include "androiddb/Scenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using androiddb::Database;
using androiddb::Value;
using rowcarve::CarvedRecord;
using rowcarve::CarvedValue;
using rowcarve::CarveSource;

bool sameValue(const Value &expected, const CarvedValue &carved) {
    switch (expected.kind) {
    case Value::Kind::Null: return carved.kind == CarvedValue::Kind::Null;
    case Value::Kind::Integer: return carved.kind == CarvedValue::Kind::Integer && carved.integer == expected.integer;
    case Value::Kind::Real: return carved.kind == CarvedValue::Kind::Real && carved.real == expected.real;
    case Value::Kind::Text: return carved.kind == CarvedValue::Kind::Text && carved.bytes == expected.bytes;
    case Value::Kind::Blob: return carved.kind == CarvedValue::Kind::Blob && carved.bytes == expected.bytes;
    }
    return false;
}

// A row as inserted: its rowid and the values of the columns after the
// rowid alias (column 0).
struct Inserted {
    int64_t rowid;
    std::vector<Value> values;
};

// Whether a record holds the row: every value after the alias equal, and
// the alias (when known) equal to the rowid.
bool holds(const CarvedRecord &record, const Inserted &row) {
    if (record.values.size() != row.values.size() + 1) return false;
    const CarvedValue &id = record.values[0];
    if (id.kind != CarvedValue::Kind::Missing && !(id.kind == CarvedValue::Kind::Integer && id.integer == row.rowid))
        return false;
    if (record.rowid && *record.rowid != row.rowid) return false;
    for (size_t k = 0; k < row.values.size(); ++k)
        if (!sameValue(row.values[k], record.values[k + 1])) return false;
    return true;
}

std::vector<CarvedRecord> carve(const std::string &path, const std::string &table = "t") {
    std::vector<CarvedRecord> records;
    std::string error;
    EXPECT_TRUE(rowcarve::carveDeletedRecordsOfFile(path.c_str(), table, records, error)) << error;
    return records;
}

// Every deleted row is found exactly once, from the expected sources, and
// nothing else is reported.
void expectExactly(const std::vector<CarvedRecord> &records, const std::vector<Inserted> &deleted,
                   std::initializer_list<CarveSource> sources) {
    for (const Inserted &row : deleted) {
        int found = 0;
        for (const CarvedRecord &r : records) found += holds(r, row) ? 1 : 0;
        EXPECT_EQ(found, 1) << "row " << row.rowid;
    }
    EXPECT_EQ(records.size(), deleted.size());
    for (const CarvedRecord &r : records) {
        bool expectedSource = false;
        for (CarveSource s : sources) expectedSource |= r.source == s;
        EXPECT_TRUE(expectedSource) << rowcarve::carveSourceName(r.source);
        EXPECT_EQ(r.table, "t");
    }
}

// Rows of every storage class, NULLs, negative and large numbers.
std::vector<Inserted> mixedRows(int count, int firstRowid, size_t textLength = 12) {
    std::vector<Inserted> rows;
    for (int i = 0; i < count; ++i) {
        const int64_t n = firstRowid + i;
        std::string text = "row " + std::to_string(n) + " ";
        while (text.size() < textLength) text += static_cast<char>('a' + (text.size() + n) % 26);
        rows.push_back({n,
                        {Value(text), Value(static_cast<long long>(n * 7919 - 40000) * (i % 3 == 0 ? 100003 : 1)),
                         i % 4 == 1 ? Value(nullptr) : Value(n + 0.25), Value::blob(std::string("\x00\xff", 2) + text.substr(0, 3)),
                         i % 5 == 2 ? Value(nullptr) : Value("Müller ✓")}});
    }
    return rows;
}

const char kCreate[] = "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL, n INTEGER, r REAL, b BLOB, s TEXT)";
const char kColumns[] = "id, name, n, r, b, s";

void insertRows(Database &db, const std::vector<Inserted> &rows) {
    for (const Inserted &row : rows) {
        std::vector<Value> values{Value(static_cast<long long>(row.rowid))};
        values.insert(values.end(), row.values.begin(), row.values.end());
        db.insert("t", kColumns, values);
    }
}

std::vector<Inserted> everyThird(const std::vector<Inserted> &rows) {
    std::vector<Inserted> picked;
    for (size_t i = 0; i < rows.size(); i += 3) picked.push_back(rows[i]);
    return picked;
}

std::string idList(const std::vector<Inserted> &rows) {
    std::string ids;
    for (const Inserted &row : rows) ids += (ids.empty() ? "" : ",") + std::to_string(row.rowid);
    return ids;
}

TEST(TableCarver, RowsFreedInsideLivePagesComeBackWhole) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("freed.db");
    const std::vector<Inserted> rows = mixedRows(60, 1);
    const std::vector<Inserted> deleted = everyThird(rows);
    {
        Database db(path);
        db.exec(kCreate);
        insertRows(db, rows);
        db.exec("DELETE FROM t WHERE id IN (" + idList(deleted) + ")");
    }
    const std::vector<CarvedRecord> records = carve(path);
    expectExactly(records, deleted, {CarveSource::Freeblock, CarveSource::Unallocated});
}

TEST(TableCarver, NeighboursDeletedTogetherAndSmallRowids) {
    // Adjacent freed cells merge into one freeblock; rowids below 128 make
    // the overwritten bytes reach into the record header.
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("merged.db");
    const std::vector<Inserted> rows = mixedRows(40, 1, 5);
    std::vector<Inserted> deleted(rows.begin() + 10, rows.begin() + 16);
    deleted.push_back(rows[30]);
    {
        Database db(path);
        db.exec(kCreate);
        insertRows(db, rows);
        db.exec("DELETE FROM t WHERE id IN (" + idList(deleted) + ")");
    }
    expectExactly(carve(path), deleted, {CarveSource::Freeblock, CarveSource::Unallocated});
}

TEST(TableCarver, RowsOfAWideTableComeBackWhole) {
    // More columns than most tables: some makers' SMS tables have 48, their
    // call logs 73.
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("wide.db");
    constexpr int kWidth = 50;
    std::string create = "CREATE TABLE t (id INTEGER PRIMARY KEY";
    std::string columns = "id";
    for (int k = 1; k < kWidth; ++k) {
        create += ", c" + std::to_string(k) + (k % 3 == 0 ? " TEXT" : " INTEGER");
        columns += ", c" + std::to_string(k);
    }
    create += ")";
    std::vector<Inserted> rows;
    for (int n = 1; n <= 60; ++n) {
        Inserted row{n, {}};
        for (int k = 1; k < kWidth; ++k)
            row.values.push_back(k % 3 == 0 ? Value("v" + std::to_string(n * 100 + k))
                                            : Value(static_cast<long long>(n) * 100000 + k));
        rows.push_back(row);
    }
    const std::vector<Inserted> deleted = everyThird(rows);
    {
        Database db(path);
        db.exec(create);
        for (const Inserted &row : rows) {
            std::vector<Value> values{Value(static_cast<long long>(row.rowid))};
            values.insert(values.end(), row.values.begin(), row.values.end());
            db.insert("t", columns, values);
        }
        db.exec("DELETE FROM t WHERE id IN (" + idList(deleted) + ")");
    }
    expectExactly(carve(path), deleted, {CarveSource::Freeblock, CarveSource::Unallocated});
}

TEST(TableCarver, WholeFreedPagesAndLongBodiesOnOverflowPages) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("freelist.db");
    std::vector<Inserted> rows = mixedRows(200, 1000);
    for (size_t i = 0; i < rows.size(); i += 25) rows[i].values[0] = Value(std::string(3000 + i, 'L') + "end");
    for (Inserted &row : rows) row.values[2] = Value(row.rowid + 0.25);  // never NULL: it marks the row
    std::vector<Inserted> deleted(rows.begin() + 50, rows.begin() + 150);
    {
        androiddb::Settings settings;
        settings.pageSize = 1024;
        Database db(path, settings);
        db.exec(kCreate);
        insertRows(db, rows);
        db.exec("DELETE FROM t WHERE id BETWEEN 1050 AND 1149");
    }
    // Rebalancing after the delete rewrites some pages, and a cell's first
    // bytes may be lost under a page's cell pointers: here every record
    // must be a deleted row, each once, and most come from whole freed pages.
    const std::vector<CarvedRecord> records = carve(path);
    for (const CarvedRecord &r : records) {
        int rows = 0;
        for (const Inserted &row : deleted) rows += holds(r, row) ? 1 : 0;
        EXPECT_EQ(rows, 1) << r.offset;
    }
    for (const Inserted &row : deleted) {
        int found = 0;
        for (const CarvedRecord &r : records) found += holds(r, row) ? 1 : 0;
        EXPECT_LE(found, 1) << row.rowid;
    }
    bool longBody = false;
    for (const CarvedRecord &r : records) longBody |= r.values[1].bytes.size() > 3000;
    EXPECT_TRUE(longBody);
    int fromFreelist = 0;
    for (const CarvedRecord &r : records) fromFreelist += r.source == CarveSource::Freelist ? 1 : 0;
    EXPECT_GT(fromFreelist, 50);
}

// Call-log-like rows: small, many to a page, each marked by its own date.
// How they are deleted decides where their bytes go: spread out they
// become freeblocks; neighbours deleted together merge into one freeblock
// in which only the first cell's first bytes are overwritten; a long run
// empties pages, and SQLite rebuilds the pages around it (the old cells,
// with the freeblock headers they had, stay below the new cell content)
// or frees them whole. Every deleted row whose stored values are still in
// the file comes back with every field, once, and nothing else does; no
// page goes to SQLite's own sqlite_sequence.
TEST(TableCarver, SmallRowsAfterEveryWayOfDeleting) {
    struct Case {
        const char *name;
        bool (*deleted)(int position);
    };
    const Case cases[] = {
        {"spread out", [](int position) { return position % 5 == 2; }},
        {"neighbours together", [](int position) { return position % 40 >= 10 && position % 40 < 14; }},
        {"a long run", [](int position) { return position >= 90 && position < 210; }},
    };
    const char *const kNames[] = {"Ann Lee", "Bob Stone", "Li Wei"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        androiddb::TempFolder folder("table-carver");
        const std::string path = folder.file("calls.db");
        std::vector<Inserted> rows, deleted;
        for (int i = 0; i < 300; ++i) {
            rows.push_back({i + 1,
                            {Value("+1555" + std::to_string(1000000 + i % 11)), Value(1600000000000LL + i * 61000LL),
                             Value(static_cast<long long>((i * 37) % 900)), Value(static_cast<long long>(1 + i % 3)),
                             i % 3 ? Value(kNames[i % 3]) : Value(nullptr), Value("US")}});
            if (c.deleted(i)) deleted.push_back(rows.back());
        }
        {
            Database db(path);
            db.exec("CREATE TABLE calls (_id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT, date INTEGER, "
                    "duration INTEGER, type INTEGER, name TEXT, countryiso TEXT)");
            db.begin();
            for (const Inserted &row : rows) {
                std::vector<Value> values{Value(static_cast<long long>(row.rowid))};
                values.insert(values.end(), row.values.begin(), row.values.end());
                db.insert("calls", "_id, number, date, duration, type, name, countryiso", values);
            }
            db.commit();
            db.exec("DELETE FROM calls WHERE _id IN (" + idList(deleted) + ")");
        }
        const std::string file = androiddb::readFile(path);
        const std::vector<CarvedRecord> records = carve(path, "");
        size_t intact = 0;
        for (const Inserted &row : deleted) {
            std::string date;  // as SQLite stores it: six bytes, big-endian
            for (int i = 5; i >= 0; --i) date += static_cast<char>((row.values[1].integer >> (8 * i)) & 0xFF);
            if (file.find(date) == std::string::npos) continue;  // written over when pages were rebuilt
            ++intact;
            int found = 0;
            for (const CarvedRecord &r : records) found += holds(r, row) ? 1 : 0;
            EXPECT_EQ(found, 1) << "row " << row.rowid;
        }
        EXPECT_GT(intact, deleted.size() / 3);
        for (const CarvedRecord &r : records) {
            EXPECT_EQ(r.table, "calls");
            int rows = 0;
            for (const Inserted &row : deleted) rows += holds(r, row) ? 1 : 0;
            EXPECT_EQ(rows, 1) << rowcarve::carveSourceName(r.source) << " at " << r.offset;
        }
    }
}

// A table of two loosely typed columns holding long texts of letters: a
// letter reads as the serial type of a text, so any stretch of text reads
// as a run of its records. Text left in a rebuilt page's free space must
// not come back as records; only the deleted rows do.
TEST(TableCarver, TextsInFreeSpaceAreNotRecordsOfALooselyTypedTable) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("loose.db");
    std::vector<Inserted> rows, deleted;
    for (int i = 0; i < 120; ++i) {
        std::string text = "note " + std::to_string(i) + " ";
        for (size_t k = 0; text.size() < 300 + static_cast<size_t>(i * 37 % 900); ++k)
            text += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789 "[(k * 7 + static_cast<size_t>(i) * 13) % 47];
        rows.push_back({i + 1, {Value(text)}});
        if (i >= 30 && i < 80) deleted.push_back(rows.back());
    }
    {
        Database db(path);
        db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v)");
        db.begin();
        for (const Inserted &row : rows) db.insert("t", "id, v", {Value(static_cast<long long>(row.rowid)), row.values[0]});
        db.commit();
        db.exec("DELETE FROM t WHERE id IN (" + idList(deleted) + ")");
    }
    const std::vector<CarvedRecord> records = carve(path);
    EXPECT_FALSE(records.empty());
    for (const CarvedRecord &r : records) {
        int rows = 0;
        for (const Inserted &row : deleted) rows += holds(r, row) ? 1 : 0;
        EXPECT_EQ(rows, 1) << rowcarve::carveSourceName(r.source) << " at " << r.offset;
    }
}

// Small rows of numbers, texts and NULLs, a fifth of them deleted at
// random: read a few bytes off, a cell's letters or zeros make
// floating-point values no one stores (1e-152, 2e-308). No record holds
// one, and the deleted rows are still found.
TEST(TableCarver, NoRecordOfImplausibleRealsInFreedCells) {
    size_t deletedRows = 0, foundRows = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        androiddb::TempFolder folder("table-carver");
        const std::string path = folder.file("reals.db");
        std::mt19937 random(seed);
        auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        auto real = [&]() { return between(0, 99) < 15 ? Value(nullptr) : Value(between(-100000, 100000) / 64.0 + 0.5); };
        std::vector<Inserted> rows, deleted;
        const int count = between(50, 400);
        for (int i = 0; i < count; ++i) {
            Value number(nullptr);
            if (between(0, 99) >= 15) {
                std::string text;
                for (int k = between(0, 60); k > 0; --k) text += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789 "[between(0, 46)];
                number = between(0, 1) ? Value(static_cast<long long>(between(0, 1 << 30))) : Value(text + "x");
            }
            rows.push_back({i + 1, {number, real(), real()}});
            if (between(0, 99) < 20) deleted.push_back(rows.back());
        }
        {
            androiddb::Settings settings;
            settings.pageSize = 512;
            Database db(path, settings);
            db.exec("CREATE TABLE t (c0 NUMERIC, c1 REAL, c2 REAL)");
            db.begin();
            for (const Inserted &row : rows)
                db.insert("t", "rowid, c0, c1, c2",
                          {Value(static_cast<long long>(row.rowid)), row.values[0], row.values[1], row.values[2]});
            db.commit();
            db.exec("DELETE FROM t WHERE rowid IN (" + idList(deleted) + ")");
        }
        const std::vector<CarvedRecord> records = carve(path);
        for (const CarvedRecord &r : records)
            for (size_t k = 1; k < r.values.size(); ++k)
                if (r.values[k].kind == CarvedValue::Kind::Real) {
                    const double magnitude = std::fabs(r.values[k].real);
                    EXPECT_TRUE(magnitude == 0 || (magnitude > 1e-100 && magnitude < 1e100))
                        << "seed " << seed << ": " << r.values[k].real << " in a record at " << r.offset;
                }
        deletedRows += deleted.size();
        for (const Inserted &row : deleted)
            foundRows += std::any_of(records.begin(), records.end(), [&](const CarvedRecord &r) {
                return r.values.size() == 3 && sameValue(row.values[1], r.values[1]) && sameValue(row.values[2], r.values[2]);
            });
    }
    // Rows this small and loosely typed are found about half the time
    // (their cells' first bytes, overwritten, are most of them).
    EXPECT_GE(foundRows * 5, deletedRows * 2);
}

// A freed cell loses the type of its first value to the freeblock header.
// In a column of no declared type its size tells a text apart from a
// number when no number has that size and the bytes read as text: the
// rows come back whole.
TEST(TableCarver, TextOfAnUntypedFirstColumnToldByItsSize) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("untyped.db");
    std::vector<Inserted> rows, deleted;
    for (int i = 0; i < 60; ++i) {
        rows.push_back({i + 1, {Value("name " + std::to_string(i * 7919) + " Müller"), Value(static_cast<long long>(i * 1000003)),
                                Value("street " + std::to_string(i))}});
        if (i % 4 == 2) deleted.push_back(rows.back());
    }
    {
        Database db(path);
        db.exec("CREATE TABLE t (a, n INTEGER, s TEXT)");
        db.begin();
        for (const Inserted &row : rows)
            db.insert("t", "rowid, a, n, s", {Value(static_cast<long long>(row.rowid)), row.values[0], row.values[1], row.values[2]});
        db.commit();
        db.exec("DELETE FROM t WHERE rowid IN (" + idList(deleted) + ")");
    }
    const std::vector<CarvedRecord> records = carve(path);
    EXPECT_EQ(records.size(), deleted.size());
    for (const Inserted &row : deleted) {
        int whole = 0;
        for (const CarvedRecord &r : records) {
            bool same = r.values.size() == 3;
            for (size_t k = 0; same && k < 3; ++k) same = sameValue(row.values[k], r.values[k]);
            whole += same ? 1 : 0;
        }
        EXPECT_EQ(whole, 1) << "row " << row.rowid;
    }
}

// Rows of a loosely typed table deleted one after another: SQLite writes a
// freeblock header over each freed cell, naming the end of the block it
// joins, and a newer row written into the block's end cuts the run of
// freed cells short. The cells whose headers agree on that end are freed
// cells, not text read as records: each comes back whole.
TEST(TableCarver, LooselyTypedRowsFreedIntoOneBlockThatANewerRowCutShort) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("cut.db");
    std::vector<Inserted> rows, deleted;
    for (int i = 1; i <= 24; ++i) {
        std::string text = "msg " + std::to_string(i) + ": ";
        for (size_t k = 0; text.size() < 60 + static_cast<size_t>(i * 11 % 40); ++k)
            text += "see the bring for me land to mum "[(k + static_cast<size_t>(i)) % 33];
        rows.push_back({i, {Value(text), Value("1555010" + std::to_string(i % 10) + "@s.whatsapp.net"), Value("0")}});
        if (i >= 5 && i <= 14) deleted.push_back(rows.back());
    }
    {
        Database db(path);
        db.exec("CREATE TABLE t (docid INTEGER PRIMARY KEY, c0content, c1fts_jid, c2fts_namespace)");
        db.begin();
        for (const Inserted &row : rows)
            db.insert("t", "docid, c0content, c1fts_jid, c2fts_namespace",
                      {Value(static_cast<long long>(row.rowid)), row.values[0], row.values[1], row.values[2]});
        db.commit();
        db.exec("DELETE FROM t WHERE docid BETWEEN 5 AND 14");
        // Smaller than row 5's cell, written where row 5 was.
        db.insert("t", "docid, c0content, c1fts_jid, c2fts_namespace",
                  {Value(100LL), Value("new"), Value("x"), Value("0")});
    }
    deleted.erase(deleted.begin());  // row 5: written over
    const std::vector<CarvedRecord> records = carve(path);
    for (const Inserted &row : deleted) {
        int found = 0;
        for (const CarvedRecord &r : records) found += holds(r, row) ? 1 : 0;
        EXPECT_EQ(found, 1) << "row " << row.rowid;
    }
    for (const CarvedRecord &r : records) {
        int held = 0;
        for (const Inserted &row : deleted) held += holds(r, row) ? 1 : 0;
        EXPECT_EQ(held, 1) << rowcarve::carveSourceName(r.source) << " at " << r.offset;
    }
}

// Row i's body for the freelist trunk tests: every tenth one long enough
// for overflow pages, the rest 100 bytes.
std::string trunkTestBody(int i) {
    std::string body = "body " + std::to_string(i) + ":";
    while (body.size() < (i % 10 == 9 ? 4600u : 100u))
        body += static_cast<char>('a' + (body.size() * 7 + static_cast<size_t>(i)) % 26);
    return body;
}

// A deleted row's overflow pages go to the freelist. The first page freed
// into an empty freelist becomes its trunk, its first bytes written over
// with the list of the pages freed after it: a body read through it would
// be wrong. What the chain no longer holds is unknown; a row whose pages
// became the trunk's leaves comes back whole.
TEST(TableCarver, BodiesThroughAFreelistTrunkAreUnknownNotWrong) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("trunk.db");
    std::vector<Inserted> rows;
    for (int i = 0; i < 40; ++i) rows.push_back({i + 1, {Value(static_cast<long long>(1000 + i)), Value(trunkTestBody(i))}});
    {
        Database db(path);
        db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, body TEXT)");
        db.begin();
        for (const Inserted &row : rows)
            db.insert("t", "id, n, body", {Value(static_cast<long long>(row.rowid)), row.values[0], row.values[1]});
        db.commit();
        db.exec("DELETE FROM t WHERE id = 30");  // its first overflow page becomes the trunk
        db.exec("DELETE FROM t WHERE id = 20");  // its pages become the trunk's leaves
    }
    const std::vector<CarvedRecord> records = carve(path);
    ASSERT_EQ(records.size(), 2u);
    bool cut = false, whole = false;
    for (const CarvedRecord &r : records) {
        ASSERT_EQ(r.values.size(), 3u);
        if (r.values[2].kind == CarvedValue::Kind::Missing) {
            cut = r.values[1].kind == CarvedValue::Kind::Integer && r.values[1].integer == 1029;
            continue;
        }
        whole = holds(r, rows[19]);
        EXPECT_TRUE(whole) << r.values[2].bytes.substr(0, 12);
    }
    EXPECT_TRUE(cut);
    EXPECT_TRUE(whole);
}

// A row whose only value went to a page reused since tells nothing: it is
// not reported as a record of unknown values.
TEST(TableCarver, NoRecordThatKeptNoValue) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("trunk.db");
    std::vector<Inserted> rows;
    for (int i = 0; i < 40; ++i) rows.push_back({i + 1, {Value(trunkTestBody(i))}});
    {
        Database db(path);
        db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT)");
        db.begin();
        for (const Inserted &row : rows) db.insert("t", "id, body", {Value(static_cast<long long>(row.rowid)), row.values[0]});
        db.commit();
        db.exec("DELETE FROM t WHERE id = 30");  // its first overflow page becomes the trunk
        db.exec("DELETE FROM t WHERE id = 20");
    }
    const std::vector<CarvedRecord> records = carve(path);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(holds(records[0], rows[19]));
}

// A freelist trunk page begins with the numbers of its leaf pages: small
// integers among zeros, which read as records of numbers and NULLs. The
// trunk is carved past that list only.
TEST(TableCarver, NothingFromAFreelistTrunksListOfLeaves) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("trunk-list.db");
    std::vector<Inserted> rows;
    for (int i = 0; i < 400; ++i)
        rows.push_back({i + 1,
                        {Value(i * 0.5 + 0.25), Value(static_cast<long long>(i * 7919)), Value::blob("b" + std::to_string(i)),
                         Value(nullptr), Value(i + 0.125)}});
    {
        androiddb::Settings settings;
        settings.pageSize = 512;
        Database db(path, settings);
        db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, c0 REAL, c1 INTEGER, c2 BLOB, c3 BLOB, c4 REAL)");
        db.begin();
        for (const Inserted &row : rows) {
            std::vector<Value> values{Value(static_cast<long long>(row.rowid))};
            values.insert(values.end(), row.values.begin(), row.values.end());
            db.insert("t", "id, c0, c1, c2, c3, c4", values);
        }
        db.commit();
        db.exec("DELETE FROM t WHERE id BETWEEN 20 AND 380");
        ASSERT_GT(db.scalar("PRAGMA freelist_count"), 20);
    }
    const std::string file = androiddb::readFile(path);
    const auto word = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(file[at]) << 24 | static_cast<unsigned char>(file[at + 1]) << 16 |
                                     static_cast<unsigned char>(file[at + 2]) << 8 | static_cast<unsigned char>(file[at + 3]));
    };
    const int64_t trunk = (int64_t{word(32)} - 1) * 512;
    const int64_t listEnd = trunk + 8 + 4 * int64_t{word(static_cast<size_t>(trunk) + 4)};
    for (const CarvedRecord &r : carve(path)) EXPECT_FALSE(r.offset >= trunk && r.offset < listEnd) << r.offset;
}

// Call rows written and deleted after the last checkpoint, in Android 6.0's
// calls table: old copies of their pages in the "-wal" hold them, and bytes
// that read as call records with texts full of control characters (parts
// of record headers and integers). Every deleted row comes back whole,
// nothing else does.
TEST(TableCarver, CallRowsOnlyInTheWalAndNothingElse) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("contacts2.db");
    androiddb::Scenario scenario;
    scenario.layout = &androiddb::calls::calls60();
    scenario.makeRow = androiddb::rows::calls();
    scenario.deletion = androiddb::Deletion::WalOnly;
    const androiddb::AnswerKey key = androiddb::writeScenario(path, scenario);
    // The key row's values in column order, the row id first (its column
    // holds it), as a record holds them.
    const auto holdsKeyRow = [](const CarvedRecord &r, const androiddb::KeyRow &row) {
        if (r.values.size() != row.values.size() || (r.rowid && *r.rowid != row.rowid)) return false;
        for (size_t k = 0; k < row.values.size(); ++k)
            if (!(k == 0 && r.values[k].kind == CarvedValue::Kind::Missing) && !sameValue(row.values[k].second, r.values[k]))
                return false;
        return true;
    };
    const std::vector<CarvedRecord> records = carve(path, "calls");
    for (const androiddb::KeyRow &row : key.deleted) {
        int found = 0;
        for (const CarvedRecord &r : records) found += holdsKeyRow(r, row) ? 1 : 0;
        EXPECT_EQ(found, 1) << "row " << row.rowid;
    }
    for (const CarvedRecord &r : records) {
        int rows = 0;
        for (const androiddb::KeyRow &row : key.deleted) rows += holdsKeyRow(r, row) ? 1 : 0;
        EXPECT_EQ(rows, 1) << rowcarve::carveSourceName(r.source) << " at " << r.offset;
    }
}

TEST(TableCarver, RowsOnlyInTheWal) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("wal.db");
    const std::vector<Inserted> before = mixedRows(10, 1), after = mixedRows(30, 100);
    const std::vector<Inserted> deleted = everyThird(after);
    {
        Database db(path);
        db.exec(kCreate);
        insertRows(db, before);
        db.startWalTail();
        insertRows(db, after);
        db.exec("DELETE FROM t WHERE id IN (" + idList(deleted) + ")");
        db.close(/*keepWal=*/true);
    }
    const std::vector<CarvedRecord> records = carve(path);
    expectExactly(records, deleted, {CarveSource::Wal});
}

// A long row deleted in the "-wal", its overflow pages taken by a newer
// row since: the frames written while it was live hold its pages as they
// were, and it comes back whole.
TEST(TableCarver, LongRowOfAnOlderFrameIsReadWithItsPagesOfThen) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("wal.db");
    const std::vector<Inserted> rows = mixedRows(2, 1, 9000);
    {
        Database db(path);
        db.exec(kCreate);
        db.startWalTail();
        insertRows(db, {rows[0]});
        db.exec("DELETE FROM t WHERE id = 1");
        insertRows(db, {rows[1]});  // on the pages row 1 freed
        db.close(/*keepWal=*/true);
    }
    const std::vector<CarvedRecord> records = carve(path);
    int whole = 0;
    for (const CarvedRecord &r : records) {
        EXPECT_FALSE(holds(r, rows[1])) << "the live row";
        whole += holds(r, rows[0]) ? 1 : 0;
    }
    EXPECT_EQ(whole, 1);
}

// Long rows deleted before the "-wal" began, their overflow pages taken by
// a row the "-wal" added: a leaf not written since is read through the
// pages as the file has them, and the row comes back whole; a page that
// was the freelist's trunk then holds no record's bytes.
TEST(TableCarver, LongRowIsReadWithThePagesItsLeafSaw) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("wal.db");
    const std::vector<Inserted> rows = mixedRows(10, 1, 700);
    {
        androiddb::Settings settings;
        settings.pageSize = 512;
        Database db(path, settings);
        db.exec(kCreate);
        insertRows(db, rows);
        db.exec("DELETE FROM t WHERE id = 8");  // its first overflow page: the freelist's trunk
        db.exec("DELETE FROM t WHERE id = 5");  // its overflow pages: the trunk's leaves
        db.startWalTail();
        insertRows(db, mixedRows(1, 1000, 700));  // on the pages row 5 freed
        db.close(/*keepWal=*/true);
    }
    const std::vector<CarvedRecord> records = carve(path);
    int whole = 0;
    for (const CarvedRecord &r : records) {
        whole += holds(r, rows[4]) ? 1 : 0;
        EXPECT_TRUE(holds(r, rows[4]) || holds(r, rows[7])) << rowcarve::carveSourceName(r.source) << " at " << r.offset;
    }
    EXPECT_EQ(whole, 1);
}

// When a table outgrows its root page, the root's cells move to a new leaf
// and the root becomes an interior page, its old cells left in its free
// space. Rows deleted since, whose cells in the leaf were written over by
// newer rows, come back from there; copies of live rows do not.
TEST(TableCarver, RowsFromTheOldCellsOfARootThatGrewIntoATree) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("root.db");
    const std::vector<Inserted> rows = mixedRows(150, 1);
    const std::vector<Inserted> gone(rows.begin() + 1, rows.begin() + 4);
    std::vector<Inserted> replaced = gone;  // the same sizes, other texts
    for (Inserted &row : replaced) row.values[0] = Value("R" + row.values[0].bytes.substr(1));
    {
        Database db(path);
        db.exec(kCreate);
        db.begin();
        insertRows(db, rows);
        db.commit();
        db.exec("DELETE FROM t WHERE id IN (2, 3, 4)");
        insertRows(db, replaced);  // into the space rows 2 to 4 freed
    }
    const std::vector<CarvedRecord> records = carve(path);
    expectExactly(records, gone, {CarveSource::Unallocated, CarveSource::Freeblock});
    for (const CarvedRecord &r : records)
        EXPECT_EQ(r.source, CarveSource::Unallocated) << "at " << r.offset;
}

// Older copies of live rows stay behind in the "-wal", the file and freed
// cells: none is a deleted row, even where the bytes around it were written
// over or the live row has gained columns since.
TEST(TableCarver, CopiesOfLiveRowsAreNotReported) {
    struct Case {
        const char *name;
        // Writes the database, returns the rows it deleted.
        std::vector<Inserted> (*write)(Database &db);
    };
    const Case cases[] = {
        {"first page splits in the wal",
         [](Database &db) {
             // The full first page becomes an interior page whose cells lie
             // over the last cells of its former rows.
             db.exec(kCreate);
             insertRows(db, mixedRows(70, 1));
             db.startWalTail();
             const std::vector<Inserted> after = mixedRows(40, 200), deleted = everyThird(after);
             insertRows(db, after);
             db.exec("DELETE FROM t WHERE id IN (" + idList(deleted) + ")");
             return deleted;
         }},
        {"every row rewritten after a column was added",
         [](Database &db) {
             db.exec(kCreate);
             insertRows(db, mixedRows(30, 1));
             db.startWalTail();
             db.exec("ALTER TABLE t ADD COLUMN added TEXT");
             db.exec("UPDATE t SET added = 'since ' || id");
             return std::vector<Inserted>{};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        androiddb::TempFolder folder("table-carver");
        const std::string path = folder.file("live.db");
        std::vector<Inserted> deleted;
        {
            Database db(path);
            deleted = c.write(db);
            db.close(/*keepWal=*/true);
        }
        expectExactly(carve(path), deleted, {CarveSource::Wal});
    }
}

TEST(TableCarver, RowsInARollbackJournal) {
    // A hot journal holds the pages as they were: here the page of rows
    // that were then deleted with their bytes zeroed in the file itself.
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("journal.db");
    const std::vector<Inserted> rows = mixedRows(8, 1);
    {
        Database db(path);
        db.exec(kCreate);
        insertRows(db, rows);
    }
    const std::string original = androiddb::readFile(path);
    androiddb::execSql(path, "PRAGMA secure_delete=ON; DELETE FROM t WHERE id <= 4");
    const uint32_t pageSize = 4096;
    const uint32_t page = 2;  // the table's only page
    std::string journal(512, '\0');
    const unsigned char header[28] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7, 0, 0, 0, 1, 0, 0, 0, 0,
                                      0,    0,    0,    2,    0,    0,    2,    0,    0, 0, 0x10, 0};
    std::memcpy(journal.data(), header, sizeof header);
    journal += std::string("\0\0\0", 3) + static_cast<char>(page);
    journal += original.substr((page - 1) * pageSize, pageSize);
    journal += std::string(4, '\0');
    androiddb::writeFile(path + "-journal", journal);
    expectExactly(carve(path), {rows.begin(), rows.begin() + 4}, {CarveSource::Journal});
}

TEST(TableCarver, RowsFromBeforeAddedColumnsAndBadText) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("altered.db");
    {
        Database db(path);
        db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b INTEGER, c TEXT)");
        for (int i = 1; i <= 12; ++i)
            db.exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 'old " + std::to_string(i) + "', " +
                    std::to_string(i * 1000) + ", CAST(x'41ff42' AS TEXT))");
        db.exec("ALTER TABLE t ADD COLUMN d TEXT");
        db.exec("ALTER TABLE t ADD COLUMN e INTEGER");
        db.exec("INSERT INTO t VALUES (20, 'new', 1, 'x', 'y', 2)");
        db.exec("DELETE FROM t WHERE id IN (3, 7)");
    }
    const std::vector<CarvedRecord> records = carve(path);
    ASSERT_EQ(records.size(), 2u);
    for (const CarvedRecord &r : records) {
        ASSERT_EQ(r.values.size(), 4u);  // written before d and e were added
        const int64_t id = r.values[2].integer / 1000;
        EXPECT_TRUE(id == 3 || id == 7);
        EXPECT_EQ(r.values[1].bytes, "old " + std::to_string(id));
        EXPECT_EQ(r.values[3].bytes, "A\xEF\xBF\xBD" "B");  // the bad byte replaced, the record kept
    }
}

TEST(TableCarver, EveryTableAndErrors) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("two.db");
    {
        Database db(path);
        db.exec("CREATE TABLE a (x TEXT, y INTEGER)");
        db.exec("CREATE TABLE b (p INTEGER PRIMARY KEY, q TEXT, r REAL)");
        for (int i = 0; i < 20; ++i) {
            db.exec("INSERT INTO a VALUES ('a" + std::to_string(i) + "', " + std::to_string(i) + ")");
            db.exec("INSERT INTO b (q, r) VALUES ('b" + std::to_string(i) + "', " + std::to_string(i) + ".5)");
        }
        db.exec("DELETE FROM a WHERE y % 4 = 0");
        db.exec("DELETE FROM b WHERE p % 5 = 0");
    }
    std::vector<CarvedRecord> records;
    std::string error;
    ASSERT_TRUE(rowcarve::carveDeletedRecordsOfFile(path.c_str(), "", records, error));
    int inA = 0, inB = 0;
    for (const CarvedRecord &r : records) {
        if (r.table == "a") {
            ++inA;
            EXPECT_EQ(r.values[0].bytes, "a" + std::to_string(r.values[1].integer));
            EXPECT_EQ(r.values[1].integer % 4, 0);
        } else {
            ++inB;
            EXPECT_EQ(r.table, "b");
            EXPECT_EQ(r.values[2].real, std::stod(r.values[1].bytes.substr(1)) + 0.5);
        }
    }
    EXPECT_EQ(inA, 5);
    EXPECT_EQ(inB, 4);

    EXPECT_FALSE(rowcarve::carveDeletedRecordsOfFile(path.c_str(), "nosuch", records, error));
    EXPECT_NE(error.find("nosuch"), std::string::npos);
    EXPECT_FALSE(rowcarve::carveDeletedRecordsOfFile(folder.file("missing.db").c_str(), "", records, error));
    androiddb::writeFile(folder.file("text.db"), std::string(5000, 'x'));
    EXPECT_FALSE(rowcarve::carveDeletedRecordsOfFile(folder.file("text.db").c_str(), "", records, error));
}

TEST(TableCarver, DamagedFilesAreCarvedWithoutFault) {
    androiddb::TempFolder folder("table-carver");
    const std::string path = folder.file("base.db");
    {
        androiddb::Settings settings;
        settings.pageSize = 512;
        Database db(path, settings);
        db.exec(kCreate);
        std::vector<Inserted> rows = mixedRows(80, 1);
        rows[5].values[0] = Value(std::string(2000, 'o'));
        insertRows(db, rows);
        db.exec("DELETE FROM t WHERE id % 3 = 0");
    }
    const std::string whole = androiddb::readFile(path);
    // Each byte of the first pages set to a few values in turn, and some
    // structures pointed at themselves: each carve must end, without a
    // fault (the fuzz targets go further).
    const std::string damaged = folder.file("damaged.db");
    size_t carves = 0;
    for (size_t at = 0; at < std::min<size_t>(whole.size(), 3 * 512); at += 7) {
        for (const char value : {'\x00', '\xff', '\x0d', '\x05'}) {
            std::string copy = whole;
            copy[at] = value;
            androiddb::writeFile(damaged, copy);
            std::vector<CarvedRecord> records;
            std::string error;
            rowcarve::carveDeletedRecordsOfFile(damaged.c_str(), "", records, error);
            ++carves;
        }
    }
    EXPECT_GT(carves, 800u);
}

}  // namespace

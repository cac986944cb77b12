// The schema reader: CREATE TABLE statements as SQLite stores them, and
// sqlite_master read from files SQLite wrote, whole and damaged.
#include "SchemaReader.h"

#include "androiddb/Database.h"
#include "androiddb/Files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rowcarve::Affinity;

// One expected parse per CREATE TABLE text: names and types are parallel vectors indexed by column
// position, and the type is the declared text with quotes and constraints stripped.
struct ColumnCase {
    const char *sql;
    std::vector<std::string> names;
    std::vector<std::string> types;
    int alias;  // rowid alias column, -1 none
    bool withoutRowid;
};

// The cases pin SQLite's rowid-alias rules: only a column typed exactly INTEGER, in any case,
// whose primary key is not DESC aliases the rowid, whether the key is declared inline or as a
// table constraint. INT PRIMARY KEY, INTEGER PRIMARY KEY DESC and any WITHOUT ROWID table give -1.
TEST(TableSchema, CreateTableStatements) {
    // The seventh case puts commas inside parentheses, strings and both comment styles, and the
    // words PRIMARY KEY inside a default string; none of them may split a column or mark a key.
    // The last case expects the VIRTUAL generated column b to be dropped while the STORED one c
    // stays with an empty type.
    const ColumnCase cases[] = {
        {"CREATE TABLE users ('id' INT UNSIGNED NOT NULL, 'name' TEXT NULL)", {"id", "name"}, {"INT UNSIGNED", "TEXT"}, -1, false},
        {"CREATE TABLE sms (_id INTEGER PRIMARY KEY, address TEXT, date INTEGER)", {"_id", "address", "date"},
         {"INTEGER", "TEXT", "INTEGER"}, 0, false},
        {"CREATE TABLE t (a TEXT, \"b c\" integer, PRIMARY KEY(\"b c\"))", {"a", "b c"}, {"TEXT", "integer"}, 1, false},
        {"CREATE TABLE t (a INTEGER PRIMARY KEY DESC, b)", {"a", "b"}, {"INTEGER", ""}, -1, false},
        {"CREATE TABLE t (a INT PRIMARY KEY, b)", {"a", "b"}, {"INT", ""}, -1, false},
        {"CREATE TABLE t (k INTEGER PRIMARY KEY, v) WITHOUT ROWID", {"k", "v"}, {"INTEGER", ""}, -1, true},
        {"CREATE TABLE IF NOT EXISTS main.[w x] ([p] DECIMAL(10, 2) DEFAULT 'PRIMARY KEY', `q` VARCHAR(8)"
         " CHECK (q <> ','), -- comment, with a comma\n r REAL /* x, y */)",
         {"p", "q", "r"}, {"DECIMAL(10, 2)", "VARCHAR(8)", "REAL"}, -1, false},
        {"CREATE TABLE g (a INTEGER, b INTEGER GENERATED ALWAYS AS (a * 2) VIRTUAL, c AS (a + 1) STORED, d)",
         {"a", "c", "d"}, {"INTEGER", "", ""}, -1, false},
    };
    for (const ColumnCase &c : cases) {
        SCOPED_TRACE(c.sql);
        const auto table = rowcarve::parseCreateTable(c.sql);
        ASSERT_TRUE(table.has_value());
        ASSERT_EQ(table->columns.size(), c.names.size());
        for (size_t k = 0; k < c.names.size(); ++k) {
            EXPECT_EQ(table->columns[k].name, c.names[k]);
            EXPECT_EQ(table->columns[k].declaredType, c.types[k]);
        }
        EXPECT_EQ(table->rowidAliasColumn(), c.alias);
        EXPECT_EQ(table->withoutRowid, c.withoutRowid);
    }
    // Each of these must be rejected: a virtual table, a table made from a SELECT with no column
    // list, an unclosed list, empty text and an index statement.
    for (const char *notATable : {"CREATE VIRTUAL TABLE f USING fts4(body)", "CREATE TABLE c AS SELECT 1",
                                  "CREATE TABLE broken (a, b", "", "CREATE INDEX i ON t(a)"})
        EXPECT_FALSE(rowcarve::parseCreateTable(notATable).has_value()) << notATable;
}

// SQLite checks its substring rules in order, INT first, then CHAR, CLOB or TEXT, then BLOB or an
// empty type, then REAL, FLOA or DOUB, and Numeric otherwise. FLOATING POINT and CHARINT both
// contain INT, so both are Integer.
TEST(TableSchema, AffinityFollowsSqliteRules) {
    const std::pair<const char *, Affinity> cases[] = {
        {"INT", Affinity::Integer},       {"BIGINT UNSIGNED", Affinity::Integer}, {"VARCHAR(20)", Affinity::Text},
        {"CLOB", Affinity::Text},         {"", Affinity::Blob},                   {"BLOB", Affinity::Blob},
        {"DOUBLE", Affinity::Real},       {"FLOATING POINT", Affinity::Integer},  {"DECIMAL(10,5)", Affinity::Numeric},
        {"BOOLEAN", Affinity::Numeric},   {"CHARINT", Affinity::Integer},
    };
    for (const auto &[type, affinity] : cases) EXPECT_EQ(rowcarve::affinityOf(type), affinity) << type;
}

// A database with tables over several schema pages (512-byte pages), an
// index, a view and a column added later.
std::string schemaFile(const androiddb::TempFolder &folder) {
    const std::string path = folder.file("schema.db");
    androiddb::Settings settings;
    // With 512-byte pages the thirty-odd CREATE statements cannot fit on page 1, so sqlite_master
    // spreads over several leaf pages.
    settings.pageSize = 512;
    androiddb::Database db(path, settings);
    db.exec("CREATE TABLE sms (_id INTEGER PRIMARY KEY, address TEXT, date INTEGER, body TEXT)");
    db.exec("CREATE INDEX sms_date ON sms(date)");
    db.exec("CREATE VIEW v AS SELECT address FROM sms");
    for (int i = 0; i < 30; ++i)
        db.exec("CREATE TABLE t" + std::to_string(i) + " (id INTEGER PRIMARY KEY, a_rather_long_column_name_" +
                std::to_string(i) + " TEXT NOT NULL, b REAL)");
    // SQLite applies ADD COLUMN by rewriting the stored CREATE text, so the reader must see five
    // sms columns.
    db.exec("ALTER TABLE sms ADD COLUMN seen INTEGER DEFAULT 0");
    db.exec("CREATE TABLE kv (k TEXT PRIMARY KEY, v BLOB) WITHOUT ROWID");
    db.close();
    return path;
}

// ok takes readSchema's result, and the schema is returned even when reading fails. The error text
// is discarded.
rowcarve::Schema schemaOf(const std::string &bytes, bool &ok) {
    rowcarve::Schema schema;
    std::string error;
    ok = rowcarve::readSchema(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), nullptr, 0, schema, error);
    return schema;
}

TEST(TableSchema, ReadsEveryTableOfARealFile) {
    androiddb::TempFolder folder("table-schema");
    bool ok = false;
    const rowcarve::Schema schema = schemaOf(androiddb::readFile(schemaFile(folder)), ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(schema.damaged);
    EXPECT_EQ(schema.pageSize, 512u);
    // sms, t0 to t29 and kv make 32. The index and the view are not tables.
    EXPECT_EQ(schema.tables.size(), 32u);
    // The upper-case name tests that lookup ignores case.
    const rowcarve::TableDefinition *sms = schema.table("SMS");
    ASSERT_NE(sms, nullptr);
    ASSERT_EQ(sms->columns.size(), 5u);
    EXPECT_EQ(sms->columns[4].name, "seen");
    EXPECT_EQ(sms->rowidAliasColumn(), 0);
    // Page 1 holds sqlite_master itself, so a user table's root must be later.
    EXPECT_GT(sms->rootPage, 1u);
    const rowcarve::TableDefinition *t29 = schema.table("t29");
    ASSERT_NE(t29, nullptr);
    EXPECT_TRUE(t29->columns[1].notNull);
    EXPECT_EQ(t29->columns[2].affinity, Affinity::Real);
    ASSERT_NE(schema.table("kv"), nullptr);
    EXPECT_TRUE(schema.table("kv")->withoutRowid);
    // A view has no b-tree, so only the index adds a non-table root page.
    EXPECT_EQ(schema.otherRootPages.size(), 1u);  // the index
}

TEST(TableSchema, DamagedFilesGiveWhatIsLeft) {
    androiddb::TempFolder folder("table-schema");
    const std::string whole = androiddb::readFile(schemaFile(folder));
    bool ok = false;
    // Despite its name, pages holds the table count of the intact file.
    const size_t pages = schemaOf(whole, ok).tables.size();

    // One schema leaf of several overwritten: the other leaves' tables remain.
    bool damagedOne = false;
    // Page n starts at byte (n - 1) * 512, so page 3 starts at byte 1024. Only pages whose first
    // byte is 0x0D, the table-leaf type, are overwritten.
    for (size_t page = 2; page * 512 <= whole.size() && !damagedOne; ++page) {
        std::string copy = whole;
        const size_t at = (page - 1) * 512;
        if (copy[at] != 0x0D) continue;
        std::fill(copy.begin() + static_cast<long>(at), copy.begin() + static_cast<long>(at + 512), '\xA5');
        const rowcarve::Schema damaged = schemaOf(copy, ok);
        // An unchanged count means the wiped leaf held table rows rather than schema entries, so
        // the next leaf is tried.
        if (damaged.tables.size() == pages) continue;  // a table's page, not the schema's
        EXPECT_TRUE(ok);
        EXPECT_LT(damaged.tables.size(), pages);
        EXPECT_GT(damaged.tables.size(), 0u);
        damagedOne = true;
    }
    EXPECT_TRUE(damagedOne);

    struct Damage {
        const char *what;
        std::string bytes;
        bool readable;
    };
    std::string zeroedHeader = whole;
    // This wipes the whole 100-byte file header, including the magic string and page size.
    std::fill(zeroedHeader.begin(), zeroedHeader.begin() + 100, '\0');
    std::string badPageOne = whole;
    // Page 1's b-tree header follows the file header, so byte 100 is its page-type byte, and 0x42
    // is not a valid type.
    badPageOne[100] = 0x42;
    // Every case that keeps the first 100 bytes is expected to stay readable. Empty, short,
    // zeroed-header and headerless garbage input must not be.
    const Damage damages[] = {
        {"empty", "", false},
        {"short", whole.substr(0, 60), false},
        {"zeroed header", zeroedHeader, false},
        {"page one not a b-tree", badPageOne, true},
        {"truncated after page one", whole.substr(0, 512), true},
        {"garbage", std::string(4096, '\x7F'), false},
        {"garbage with a page size", whole.substr(0, 100) + std::string(4000, '\x7F'), true},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        const rowcarve::Schema schema = schemaOf(d.bytes, ok);
        EXPECT_EQ(ok, d.readable);
        // A readable damaged file may lose tables, but it must never report more than the intact
        // file.
        if (ok) {
            EXPECT_LE(schema.tables.size(), pages);
        }
    }
}

}  // namespace

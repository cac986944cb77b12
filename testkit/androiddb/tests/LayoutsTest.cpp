// The kit's layouts against databases Android itself wrote, and the shape
// every layout must have to be usable by the tests built on it.
#include "androiddb/Database.h"
#include "androiddb/Files.h"
#include "androiddb/Layouts.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace androiddb {
namespace {

// Real Android databases are looked up under PS_SOURCE_DIR's testdata/android, or relative to the
// working directory when the variable is unset.
std::string realDatabase(const std::string &name) {
    const char *source = std::getenv("PS_SOURCE_DIR");
    return std::string(source ? source : ".") + "/testdata/android/" + name;
}

// Opens a file read-only without touching it: a database in WAL mode
// would otherwise get a "-shm" and "-wal" in the source tree.
sqlite3 *openUntouched(const std::string &path) {
    sqlite3 *db = nullptr;
    // The path is passed as a file: URI, so SQLITE_OPEN_URI is needed for the immutable flag to
    // apply. Callers check the returned handle.
    sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    return db;
}

// name|type|notnull|default|pk of each column, as SQLite reads the table.
std::vector<std::string> columnsOf(const std::string &path, const std::string &table) {
    sqlite3 *db = openUntouched(path);
    std::vector<std::string> out;
    if (db) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::string column;
            // table_info columns 1 to 5 are name, type, notnull, dflt_value and pk; column 0, the
            // cid, is left out. A NULL default prints as "<null>", so a row reads like
            // "body|TEXT|0|<null>|0".
            for (int i = 1; i <= 5; ++i) {
                const unsigned char *text = sqlite3_column_text(statement, i);
                column += (i > 1 ? "|" : "") + std::string(text ? reinterpret_cast<const char *>(text) : "<null>");
            }
            out.push_back(column);
        }
        // Finalizing and closing also run when prepare or open left a null pointer, which SQLite
        // accepts as a no-op.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return out;
}

// Each case names a table in a real file and the kit function whose layout must match it.
struct RealTable {
    const char *file;
    const char *table;
    const Layout &(*layout)();
};

class RealTables : public testing::TestWithParam<RealTable> {};

TEST_P(RealTables, LayoutHasTheColumnsAndTypesOfTheRealFile) {
    const RealTable &real = GetParam();
    // An empty list means the real file or its table is missing, and the assert reports which one.
    const std::vector<std::string> expected = columnsOf(realDatabase(real.file), real.table);
    ASSERT_FALSE(expected.empty()) << real.file << " has no table " << real.table;
    TempFolder folder;
    const std::string made = folder.file("made.db");
    Database(made).create(real.layout());
    // The whole strings are compared, so types, NOT NULL, defaults and key positions must match as
    // well as the names and their order.
    EXPECT_EQ(expected, columnsOf(made, real.layout().table()));
}

INSTANTIATE_TEST_SUITE_P(
    AndroidFiles, RealTables,
    testing::Values(RealTable{"plaso-mmssms-4.3.db", "sms", sms::sms40},
                    RealTable{"plaso-mmssms-4.3.db", "threads", sms::threads40},
                    RealTable{"plaso-mmssms-4.3.db", "canonical_addresses", sms::canonicalAddresses},
                    RealTable{"plaso-contacts2-4.3.db", "data", contacts::data40},
                    RealTable{"plaso-contacts2-4.3.db", "calls", calls::calls40},
                    RealTable{"plaso-contacts2-4.3.db", "mimetypes", contacts::mimetypes},
                    RealTable{"contacts2-v1603.db", "data", contacts::data90},
                    RealTable{"contacts2-v1603.db", "raw_contacts", contacts::rawContacts10},
                    RealTable{"calllog-v10.db", "calls", calls::calllog12},
                    RealTable{"contacts2-v1109-calls.db", "calls", calls::calls70InContacts},
                    RealTable{"andriller-calllog-7.db", "calls", calls::calllog7MediaTek}),
    [](const testing::TestParamInfo<RealTable> &info) {
        // Test names may hold only letters, digits and underscores: "plaso-mmssms-4.3.db" with
        // "sms" becomes "plaso_mmssms_4_3_db_sms".
        std::string name = std::string(info.param.file) + "_" + info.param.table;
        for (char &c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Layouts, FixedMimetypeIdsAreThoseOfARealContactsDatabase) {
    TempFolder folder;
    const std::string made = folder.file("contacts2.db");
    {
        Database db(made);
        db.create(contacts::mimetypes());
        db.exec(contacts::fixedMimetypesSql());
    }
    // Reads the mimetypes rows with _id up to 8 as "id mimetype" strings, in _id order.
    auto idsAndTypes = [](const std::string &path) {
        std::vector<std::string> rows;
        sqlite3 *db = openUntouched(path);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT _id || ' ' || mimetype FROM mimetypes WHERE _id <= 8 ORDER BY _id", -1,
                           &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            rows.push_back(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    };
    const std::vector<std::string> real = idsAndTypes(realDatabase("contacts2-v1603.db"));
    // The real file must give exactly eight rows, so the comparison cannot pass on two empty
    // lists.
    ASSERT_EQ(8u, real.size());
    EXPECT_EQ(real, idsAndTypes(made));
}

// Each layout creates, names each column once, starts with its row key and
// says which phones write it.
TEST(Layouts, EveryLayoutIsAUsableTable) {
    TempFolder folder;
    int index = 0;
    for (const Layout *layout : allLayouts()) {
        SCOPED_TRACE(layout->createSql());
        // Each layout gets its own numbered file, so no table created earlier can clash with a
        // later one.
        ASSERT_NO_THROW(Database(folder.file(std::to_string(index++) + ".db")).create(*layout));
        std::set<std::string> names;
        // insert reports false for a name already seen, which flags a repeated column.
        for (const Column &column : layout->columns()) EXPECT_TRUE(names.insert(column.name).second) << column.name;
        EXPECT_NE(std::string::npos, layout->columns().front().declaration.find("PRIMARY KEY"));
        // The insert column list must be exactly one shorter than the full column list.
        EXPECT_EQ(layout->columns().size() - 1, layout->insertColumnNames().size());
        EXPECT_FALSE(layout->uses().empty());
    }
}

TEST(Layouts, DerivedLayoutsKeepTheBaseColumnsInOrder) {
    const Layout &base = calls::calls40();
    const Layout &vendor = calls::calls40Vendor(3);
    // calls40Vendor(3) appends three columns after all of calls40's columns.
    ASSERT_EQ(base.columns().size() + 3, vendor.columns().size());
    for (size_t i = 0; i < base.columns().size(); ++i) EXPECT_EQ(base.columns()[i].name, vendor.columns()[i].name);
    // The extra one in the offset skips the comma after the base list, which leaves just the
    // vendor's three appended names in order.
    EXPECT_EQ("ring_times,mark_type,mark_count", vendor.insertColumns().substr(base.insertColumns().size() + 1));
    EXPECT_TRUE(vendor.usedOn(Rom::Huawei, 4.2));
    EXPECT_FALSE(vendor.usedOn(Rom::Aosp, 4.2));

    // Asking for 28 columns yields 29, with link_url last; asking sms40 for 17 must throw
    // std::out_of_range.
    const Layout narrow = sms::samsungSms().firstColumns(28);
    EXPECT_EQ(29u, narrow.columns().size());
    EXPECT_EQ("link_url", narrow.columns().back().name);
    EXPECT_THROW(sms::sms40().firstColumns(17), std::out_of_range);

    EXPECT_EQ(56u, calls::samsungLogsS4().columns().size());
    EXPECT_EQ(72u, calls::samsungLogsS5().columns().size());
    EXPECT_EQ("sim_id", calls::samsungLogsS5().columns()[4].name);
}

// Layouts written in one place as another plus what an upgrade appends
// are what SQLite makes of the upgrade itself; the full-text layouts are
// the tables SQLite makes for the virtual table.
TEST(Layouts, UpgradedAndFullTextLayoutsAreWhatSqliteMakes) {
    TempFolder folder;
    struct Upgrade {
        const Layout &before;
        const Layout &after;
    };
    int index = 0;
    for (const Upgrade &upgrade : {Upgrade{contacts::data40(), contacts::data60Upgraded()},
                                   Upgrade{calls::calls50(), calls::calls60Upgraded()}}) {
        const std::string path = folder.file("upgrade" + std::to_string(index++) + ".db");
        Database db(path);
        db.create(upgrade.before);
        // appendedColumnsSql is given the before layout's column count and must yield the
        // statements that turn the before table into the after table.
        db.exec(upgrade.after.appendedColumnsSql(upgrade.before.columns().size()));
        db.close();
        // index has already been incremented, so the fresh file names never clash with the upgrade
        // ones.
        const std::string fresh = folder.file("fresh" + std::to_string(index) + ".db");
        Database(fresh).create(upgrade.after);
        // The upgraded table is read under the before layout's name, so both layouts must use the
        // same table name.
        EXPECT_EQ(columnsOf(fresh, upgrade.after.table()), columnsOf(path, upgrade.before.table()))
            << upgrade.after.table();
    }
    const std::string path = folder.file("msgstore.db");
    Database db(path);
    // Creating both virtual tables makes SQLite create their shadow tables, which the loop below
    // reads.
    db.exec(whatsapp::legacyMessagesFtsSql() + whatsapp::messageFtsSql());
    db.close();
    for (const Layout *content : {&whatsapp::legacyMessagesFtsContent(), &whatsapp::messageFtsContent()}) {
        const std::string made = folder.file(content->table() + ".db");
        // Each content layout is created alone in its own file and must match the shadow table
        // SQLite made.
        Database(made).create(*content);
        EXPECT_EQ(columnsOf(made, content->table()), columnsOf(path, content->table()));
    }
    EXPECT_EQ(48u, sms::samsungSms48().columns().size());
    EXPECT_EQ(73u, calls::samsungCalls60().columns().size());
}

// Which phones have which layout: the version bounds are inclusive and
// the ROM counts.
TEST(Layouts, VersionsAndRomsPickTheirLayout) {
    struct Case {
        const Layout &layout;
        Rom rom;
        double version;
        bool used;
    };
    const Case cases[] = {
        {sms::sms40(), Rom::Aosp, 4.4, true},         {sms::sms40(), Rom::Aosp, 5.0, false},
        {sms::sms50(), Rom::Aosp, 5.0, true},         {sms::samsungSms(), Rom::Samsung, 4.4, true},
        {sms::samsungSms(), Rom::Aosp, 4.4, false},   {calls::calls40(), Rom::Aosp, 4.3, true},
        {calls::calls40(), Rom::Aosp, 4.4, false},    {calls::calls44(), Rom::Aosp, 4.4, true},
        {calls::calllog10(), Rom::Aosp, 10, true},    {calls::calllog12(), Rom::Aosp, 13, true},
        {contacts::data40(), Rom::Aosp, 5.1, true},   {contacts::data60(), Rom::Aosp, 6.0, true},
        {contacts::data90(), Rom::Aosp, 8.1, false},  {contacts::data90(), Rom::Aosp, 10, true},
    };
    // Each case gives a layout, a ROM, an Android version and whether usedOn must accept it; for
    // example sms40 on AOSP is used at 4.4 but not at 5.0.
    for (const Case &c : cases)
        EXPECT_EQ(c.used, c.layout.usedOn(c.rom, c.version)) << c.layout.table() << " " << c.version;
}

}  // namespace
}  // namespace androiddb

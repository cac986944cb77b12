// Writing databases: rows by column name, deleted rows that stay in the
// file, a "-wal" left beside the database, and failures that say where.
#include "androiddb/Database.h"
#include "androiddb/Files.h"
#include "androiddb/Layouts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace androiddb {
namespace {

bool contains(const std::string &haystack, const std::string &needle) {
    return haystack.find(needle) != std::string::npos;
}

TEST(Database, RowsByColumnNameLandInTheirColumns) {
    TempFolder folder;
    Database db(folder.file("mmssms.db"));
    db.create(sms::sms40());
    // insert returns the new rowid, which is 1 for the first row of the empty table; set adds the
    // type column after the pairs given.
    const std::int64_t id = db.insert("sms", Row{{"body", "hello"}, {"address", "5550100"}}.set("type", 2));
    EXPECT_EQ(1, id);
    // The query finds the row by address and body together, showing each value went to the column
    // it names.
    EXPECT_EQ(2, db.scalar("SELECT type FROM sms WHERE address = '5550100' AND body = 'hello'"));
    // Setting a column twice keeps the last value, in the first place.
    Row row{{"thread_id", 1}, {"body", "a"}};
    row.set("thread_id", 7);
    ASSERT_EQ(2u, row.cells().size());
    EXPECT_EQ(7, row.cells()[0].second.integer);
}

TEST(Database, DeletedRowsKeepTheirBytesOnlyWithSecureDeleteOff) {
    TempFolder folder;
    struct Case {
        const char *name;
        bool keepDeletedBytes;
        bool bytesStay;
    };
    // Each case pairs a keepDeletedBytes setting with whether the deleted body must still appear
    // in the file's raw bytes.
    for (const Case &c : {Case{"kept.db", true, true}, Case{"zeroed.db", false, false}}) {
        const std::string path = folder.file(c.name);
        {
            Settings settings;
            settings.keepDeletedBytes = c.keepDeletedBytes;
            Database db(path, settings);
            // The zeroed case also turns on SQLite's secure_delete, which overwrites deleted
            // content with zeros.
            if (!c.keepDeletedBytes) db.exec("PRAGMA secure_delete=ON");
            db.create(sms::sms40());
            db.insert("sms", Row{{"body", "a message the owner deleted"}});
            db.insert("sms", Row{{"body", "a message still there"}});
            db.exec("DELETE FROM sms WHERE _id = 1");
        }
        // readFile returns the raw bytes, so the search finds text whether or not SQLite still
        // sees it as a row.
        const std::string bytes = readFile(path);
        EXPECT_TRUE(contains(bytes, "a message still there")) << c.name;
        EXPECT_EQ(c.bytesStay, contains(bytes, "a message the owner deleted")) << c.name;
    }
    // The one-shot helper deletes the same way.
    const std::string path = folder.file("helper.db");
    // The schema and the insert run as one SQL text; deleteRows then removes every row, and the
    // body must still be in the file.
    execSql(path, sms::sms40().createSql() + "INSERT INTO sms (body) VALUES ('gone but kept');");
    deleteRows(path, "DELETE FROM sms;");
    EXPECT_TRUE(contains(readFile(path), "gone but kept"));
}

TEST(Database, WalTailStaysBesideTheFile) {
    TempFolder folder;
    const std::string path = folder.file("calllog.db");
    Settings settings;
    settings.userVersion = 10;
    settings.androidMetadata = true;
    {
        Database db(path, settings);
        db.create(calls::calllog10());
        db.insert("calls", Row{{"number", "5550001"}});
        // Rows inserted after startWalTail are expected only in the "-wal": the assertions below
        // find 5550001 in the main file and 5550002 only beside it.
        db.startWalTail();
        db.insert("calls", Row{{"number", "5550002"}});
        db.close(true);
    }
    ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
    EXPECT_TRUE(contains(readFile(path), "5550001"));
    EXPECT_FALSE(contains(readFile(path), "5550002"));
    EXPECT_TRUE(contains(readFile(path + "-wal"), "5550002"));
    // A fresh connection reads the main file together with its "-wal", so it counts both calls.
    Database reader(path);
    EXPECT_EQ(2, reader.scalar("SELECT COUNT(*) FROM calls"));
    EXPECT_EQ(10, reader.scalar("PRAGMA user_version"));
    // androidMetadata in the settings is expected to add an android_metadata table with the en_US
    // locale.
    EXPECT_EQ(1, reader.scalar("SELECT COUNT(*) FROM android_metadata WHERE locale = 'en_US'"));
    reader.close();

    // Replacing the database removes the old one and its "-wal" first.
    settings.replaceExisting = true;
    // The temporary Database closes at once; the calls table being gone afterwards shows the file
    // was recreated empty.
    Database(path, settings).close();
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(0, Database(path).scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'calls'"));
}

TEST(Database, FailuresNameTheFileAndTheProblem) {
    TempFolder folder;
    const std::string path = folder.file("contacts2.db");
    Database db(path);
    db.create(contacts::data40());
    try {
        // The error must name both the database path and the unknown column.
        db.insert("data", Row{{"no_such_column", 1}});
        FAIL() << "inserted into a missing column";
    } catch (const std::runtime_error &error) {
        EXPECT_TRUE(contains(error.what(), path)) << error.what();
        EXPECT_TRUE(contains(error.what(), "no_such_column")) << error.what();
    }
    // NOT NULL mimetype_id: the step fails, not only the prepare.
    EXPECT_THROW(db.insert("data", Row{{"raw_contact_id", 1}}), std::runtime_error);
    EXPECT_THROW(db.exec("CREATE TABLE"), std::runtime_error);
    // A path inside a folder that does not exist makes the constructor throw.
    EXPECT_THROW(Database(folder.file("missing/folder.db")), std::runtime_error);
}

TEST(TempFolder, IsRemovedWithItsContent) {
    std::string path;
    {
        TempFolder folder("androiddb-test");
        path = folder.path();
        writeFile(folder.file("a.db"), "x");
        std::filesystem::create_directory(folder.file("sub"));
        writeFile(folder.file("sub/b.db"), "y");
        EXPECT_EQ("x", readFile(folder.file("a.db")));
    }
    // Leaving the scope must remove the folder together with its files and its subfolder.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace androiddb

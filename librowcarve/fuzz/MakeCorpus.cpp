// Writes the fuzz targets' seed inputs: small databases (512-byte pages) in
// the layouts the carvers read, with rows deleted, each behind the byte that
// picks ROM and version (see CarveFuzzer.cpp); and for the schema-aware
// targets, databases of several schemas with their "-wal" or "-journal"
// (framed as TableFuzzer.cpp reads them).
//   rowcarve_fuzz_corpus librowcarve/fuzz/corpus
#include "androiddb/Database.h"
#include "androiddb/Files.h"
#include "androiddb/Layouts.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using androiddb::Database;
using androiddb::Layout;
using androiddb::Row;

// The bytes of a database that fill() wrote.
std::string database(const std::function<void(Database &)> &fill) {
    // Each seed gets a fresh temporary folder, and the inner block destroys the Database before
    // the file is read, so the returned bytes are the file as that handle left it.
    androiddb::TempFolder folder("rowcarve-corpus");
    const std::string path = folder.file("seed.db");
    {
        androiddb::Settings settings;
        // 512 is SQLite's smallest page size, so a few rows already span several pages while the
        // seeds stay short.
        settings.pageSize = 512;
        Database db(path, settings);
        // All of fill's inserts and deletes share one transaction, so the file is written once at
        // commit.
        db.begin();  // one transaction, as the seeds always had
        fill(db);
        db.commit();
    }
    return androiddb::readFile(path);
}

// selector -1: the bytes as they are, without a selector byte.
void write(const std::string &out, const std::string &kind, const std::string &name, int selector,
           const std::string &bytes) {
    std::filesystem::create_directories(out + "/" + kind);
    // A selector of 0 to 7 picks the matching entry of CarveFuzzer's selection table, which reads
    // data[0] modulo that table's size; for example, selector 4 gives ROM_SAMSUNG 4.2 and selector
    // 6 gives ROM_SAMSUNG 6.0.
    const std::string prefix = selector < 0 ? std::string() : std::string(1, static_cast<char>(selector));
    androiddb::writeFile(out + "/" + kind + "/" + name, prefix + bytes);
}

void smsSeeds(const std::string &out) {
    struct Seed {
        const char *name;
        Layout layout;
        int selector;
        bool longBody;
    };
    const Seed seeds[] = {{"aosp4", androiddb::sms::sms40(), 0, false},
                          {"aosp5", androiddb::sms::sms50(), 3, false},
                          {"samsung4", androiddb::sms::samsungSms().firstColumns(28), 4, false},
                          {"samsung5", androiddb::sms::samsungSms().firstColumns(38), 6, false},
                          {"overflow", androiddb::sms::sms40(), 0, true}};
    for (const Seed &seed : seeds) {
        // Row i repeats the body i + 1 times: with "hello ", row 5 holds 36 bytes; with the long
        // body, row 0 already holds 700 bytes, more than a 512-byte page, so every row needs
        // overflow pages.
        const std::string body = seed.longBody ? std::string(700, 'x') : "hello ";
        write(out, "sms", seed.name, seed.selector, database([&](Database &db) {
                  db.create(seed.layout);
                  for (int i = 0; i < 6; ++i) {
                      std::string repeated;
                      for (int k = 0; k <= i; ++k) repeated += body;
                      db.insert("sms", Row{{"thread_id", i % 3 + 1}, {"address", "555010" + std::to_string(i)},
                                           {"date", 1372000000000LL + i}, {"date_sent", 0}, {"read", 1},
                                           {"type", 1 + i % 2}, {"body", repeated}, {"service_center", "+12063130004"}});
                  }
                  // Only the overflow seed adds this table; its 6000-byte blob adds about a dozen
                  // pages of zero bytes after the sms pages.
                  if (seed.longBody) db.exec("CREATE TABLE pad (b BLOB); INSERT INTO pad VALUES (zeroblob(6000));");
                  // Deleting rows with an even _id leaves live and deleted rows side by side in
                  // the same pages.
                  db.exec("DELETE FROM sms WHERE _id % 2 = 0");
              }));
    }
}

void callSeeds(const std::string &out) {
    struct Seed {
        const char *name;
        Layout layout;
        int selector;
    };
    const Seed seeds[] = {{"common26", androiddb::calls::calls40Vendor(3), 0},
                          {"common24", androiddb::calls::calls40Vendor(1), 2},
                          {"samsung_s4", androiddb::calls::samsungLogsS4(), 4},
                          {"samsung_s5", androiddb::calls::samsungLogsS5(), 6}};
    for (const Seed &seed : seeds) {
        // Samsung layouts name their table "logs" and take a different column set, so the insert
        // below branches on the table name and not on the seed.
        const std::string &table = seed.layout.table();
        write(out, "calls", seed.name, seed.selector, database([&](Database &db) {
                  db.create(seed.layout);
                  for (int i = 0; i < 5; ++i) {
                      // The prefix shows which branch wrote a number; for example, i = 3 gives
                      // "5550303" for logs and "5550203" for calls.
                      const std::string number = (table == "logs" ? "555030" : "555020") + std::to_string(i);
                      if (table == "logs")
                          db.insert("logs", Row{{"number", number}, {"presentation", 1}, {"date", 1372000000000LL + i},
                                                {"duration", i}, {"type", 1}, {"new", 0},
                                                {"name", "Bo " + std::to_string(i)}, {"countryiso", "KR"},
                                                {"geocoded_location", "Seoul"}});
                      else
                          db.insert("calls", Row{{"number", number}, {"date", 1372000000000LL + i}, {"duration", i * 61},
                                                 {"type", 1 + i % 3}, {"new", 0}, {"name", "Ann " + std::to_string(i)},
                                                 {"countryiso", "US"}, {"geocoded_location", "Seattle"},
                                                 {"photo_id", 0}});
                  }
                  // Only one row of the five is deleted, so most of the table stays live around
                  // it.
                  db.exec("DELETE FROM " + table + " WHERE _id = 2");
              }));
    }
}

void contactSeeds(const std::string &out) {
    // Cycling through four mimetype ids with i % 4 gives every id two rows, and i / 2 puts rows in
    // pairs under one raw contact (rows 0 and 1 under 0, rows 2 and 3 under 1).
    static const int kMimetypes[] = {1, 3, 5, 7};  // e-mail, nickname, phone, name
    write(out, "contacts", "data4", 0, database([](Database &db) {
              db.create(androiddb::contacts::data40());
              for (int i = 0; i < 8; ++i)
                  db.insert("data", Row{{"mimetype_id", kMimetypes[i % 4]}, {"raw_contact_id", i / 2},
                                        {"is_primary", i % 2}, {"data1", "value " + std::to_string(i)}});
              // Of eight rows with _id 1 to 8, this deletes 3 and 6.
              db.exec("DELETE FROM data WHERE _id % 3 = 0");
          }));
}

// Flags, the companions' lengths in 16-byte units, then the parts.
std::string framed(const std::string &file, std::string wal, std::string journal) {
    // Each companion is padded with zero bytes to a multiple of 16, because its length is stored
    // in 16-byte units; for example, 100 bytes becomes 112, stored as 7.
    wal.resize((wal.size() + 15) / 16 * 16, '\0');
    journal.resize((journal.size() + 15) / 16 * 16, '\0');
    // Bit 0 marks a "-wal" and bit 1 a "-journal", as TableFuzzer reads them; an empty companion
    // leaves its bit clear.
    std::string out(1, static_cast<char>((wal.empty() ? 0 : 1) | (journal.empty() ? 0 : 2)));
    for (size_t length : {wal.size() / 16, journal.size() / 16}) {
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(length & 0xFF);
    }
    // TableFuzzer cuts the companions off the end by their lengths, so the file is whatever lies
    // between the five header bytes and them.
    return out + file + wal + journal;
}

void tableSeeds(const std::string &out) {
    const char *const schemas[] = {
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL, n INTEGER, r REAL, b BLOB)",
        "CREATE TABLE t ('a' INT UNSIGNED NOT NULL, 'b' TEXT NULL, c, d NUMERIC, e VARCHAR(5))",
    };
    // index chooses the indexed column for each schema, so the two schemas also get different
    // index b-trees.
    int index = 0;
    for (const char *schema : schemas) {
        // companion 0 writes the file alone, 1 adds a "-wal" and 2 adds a rollback "-journal".
        for (int companion = 0; companion < 3; ++companion) {
            androiddb::TempFolder folder("rowcarve-corpus");
            const std::string path = folder.file("seed.db");
            std::string original;
            {
                androiddb::Settings settings;
                settings.pageSize = 512;
                Database db(path, settings);
                db.exec(schema);
                db.exec(index == 0 ? "CREATE INDEX tn ON t(name)" : "CREATE INDEX tn ON t(b)");
                if (companion == 1) db.startWalTail();
                db.begin();
                for (int i = 1; i <= 12; ++i)
                    db.exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 'v" + std::to_string(i * 37) + "', " +
                            std::to_string(i * 100003) + ", " + std::to_string(i) + ".5, " +
                            (i == 5 ? "zeroblob(700)" : "x'00ff'") + ")");
                db.commit();
                // For the journal seed, the file is copied before any row is deleted, so the
                // journal record below can hold page 2 as it was.
                if (companion == 2) {
                    db.close();
                    original = androiddb::readFile(path);
                } else {
                    // This deletes rowids 3, 6, 9 and 12; for companion 1 it goes through the tail
                    // started by startWalTail, and the "-wal" is read afterwards.
                    db.exec("DELETE FROM t WHERE rowid % 3 = 0");
                    db.close(companion == 1);
                }
            }
            std::string wal, journal;
            if (companion == 1) wal = androiddb::readFile(path + "-wal");
            if (companion == 2) {
                // A rollback journal holding the first table page as it was.
                androiddb::deleteRows(path, "DELETE FROM t WHERE rowid % 2 = 0");
                // The 28-byte header is padded to 512 bytes. A single record follows it: the page
                // number 2 as four big-endian bytes, the 512 bytes of page 2 from the copy, and
                // four zero bytes.
                static const unsigned char kHeader[28] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7, 0, 0,
                                                          0,    1,    0,    0,    0,    0,    0,    0,    0, 2,
                                                          0,    0,    2,    0,    0,    0,    2,    0};
                journal.assign(reinterpret_cast<const char *>(kHeader), sizeof kHeader);
                journal.resize(512, '\0');
                journal += std::string("\0\0\0\2", 4) + original.substr(512, 512) + std::string(4, '\0');
            }
            const std::string name = "schema" + std::to_string(index) + "_" + std::to_string(companion);
            const std::string bytes = framed(androiddb::readFile(path), wal, journal);
            // Table seeds take -1 because TableFuzzer reads the flags byte first and has no
            // selector byte.
            write(out, "table", name, -1, bytes);
        }
        ++index;
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rowcarve_fuzz_corpus OUTPUT_FOLDER\n");
        return 2;
    }
    // Any std::exception from the androiddb helpers ends the run with status 1 and its message,
    // and seeds written before it stay on disk.
    try {
        smsSeeds(argv[1]);
        callSeeds(argv[1]);
        contactSeeds(argv[1]);
        tableSeeds(argv[1]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "rowcarve_fuzz_corpus: %s\n", error.what());
        return 1;
    }
    return 0;
}

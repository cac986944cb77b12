// A thin writer over the SQLite C library for making Android-like databases:
// deleted rows keep their bytes (secure_delete off, no auto-vacuum) and a
// database can be left with a live "-wal" file, as a running phone leaves it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace phonesim::demo {

// One bound value of an insert.
struct SqlValue {
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(int v) : kind(Kind::Integer), integer(v) {}
    SqlValue(long v) : kind(Kind::Integer), integer(v) {}
    SqlValue(long long v) : kind(Kind::Integer), integer(v) {}
    SqlValue(double v) : kind(Kind::Real), real(v) {}
    SqlValue(const char* v) : kind(Kind::Text), text(v) {}
    SqlValue(std::string v) : kind(Kind::Text), text(std::move(v)) {}
};

using SqlRow = std::vector<std::pair<const char*, SqlValue>>;

class DemoDb {
public:
    // Creates a new database at `path` (an older file and its companions are
    // removed first) with Android's page size and the given user_version.
    static std::unique_ptr<DemoDb> create(const std::string& path, int userVersion, std::string* error);
    ~DemoDb();

    DemoDb(const DemoDb&) = delete;
    DemoDb& operator=(const DemoDb&) = delete;

    // Runs one or more statements. Errors are remembered: the first one is
    // reported by finish(), so writers can run straight through.
    void exec(const std::string& sql);
    // INSERT INTO table(columns of row) VALUES(...); returns the new rowid.
    std::int64_t insert(const std::string& table, const SqlRow& row);

    void begin() { exec("BEGIN"); }
    void commit() { exec("COMMIT"); }

    // Switches to WAL and writes everything so far into the main file. What
    // is written afterwards stays in "-wal" when the database is closed
    // with finish(true).
    void startWalTail();

    // Closes the database, keeping the "-wal" and "-shm" files when
    // `keepWal` (no checkpoint on close). Sets the file's mode.
    bool finish(bool keepWal, unsigned mode, std::string* error);

    const std::string& path() const { return path_; }

private:
    DemoDb(sqlite3* db, std::string path);
    sqlite3_stmt* statementFor(const std::string& sql);
    void fail(const std::string& what);

    sqlite3* db_ = nullptr;
    std::string path_;
    std::string firstError_;
    std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace phonesim::demo

// Writing SQLite files the way Android's providers leave them: rows built
// by column name, deleted rows whose bytes stay in the file (secure_delete
// off; Debian's SQLite turns it on by default), and a "-wal" that a running
// phone leaves beside its database. Failures throw std::runtime_error with
// the file, the statement and SQLite's message.
#ifndef ANDROIDDB_DATABASE_H
#define ANDROIDDB_DATABASE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "androiddb/Layouts.h"

struct sqlite3;
struct sqlite3_stmt;

namespace androiddb {

// One column value as it is bound to an insert.
struct Value {
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;  // text or blob

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : kind(Kind::Integer), integer(v) {}
    Value(long v) : kind(Kind::Integer), integer(v) {}
    Value(long long v) : kind(Kind::Integer), integer(v) {}
    Value(double v) : kind(Kind::Real), real(v) {}
    Value(const char *v) : kind(Kind::Text), bytes(v) {}
    Value(std::string v) : kind(Kind::Text), bytes(std::move(v)) {}
    static Value blob(std::string bytes);
};

// One result row: each column's name and value, in result order.
using Record = std::vector<std::pair<std::string, Value>>;

// A row keyed by column name, in insert order.
class Row {
public:
    Row() = default;
    Row(std::initializer_list<std::pair<std::string, Value>> cells) : cells_(cells) {}
    Row &set(std::string column, Value value);
    const std::vector<std::pair<std::string, Value>> &cells() const { return cells_; }

private:
    std::vector<std::pair<std::string, Value>> cells_;
};

struct Settings {
    int pageSize = 0;               // 0: SQLite's default
    bool keepDeletedBytes = true;   // PRAGMA secure_delete=OFF
    bool fastWrites = false;        // PRAGMA synchronous=OFF: same file, written sooner
    bool replaceExisting = false;   // remove an older file and its "-wal", "-shm", "-journal" first
    int userVersion = -1;           // PRAGMA user_version, when not negative
    bool androidMetadata = false;   // android_metadata(locale) with "en_US", as every provider database has
};

class Database {
public:
    explicit Database(const std::string &path, const Settings &settings = {});
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const std::string &path() const { return path_; }

    void exec(const std::string &sql);
    void create(const Layout &layout) { exec(layout.createSql()); }
    // Inserts a row; returns its rowid. Statements are prepared once per
    // table and column list.
    std::int64_t insert(const std::string &table, const Row &row);
    // Inserts values into the named columns in order (comma-separated).
    std::int64_t insert(const std::string &table, const std::string &columns, const std::vector<Value> &values);
    // First column of the first row, or 0 without a row.
    std::int64_t scalar(const std::string &sql);
    // Every row of a query, each value in the storage class SQLite gives it.
    std::vector<Record> select(const std::string &sql);

    void begin() { exec("BEGIN"); }
    void commit() { exec("COMMIT"); }

    // Switches to WAL and checkpoints everything so far into the main file:
    // what is written afterwards stays in "-wal" when closed with keepWal.
    void startWalTail();
    // Closes the file; with keepWal the "-wal" and "-shm" stay (no
    // checkpoint on close), as a running phone leaves them.
    void close(bool keepWal = false);

private:
    sqlite3_stmt *statementFor(const std::string &sql);
    [[noreturn]] void fail(const std::string &what);

    sqlite3 *db_ = nullptr;
    std::string path_;
    std::map<std::string, sqlite3_stmt *> statements_;
};

// One-shot helpers on a file (created when missing).
// Runs statements with SQLite's own settings (deletes may zero the bytes).
void execSql(const std::string &path, const std::string &sql);
// Runs statements with secure_delete off, so deleted rows' bytes stay.
void deleteRows(const std::string &path, const std::string &sql);

}  // namespace androiddb

#endif

#include "androiddb/Database.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace androiddb {

namespace {

// Android registers these collations; the contacts schema names them.
int compareBytes(void *, int leftLength, const void *left, int rightLength, const void *right) {
    // Orders by the shared prefix byte for byte, then puts the shorter value first: comparing "ab"
    // with "abc" finds the first 2 bytes equal and returns 2 - 3 = -1.
    const int common = leftLength < rightLength ? leftLength : rightLength;
    const int order = std::memcmp(left, right, static_cast<size_t>(common));
    return order != 0 ? order : leftLength - rightLength;
}

// Binds one value at a 1-based parameter index. Texts and blobs use SQLITE_TRANSIENT, so SQLite
// copies the bytes and the Value need not outlive the statement.
void bind(sqlite3_stmt *statement, int at, const Value &value) {
    switch (value.kind) {
    case Value::Kind::Null: sqlite3_bind_null(statement, at); break;
    case Value::Kind::Integer: sqlite3_bind_int64(statement, at, value.integer); break;
    case Value::Kind::Real: sqlite3_bind_double(statement, at, value.real); break;
    case Value::Kind::Text:
        sqlite3_bind_text(statement, at, value.bytes.data(), static_cast<int>(value.bytes.size()), SQLITE_TRANSIENT);
        break;
    case Value::Kind::Blob:
        sqlite3_bind_blob(statement, at, value.bytes.data(), static_cast<int>(value.bytes.size()), SQLITE_TRANSIENT);
        break;
    }
}

}  // namespace

Value Value::blob(std::string bytes) {
    Value value;
    value.kind = Kind::Blob;
    value.bytes = std::move(bytes);
    return value;
}

// A column already present is overwritten in place and keeps its position; a new column is
// appended. Cells therefore stay in first-set order, and insert(table, row) lists columns in that
// order.
Row &Row::set(std::string column, Value value) {
    for (auto &cell : cells_)
        if (cell.first == column) {
            cell.second = std::move(value);
            return *this;
        }
    cells_.emplace_back(std::move(column), std::move(value));
    return *this;
}

Database::Database(const std::string &path, const Settings &settings) : path_(path) {
    // Removing the side files as well keeps a stale WAL or journal from being applied to the new
    // database.
    if (settings.replaceExisting)
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still return a handle that carries the error text and must be closed;
        // without a handle only the result code can be described.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open " + path + ": " + message);
    }
    for (const char *name : {"PHONEBOOK", "LOCALIZED", "UNICODE"})
        sqlite3_create_collation(db_, name, SQLITE_UTF8, nullptr, compareBytes);
    std::string pragmas;
    if (settings.pageSize > 0) pragmas += "PRAGMA page_size=" + std::to_string(settings.pageSize) + ";";
    if (settings.keepDeletedBytes) pragmas += "PRAGMA secure_delete=OFF;";
    if (settings.fastWrites) pragmas += "PRAGMA synchronous=OFF;";
    if (settings.userVersion >= 0) pragmas += "PRAGMA user_version=" + std::to_string(settings.userVersion) + ";";
    if (!pragmas.empty()) exec(pragmas);
    if (settings.androidMetadata) exec("CREATE TABLE android_metadata (locale TEXT);"
                                       "INSERT INTO android_metadata VALUES('en_US');");
}

// After close() the cache is empty and db_ is null, so nothing is finalized or closed twice.
Database::~Database() {
    for (auto &entry : statements_) sqlite3_finalize(entry.second);
    if (db_) sqlite3_close(db_);
}

void Database::fail(const std::string &what) {
    throw std::runtime_error(path_ + ": " + what + ": " + sqlite3_errmsg(db_));
}

void Database::exec(const std::string &sql) {
    char *message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "error";
        sqlite3_free(message);
        throw std::runtime_error(path_ + ": " + text + " in: " + sql.substr(0, 200));
    }
}

// A reused statement is reset and its old bindings cleared before it is returned, so every
// parameter must be bound afresh.
sqlite3_stmt *Database::statementFor(const std::string &sql) {
    auto found = statements_.find(sql);
    if (found != statements_.end()) {
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail("cannot prepare " + sql);
    statements_.emplace(sql, statement);
    return statement;
}

std::int64_t Database::insert(const std::string &table, const std::string &columns, const std::vector<Value> &values) {
    // One placeholder per value, so three values give "VALUES (?,?,?)". Calls with the same table
    // and column list reuse one prepared statement.
    std::string sql = "INSERT INTO " + table + " (" + columns + ") VALUES (";
    for (size_t i = 0; i < values.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_stmt *statement = statementFor(sql);
    for (size_t i = 0; i < values.size(); ++i) bind(statement, static_cast<int>(i) + 1, values[i]);
    const int rc = sqlite3_step(statement);
    // Resetting before the result check leaves the cached statement ready for reuse even when this
    // insert fails and throws.
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) fail("cannot insert into " + table);
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t Database::insert(const std::string &table, const Row &row) {
    std::string columns;
    std::vector<Value> values;
    for (const auto &[column, value] : row.cells()) {
        columns += (columns.empty() ? "" : ",") + column;
        values.push_back(value);
    }
    return insert(table, columns, values);
}

std::int64_t Database::scalar(const std::string &sql) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail("cannot prepare " + sql);
    // Reads only the first column of the first row. A query that returns no row yields 0, which
    // cannot be told apart from a stored zero.
    const std::int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return value;
}

// Collects every row as column-name/value pairs in result order. A NULL column keeps a
// default-constructed Value. Throws unless stepping ends with SQLITE_DONE.
std::vector<Record> Database::select(const std::string &sql) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail("cannot prepare " + sql);
    std::vector<Record> rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        Record row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            Value value;
            const int type = sqlite3_column_type(statement, i);  // before any access converts the value
            const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, i));
            const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, i));
            switch (type) {
            case SQLITE_INTEGER: value = Value(static_cast<long long>(sqlite3_column_int64(statement, i))); break;
            case SQLITE_FLOAT: value = Value(sqlite3_column_double(statement, i)); break;
            case SQLITE_TEXT: value = Value(std::string(bytes ? bytes : "", size)); break;
            case SQLITE_BLOB: value = Value::blob(std::string(bytes ? bytes : "", size)); break;
            default: break;
            }
            row.emplace_back(sqlite3_column_name(statement, i), std::move(value));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) fail("cannot read " + sql);
    return rows;
}

// WAL mode with automatic checkpoints off keeps every later write in the WAL. The TRUNCATE
// checkpoint first moves earlier content into the main file and empties the WAL, so the WAL holds
// only what follows this call.
void Database::startWalTail() { exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA wal_checkpoint(TRUNCATE);"); }

void Database::close(bool keepWal) {
    if (!db_) return;
    // sqlite3_close refuses to close while prepared statements remain, so the cache is finalized
    // and emptied first. If closing still fails, db_ stays set and the destructor tries again.
    for (auto &entry : statements_) sqlite3_finalize(entry.second);
    statements_.clear();
    // Without this SQLite checkpoints the WAL into the main file and
    // deletes it when the last connection closes.
    if (keepWal) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const int rc = sqlite3_close(db_);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot close " + path_);
    db_ = nullptr;
}

void execSql(const std::string &path, const std::string &sql) {
    Settings settings;
    settings.keepDeletedBytes = false;
    Database(path, settings).exec(sql);
}

void deleteRows(const std::string &path, const std::string &sql) { Database(path).exec(sql); }

}  // namespace androiddb

#include "DemoSqlite.h"

#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

namespace phonesim::demo {

namespace {

// Android registers these collations; the contacts schema names them.
int compareBytes(void*, int leftLength, const void* left, int rightLength, const void* right)
{
    // Orders by raw bytes over the shorter length, and the shorter value comes first on a tie. For
    // example, "ab" against "abc" finds 2 equal bytes and returns 2 - 3 = -1.
    int common = leftLength < rightLength ? leftLength : rightLength;
    int order = std::memcmp(left, right, static_cast<std::size_t>(common));
    if (order != 0)
        return order;
    return leftLength - rightLength;
}

}  // namespace

DemoDb::DemoDb(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

DemoDb::~DemoDb()
{
    // Statements must be finalized first, because sqlite3_close refuses to close a connection that
    // still has unfinalized statements.
    for (auto& entry : statements_)
        sqlite3_finalize(entry.second);
    if (db_)
        sqlite3_close(db_);
}

std::unique_ptr<DemoDb> DemoDb::create(const std::string& path, int userVersion, std::string* error)
{
    // A leftover -wal or -journal beside a new file could be replayed into it, so every companion
    // goes too. A remove that fails on a missing file is ignored.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::remove((path + suffix).c_str());
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        *error = "cannot create " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    // The collations must exist before any CREATE TABLE names them, or schema statements fail.
    for (const char* name : {"PHONEBOOK", "LOCALIZED", "UNICODE"})
        sqlite3_create_collation(db, name, SQLITE_UTF8, nullptr, compareBytes);
    std::unique_ptr<DemoDb> result(new DemoDb(db, path));
    // Deleted rows must keep their bytes, and freed pages must stay in the
    // file, or there is nothing for the carver to find.
    result->exec("PRAGMA page_size=4096; PRAGMA auto_vacuum=NONE; PRAGMA secure_delete=OFF;"
                 "PRAGMA journal_mode=DELETE; PRAGMA user_version=" +
                 std::to_string(userVersion) + ";");
    // Failures of these setup statements are not returned here; they wait in firstError_ until
    // finish().
    result->exec("CREATE TABLE android_metadata (locale TEXT);"
                 "INSERT INTO android_metadata VALUES('en_US');");
    return result;
}

void DemoDb::fail(const std::string& what)
{
    // Keeping only the first error stops later failures it caused from hiding the real cause.
    if (firstError_.empty())
        firstError_ = path_ + ": " + what + ": " + sqlite3_errmsg(db_);
}

void DemoDb::exec(const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The SQL is cut to 120 characters so a long multi-statement script does not swamp the
        // message.
        if (firstError_.empty())
            firstError_ = path_ + ": " + (message ? message : "error") + " in: " + sql.substr(0, 120);
    }
    sqlite3_free(message);
}

sqlite3_stmt* DemoDb::statementFor(const std::string& sql)
{
    auto found = statements_.find(sql);
    if (found != statements_.end())
        return found->second;
    sqlite3_stmt* statement = nullptr;
    // A failed prepare is not cached, so a later call with the same SQL tries again; fail() keeps
    // the first message.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        fail("cannot prepare " + sql.substr(0, 120));
        return nullptr;
    }
    statements_.emplace(sql, statement);
    return statement;
}

std::int64_t DemoDb::insert(const std::string& table, const SqlRow& row)
{
    // For a row of ("address", "x") and ("date", 5), this builds "INSERT INTO sms(address,date)
    // VALUES(?,?)".
    std::string sql = "INSERT INTO " + table + "(";
    std::string marks;
    for (std::size_t i = 0; i < row.size(); ++i) {
        sql += (i ? "," : "") + std::string(row[i].first);
        marks += i ? ",?" : "?";
    }
    sql += ") VALUES(" + marks + ")";
    sqlite3_stmt* statement = statementFor(sql);
    if (!statement)
        return -1;
    // A cached statement must be reset after its last step before it can run again. Every index is
    // rebound below, so no binding from an earlier row survives.
    sqlite3_reset(statement);
    for (std::size_t i = 0; i < row.size(); ++i) {
        const SqlValue& value = row[i].second;
        int index = static_cast<int>(i) + 1;
        switch (value.kind) {
        case SqlValue::Kind::Null: sqlite3_bind_null(statement, index); break;
        case SqlValue::Kind::Integer: sqlite3_bind_int64(statement, index, value.integer); break;
        case SqlValue::Kind::Real: sqlite3_bind_double(statement, index, value.real); break;
        case SqlValue::Kind::Text:
            // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on the
            // row outliving this call.
            sqlite3_bind_text(statement, index, value.text.data(), static_cast<int>(value.text.size()),
                              SQLITE_TRANSIENT);
            break;
        }
    }
    if (sqlite3_step(statement) != SQLITE_DONE) {
        fail("cannot insert into " + table);
        return -1;
    }
    // On success this is the rowid SQLite just assigned; on failure callers get -1.
    return sqlite3_last_insert_rowid(db_);
}

void DemoDb::startWalTail()
{
    // With automatic checkpoints off, pages written after the TRUNCATE checkpoint stay in -wal.
    // The checkpoint itself copies everything so far into the main file and empties the log.
    exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    exec("PRAGMA wal_checkpoint(TRUNCATE);");
}

bool DemoDb::finish(bool keepWal, unsigned mode, std::string* error)
{
    for (auto& entry : statements_)
        sqlite3_finalize(entry.second);
    statements_.clear();
    if (keepWal) {
        // Without this SQLite checkpoints the WAL into the main file and
        // deletes it when the last connection closes.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // db_ is cleared so the destructor does not close the connection a second time.
    int rc = sqlite3_close(db_);
    db_ = nullptr;
    if (rc != SQLITE_OK && firstError_.empty())
        firstError_ = path_ + ": cannot close the database";
    // On an error the modes are left as created.
    if (!firstError_.empty()) {
        *error = firstError_;
        return false;
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string file = path_ + suffix;
        struct stat st {};
        // stat skips companions that are absent, such as -wal after a normal close.
        if (stat(file.c_str(), &st) == 0 && chmod(file.c_str(), mode) != 0) {
            *error = "cannot set the mode of " + file;
            return false;
        }
    }
    return true;
}

}  // namespace phonesim::demo

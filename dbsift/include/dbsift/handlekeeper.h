// A scope guard that releases an SQLite handle when it goes out of scope.
#ifndef DBSIFT_HANDLEKEEPER_H
#define DBSIFT_HANDLEKEEPER_H

#include <sqlite3.h>

namespace dbsift {

struct Sqlite3HandleFree {
    static void release(sqlite3 *handle) noexcept { sqlite3_close(handle); }
};
struct Sqlite3MemHandleFree {
    static void release(char *handle) noexcept { sqlite3_free(handle); }
};
struct Sqlite3TableHandleFree {
    static void release(char **handle) noexcept { sqlite3_free_table(handle); }
};
struct Sqlite3StmtHandleFree {
    static void release(sqlite3_stmt *handle) noexcept { sqlite3_finalize(handle); }
};

// Holds a handle and releases it with Policy on destruction. The release
// functions are noexcept, so a throwing release terminates the process.
template <typename Handle, typename Policy>
class HandleKeeper {
public:
    HandleKeeper() = default;
    explicit HandleKeeper(Handle handle) : handle_(handle) {}
    ~HandleKeeper() { release(); }
    HandleKeeper(const HandleKeeper &) = delete;
    HandleKeeper &operator=(const HandleKeeper &) = delete;

    Handle get() const { return handle_; }
    // For out-parameters of the SQLite functions.
    Handle *out() { release(); return &handle_; }
    void release() noexcept {
        if (handle_) {
            Policy::release(handle_);
            handle_ = nullptr;
        }
    }

private:
    Handle handle_ = nullptr;
};

using DatabaseKeeper = HandleKeeper<sqlite3 *, Sqlite3HandleFree>;
using ErrorTextKeeper = HandleKeeper<char *, Sqlite3MemHandleFree>;
using TableKeeper = HandleKeeper<char **, Sqlite3TableHandleFree>;
using StatementKeeper = HandleKeeper<sqlite3_stmt *, Sqlite3StmtHandleFree>;

}  // namespace dbsift

#endif

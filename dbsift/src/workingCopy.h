// A private copy of one pulled database for SQL.
#ifndef DBSIFT_WORKINGCOPY_H
#define DBSIFT_WORKINGCOPY_H

#include <filesystem>
#include <string>

#include "dbsift/handlekeeper.h"

namespace dbsift {

// The pulled database with its "-wal" and "-journal", copied into a folder
// of its own under the temporary directory and opened there. SQLite may
// roll back a hot journal or apply a write-ahead log when it reads: it does
// so in the copy, so SQL sees the committed rows while the pulled files
// keep the bytes the carver reads. The folder goes with the object.
class WorkingCopy {
public:
    explicit WorkingCopy(const std::string &pulled);
    ~WorkingCopy();
    WorkingCopy(const WorkingCopy &) = delete;
    WorkingCopy &operator=(const WorkingCopy &) = delete;

    // nullptr when the pulled files could not be copied or opened.
    sqlite3 *database() const { return database_.get(); }

private:
    bool copyAll(const std::string &pulled);

    std::filesystem::path folder_;
    DatabaseKeeper database_;
};

}  // namespace dbsift

#endif

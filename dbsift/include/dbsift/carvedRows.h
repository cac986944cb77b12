// Deleted text messages and calls as the schema-aware carver recovers them,
// read by column name from the file's own table definitions, so that every
// layout (AOSP, Samsung, vendor columns, columns appended by upgrades)
// gives the same fields. A record is kept only when its values fit what
// the columns mean; a field the record does not hold is left empty.
#ifndef DBSIFT_CARVEDROWS_H
#define DBSIFT_CARVEDROWS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <rowcarve/tablecarve.h>

#include "dbsift/export.h"

namespace dbsift {

struct CarvedMessageRow {
    std::optional<int64_t> rowid;
    std::optional<std::string> address;
    std::optional<int64_t> dateMs;  // milliseconds since 1970
    std::optional<int64_t> type;    // 1 received, 2 sent, ...
    std::optional<std::string> body;
};

struct CarvedCallRow {
    std::optional<int64_t> rowid;
    std::optional<std::string> number;
    std::optional<int64_t> dateMs;
    std::optional<int64_t> durationSeconds;
    std::optional<int64_t> type;  // 1 incoming, 2 outgoing, 3 missed, ...
    std::optional<std::string> name;
};

// One record of the sms table, or nullopt when its values do not fit the
// columns' meaning or it holds neither an address nor a body.
DBSIFT_API std::optional<CarvedMessageRow> messageRowOf(const rowcarve::TableDefinition &table,
                                                        const rowcarve::CarvedRecord &record);
// One record of a call table (calls, Samsung's logs), or nullopt when its
// values do not fit, it is not a voice call, or it holds neither a number
// nor a date.
DBSIFT_API std::optional<CarvedCallRow> callRowOf(const rowcarve::TableDefinition &table,
                                                  const rowcarve::CarvedRecord &record);

// How a file's schema is read and its tables carved (replaceable in tests).
struct TableCarver {
    bool (*readSchema)(const char *path, rowcarve::Schema &schema, std::string &error) = rowcarve::readSchemaOfFile;
    bool (*carveTable)(const char *path, const std::string &table, std::vector<rowcarve::CarvedRecord> &records,
                       std::string &error) = rowcarve::carveDeletedRecordsOfFile;
};

// The deleted records of a file. found is false when the file's schema
// cannot be read or has none of the tables (nothing was looked at).
template <typename Row>
struct CarvedRows {
    bool found = false;
    std::vector<Row> rows;
};
DBSIFT_API CarvedRows<CarvedMessageRow> carveDeletedMessages(const std::string &path,
                                                            const TableCarver &carver = {});
DBSIFT_API CarvedRows<CarvedCallRow> carveDeletedCalls(const std::string &path, const TableCarver &carver = {});

}  // namespace dbsift

#endif

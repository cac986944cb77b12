/*
 * librowcarve, schema-aware part: reads the table definitions a SQLite file
 * carries in its own sqlite_master and recovers the deleted records of any
 * rowid table, whatever its layout, from the file, its "-wal" and its
 * rollback "-journal".
 *
 * C++ interface: the results are plain values owned by the caller. Every
 * entry point may be called from several threads at once; none throws for
 * bad input (a damaged file gives fewer results or an error text).
 */
#ifndef ROWCARVE_TABLECARVE_H
#define ROWCARVE_TABLECARVE_H

#include "rowcarve/rowcarve.h"  // ROWCARVE_API

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rowcarve {

// How SQLite stores a column's values (its type affinity).
enum class Affinity { Integer, Text, Blob, Real, Numeric };

struct ColumnDefinition {
    std::string name;
    std::string declaredType;  // as written, possibly empty
    Affinity affinity = Affinity::Blob;
    bool notNull = false;
    bool rowidAlias = false;   // INTEGER PRIMARY KEY: the record holds NULL, the rowid is the value
};

struct TableDefinition {
    std::string name;
    std::string sql;
    uint32_t rootPage = 0;
    bool withoutRowid = false;
    std::vector<ColumnDefinition> columns;
    // Index of the rowid alias column, or -1.
    int rowidAliasColumn() const;
};

// What the file says about itself and its tables. Indexes and other
// b-trees are listed by their root pages only.
struct Schema {
    uint32_t pageSize = 0;
    uint32_t usableSize = 0;
    int textEncoding = 1;  // 1 UTF-8, 2 UTF-16le, 3 UTF-16be
    std::vector<TableDefinition> tables;
    std::vector<uint32_t> otherRootPages;
    // True when part of sqlite_master could not be read (some tables may be missing).
    bool damaged = false;

    const TableDefinition *table(const std::string &name) const;  // case-insensitive
};

// Reads the schema of an in-memory image of a database file (the "-wal"
// may be given too: its committed pages are the newest). Returns false with
// error set when the bytes are not a SQLite database at all.
ROWCARVE_API bool readSchema(const unsigned char *file, size_t fileLength, const unsigned char *wal,
                                 size_t walLength, Schema &schema, std::string &error);

// The same for a file on disk, with the "-wal" beside it when present.
ROWCARVE_API bool readSchemaOfFile(const char *path, Schema &schema, std::string &error);

// One value of a carved record. Missing: the bytes that held it are gone
// (overwritten when the row was freed); it is not NULL, it is unknown.
struct CarvedValue {
    enum class Kind { Missing, Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Missing;
    int64_t integer = 0;
    double real = 0;
    std::string bytes;  // text (valid UTF-8, bad bytes replaced by U+FFFD) or blob
    bool operator==(const CarvedValue &other) const;
};

// Where a record was found: a freeblock of a live leaf; the unallocated
// space of a live leaf or interior page (between its cell pointers and its
// cells); a freed page; a "-wal" frame (or the file's own copy of a page a
// frame replaced); a rollback "-journal".
enum class CarveSource { Freeblock, Unallocated, Freelist, Wal, Journal };
// "freeblock", "unallocated", "freelist", "wal", "journal".
ROWCARVE_API const char *carveSourceName(CarveSource source);

struct CarvedRecord {
    std::string table;
    std::optional<int64_t> rowid;  // empty when the bytes that held it are gone
    // One value per column of the record (fewer than the table's columns
    // for rows written before columns were added).
    std::vector<CarvedValue> values;
    CarveSource source = CarveSource::Freeblock;
    // Where the cell starts: in the "-journal" for journal records; in the
    // "-wal" for wal records found there, and in the database file for
    // those found in a page copy there that the "-wal" replaced; in the
    // database file otherwise.
    int64_t offset = 0;
};

struct CarveInput {
    const unsigned char *file = nullptr;
    size_t fileLength = 0;
    const unsigned char *wal = nullptr;  // optional
    size_t walLength = 0;
    const unsigned char *journal = nullptr;  // optional
    size_t journalLength = 0;
};

// The deleted records of one table (table empty: of every rowid table).
// Records equal to a live row (rowid and values) are not reported, and each
// record is reported once. Returns false with error set when the file is
// not a SQLite database or the table is not in its schema.
ROWCARVE_API bool carveDeletedRecords(const CarveInput &input, const std::string &table,
                                          std::vector<CarvedRecord> &records, std::string &error);

// The same for a file on disk; its "-wal" and "-journal" beside it are read
// when present.
ROWCARVE_API bool carveDeletedRecordsOfFile(const char *path, const std::string &table,
                                                std::vector<CarvedRecord> &records, std::string &error);

}  // namespace rowcarve

#endif

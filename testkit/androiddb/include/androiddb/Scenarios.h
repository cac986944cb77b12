// Deleted rows the way a phone leaves them, with the answer key: a table
// of one of Android's layouts is filled with rows made by column name, some
// of them are deleted in one of the ways that leave their bytes behind, and
// the kit records every row as SQLite returned it before the delete. A
// carver's output can then be scored field by field (androiddb/Scoring.h).
#ifndef ANDROIDDB_SCENARIOS_H
#define ANDROIDDB_SCENARIOS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "androiddb/Database.h"
#include "androiddb/Layouts.h"

namespace androiddb {

// Where the deleted rows' bytes end up (secure_delete off throughout).
enum class Deletion {
    Freeblocks,  // a fifth of the rows, spread out: their cells become freeblocks in the leaf pages
    FreedPages,  // a run of consecutive rows: whole leaf pages go to the freelist
    Overflow,    // every other row has a text longer than a page; a fifth of the rows deleted
    WalOnly,     // rows written and deleted after the last checkpoint: only the "-wal" holds them
};
const char *deletionName(Deletion deletion);
std::vector<Deletion> allDeletions();

// One row of the table as SQLite returned it before the delete: the row id
// and every column by name (defaults included).
struct KeyRow {
    std::int64_t rowid = 0;
    Record values;
    // For a deleted row: whether its texts and blobs still lie in the file
    // or its "-wal" after the delete (SQLite may have written over them
    // when it moved other cells).
    bool intact = true;
    // The value of a column, or nullptr when the table has no such column.
    const Value *value(const std::string &column) const;
};

// What a scenario left in the file: the rows still in the table and the
// rows deleted from it.
struct AnswerKey {
    std::string table;
    std::vector<KeyRow> live;
    std::vector<KeyRow> deleted;
};

// Makes row `index` (from 0) of a table; longText asks for a text column
// long enough to need overflow pages. Columns the table lacks are left out
// by the scenario, so one maker serves every layout of a kind.
using RowMaker = std::function<Row(int index, bool longText)>;

struct Scenario {
    const Layout *layout = nullptr;
    RowMaker makeRow;
    Deletion deletion = Deletion::Freeblocks;
    int rows = 300;  // enough that a delete rebalances few of the pages
    int pageSize = 4096;
    // Statements run before the table is made (other tables of the file).
    std::string setupSql;
    // When not empty, the table is made by these statements (a virtual
    // table whose content table is the layout) and rows go into insertTable.
    std::string createSql;
    std::string insertTable;
    // When above 0: the table is made with its row id and first
    // upgradeAfter columns, half the rows are written, the remaining
    // columns are appended with ALTER TABLE as an upgrade does, and the
    // other half is written.
    size_t upgradeAfter = 0;
};

// Writes the scenario into a new file at path (an older file and its
// "-wal" are replaced) and returns its answer key. A WalOnly scenario
// leaves "-wal" and "-shm" beside the file.
AnswerKey writeScenario(const std::string &path, const Scenario &scenario);

// Whether a row's stored values are still somewhere in bytes (a file and
// its "-wal" read whole): what a carver can recover whole at best. values
// are those the row's record holds, in column order (NULL in the row id's
// column aliasColumn, or -1). The record's values are looked for in the
// pieces SQLite cuts it into (the part on the cell's page, then one piece
// per overflow page), each whole, as texts shared with other rows prove
// nothing alone. The record's header is left out: a freeblock header may
// have been written over its first bytes. A record whose values take no
// bytes (NULLs only, the row id aside) has nothing to remain.
bool storedValuesRemain(const std::vector<Value> &values, int aliasColumn, int pageSize, const std::string &bytes);

// Row makers for the tables Android's analyses read; the values depend
// only on the index. Dates fall on whole seconds, as a carver that reads
// them into seconds must not be marked wrong for the milliseconds.
namespace rows {
RowMaker sms();
RowMaker calls();               // calls (and Samsung's logs, as voice calls)
RowMaker contactsData();        // data: a name, phone or e-mail row of raw contacts in turn
RowMaker whatsappLegacy();      // messages
RowMaker whatsappMessage();     // message
RowMaker whatsappFullText();    // a full-text table's content, fts_jid and fts_namespace
// The maker that fits the layout's table, by its name.
RowMaker forLayout(const Layout &layout);
}  // namespace rows

}  // namespace androiddb

#endif

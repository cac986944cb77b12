// Table definitions from a SQLite file's own sqlite_master.
#ifndef ROWCARVE_SCHEMA_READER_H
#define ROWCARVE_SCHEMA_READER_H

#include "SqliteFile.h"
#include "rowcarve/tablecarve.h"

#include <optional>
#include <string>

namespace rowcarve {

// SQLite's affinity rule for a declared column type.
Affinity affinityOf(const std::string &declaredType);

// The columns of a CREATE TABLE statement, as SQLite stores them in a
// record; nothing for CREATE VIRTUAL TABLE, CREATE TABLE ... AS SELECT, or
// a statement that cannot be read.
std::optional<TableDefinition> parseCreateTable(const std::string &sql);

// sqlite_master read through the view (page 1 and the pages it links to).
Schema readSchemaFrom(const PageView &view);

}  // namespace rowcarve

#endif

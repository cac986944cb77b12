// Scoring a carver against a scenario's answer key. A carver is any
// function from a database file to the records it recovered; each record
// names the fields it claims by column name, and every claimed field is
// compared with what was inserted.
#ifndef ANDROIDDB_SCORING_H
#define ANDROIDDB_SCORING_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "androiddb/Database.h"
#include "androiddb/Scenarios.h"

namespace androiddb {

// One recovered record: the table it claims to come from (empty: any) and
// its fields by column name. Fields a carver could not read are left out.
struct Recovered {
    std::string table;
    Record fields;
};

using Carver = std::function<std::vector<Recovered>(const std::string &path)>;

struct Score {
    size_t deleted = 0;      // deleted rows in the key
    size_t intact = 0;       // of those, rows whose bytes are still in the file
    size_t correctIntact = 0;  // intact rows recovered whole
    size_t recovered = 0;    // records the carver returned for the table
    size_t correct = 0;      // records whose every field equals a deleted row not matched before
    size_t duplicates = 0;   // records equal to a deleted row already matched
    size_t liveCopies = 0;   // records equal to a row still in the table
    size_t wrongFields = 0;  // records that agree with a deleted row on some fields but not all
    size_t noise = 0;        // the rest (and records without fields)

    // Deleted rows recovered whole; 0 without deleted rows.
    double recall() const;
    // The same over the rows whose bytes are intact.
    double recallIntact() const;
    // Share of the returned records that are a deleted row recovered whole;
    // 1 when nothing was returned.
    double precision() const;
    Score &operator+=(const Score &other);
};

// Equal storage class and equal value (texts and blobs byte for byte).
bool sameValue(const Value &left, const Value &right);

Score score(const AnswerKey &key, const std::vector<Recovered> &records);

}  // namespace androiddb

#endif

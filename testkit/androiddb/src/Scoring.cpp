/*
 * Scores recovered records against an answer key of deleted and live rows. score walks each
 * recovered record once and compares its fields with every deleted row through agreeingFields and
 * sameValue. It puts each counted record into exactly one bucket: correct, duplicate, live copy,
 * wrong fields or noise. A vector of matched flags, local to each call, lets each deleted row be
 * credited only once. Score totals can be pooled with operator+=, and recall, recallIntact and
 * precision turn them into ratios.
 */
#include "androiddb/Scoring.h"

#include <algorithm>

namespace androiddb {

// Values of different kinds never match, so the text "1" is not the integer 1. Text and blob
// compare their bytes, and reals compare with plain ==.
bool sameValue(const Value &left, const Value &right) {
    if (left.kind != right.kind) return false;
    switch (left.kind) {
    case Value::Kind::Null: return true;
    case Value::Kind::Integer: return left.integer == right.integer;
    case Value::Kind::Real: return left.real == right.real;
    case Value::Kind::Text:
    case Value::Kind::Blob: return left.bytes == right.bytes;
    }
    return false;
}

// With no deleted rows recall is 0 rather than a division by zero; 2 correct of 3 deleted gives
// 0.667.
double Score::recall() const { return deleted ? static_cast<double>(correct) / static_cast<double>(deleted) : 0; }

double Score::recallIntact() const {
    return intact ? static_cast<double>(correctIntact) / static_cast<double>(intact) : 0;
}

// Precision is 1 when nothing was recovered, since no record was claimed and so none was wrong.
double Score::precision() const {
    return recovered ? static_cast<double>(correct) / static_cast<double>(recovered) : 1;
}

// Adds every counter, so the ratios of pooled scores come from the totals and not from an average
// of per-key ratios.
Score &Score::operator+=(const Score &other) {
    deleted += other.deleted;
    intact += other.intact;
    correctIntact += other.correctIntact;
    recovered += other.recovered;
    correct += other.correct;
    duplicates += other.duplicates;
    liveCopies += other.liveCopies;
    wrongFields += other.wrongFields;
    noise += other.noise;
    return *this;
}

namespace {

// How many of the record's fields the row has with an equal value.
size_t agreeingFields(const Recovered &record, const KeyRow &row) {
    size_t agreeing = 0;
    for (const auto &[column, value] : record.fields) {
        // A column the key row lacks, or one holding a different value, adds nothing to the count.
        const Value *inserted = row.value(column);
        if (inserted && sameValue(*inserted, value)) ++agreeing;
    }
    return agreeing;
}

}  // namespace

Score score(const AnswerKey &key, const std::vector<Recovered> &records) {
    Score result;
    result.deleted = key.deleted.size();
    for (const KeyRow &row : key.deleted) result.intact += row.intact;
    // matched[i] marks a deleted row that is already credited, so a later whole match with it
    // counts as a duplicate.
    std::vector<bool> matched(key.deleted.size(), false);
    for (const Recovered &record : records) {
        // A record with no table name is scored as if it came from the key's table. A record
        // naming another table is skipped and not counted as recovered.
        if (!record.table.empty() && record.table != key.table) continue;
        ++result.recovered;
        const size_t fields = record.fields.size();
        // An empty record would agree with every row (0 of 0 fields), so it is counted as noise
        // before any matching.
        if (fields == 0) {
            ++result.noise;
            continue;
        }
        // A whole match with a row not matched yet counts first, so that a
        // row present twice in the key is not taken for a duplicate.
        size_t best = 0;
        bool whole = false, wholeAgain = false;
        for (size_t i = 0; i < key.deleted.size(); ++i) {
            const size_t agreeing = agreeingFields(record, key.deleted[i]);
            best = std::max(best, agreeing);
            // A whole match needs only the fields the record has to equal the row; fields the
            // record omits are not checked, so a partial record can be whole.
            if (agreeing != fields) continue;
            if (!matched[i]) {
                matched[i] = true;
                whole = true;
                result.correctIntact += key.deleted[i].intact;
                break;
            }
            // The loop goes on looking for an unmatched row with the same values, which could
            // still make this record correct.
            wholeAgain = true;
        }
        if (whole) {
            ++result.correct;
            continue;
        }
        if (wholeAgain) {
            ++result.duplicates;
            continue;
        }
        bool live = false;
        // Live rows are checked only once no deleted row matched wholly: the recovered values then
        // belong to a row that is still present.
        for (const KeyRow &row : key.live) live = live || agreeingFields(record, row) == fields;
        if (live) ++result.liveCopies;
        else if (best > 0) ++result.wrongFields;
        else ++result.noise;
    }
    return result;
}

}  // namespace androiddb

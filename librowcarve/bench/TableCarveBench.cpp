// The schema-aware carve measured on generated databases (not run by ctest):
//   rowcarve_table_bench [--seed N] [--files N] [--megabytes N] [--corpus DIR]
// Random schemas (every declared type, NULLs, long texts on overflow pages,
// up to 40 columns, rowid alias or not, 512- to 4096-byte pages), a fifth of
// the rows deleted with secure_delete off, some files with rows only in the
// "-wal". Prints recall and precision overall and per source, then the
// carve's throughput against zlib's crc32 over the same file on one core,
// and beside it against a byte-at-a-time CRC-32.
// A record is right when every field it holds equals the row's ("exact")
// or every field it knows does, the rest marked unknown ("partial"); each
// deleted row is credited to one record at most.
// Diagnostics on standard error: SHOW_PHANTOMS=1 lists wrong records and
// keeps the files in KEEP_FOLDER, SHOW_MISSED=1 lists intact deleted rows
// not found whole, SHOW_LIVE=1 records that fit a live row.
// With --corpus (the SQLite Forensic Corpus folder, its score_carver.py in
// the folder above), the `rowcarve table` command is scored on its
// categories 0C, 0D and 0E.
#include "rowcarve/tablecarve.h"

#include "androiddb/Database.h"
#include "androiddb/Files.h"
#include "androiddb/Scenarios.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using androiddb::Database;
using androiddb::Value;
using rowcarve::CarvedRecord;
using rowcarve::CarvedValue;

struct Column {
    std::string type;
    bool notNull = false;
};

struct Row {
    int64_t rowid;
    std::vector<Value> values;  // every column; the alias column holds the rowid
};

// Compares by kind first, then by value, so a carved Missing value or a kind mismatch never
// matches. The one exception is a REAL expectation. For example, an expected 1.0 matches a carved
// Integer 1, while 1.5 needs a carved Real equal to 1.5.
bool sameValue(const Value &expected, const CarvedValue &carved) {
    switch (expected.kind) {
    case Value::Kind::Null: return carved.kind == CarvedValue::Kind::Null;
    case Value::Kind::Integer: return carved.kind == CarvedValue::Kind::Integer && carved.integer == expected.integer;
    case Value::Kind::Real:
        // A REAL column keeps whole numbers as integers on disk.
        return (carved.kind == CarvedValue::Kind::Real && carved.real == expected.real) ||
               (carved.kind == CarvedValue::Kind::Integer && static_cast<double>(carved.integer) == expected.real);
    case Value::Kind::Text: return carved.kind == CarvedValue::Kind::Text && carved.bytes == expected.bytes;
    case Value::Kind::Blob: return carved.kind == CarvedValue::Kind::Blob && carved.bytes == expected.bytes;
    }
    // Reached only for a kind that the switch does not list; such a value counts as no match.
    return false;
}

// The pairing below credits Exact records before Partial ones, and None marks a record that is
// paired with no deleted row.
enum class Match { None, Exact, Partial };

// The rowid alias column (aliasColumn, or -1) may be unknown in a record
// whose rowid was overwritten: that alone does not make it partial.
Match match(const CarvedRecord &record, const Row &row, int aliasColumn) {
    // A record with a different number of values than the table has columns never matches any row,
    // whatever its values.
    if (record.values.size() != row.values.size()) return Match::None;
    // A record without a rowid is judged on its values alone; one that carries a rowid must also
    // agree on it.
    if (record.rowid && *record.rowid != row.rowid) return Match::None;
    bool missing = false;
    for (size_t k = 0; k < row.values.size(); ++k) {
        if (record.values[k].kind == CarvedValue::Kind::Missing) {
            // For example, with aliasColumn 0, a record missing only value 0 still returns Exact;
            // missing value 1 as well makes it Partial.
            missing |= static_cast<int>(k) != aliasColumn;
            continue;
        }
        // Any known value that differs rejects the record outright, so Partial never means mostly
        // right, only right where known.
        if (!sameValue(row.values[k], record.values[k])) return Match::None;
    }
    return missing ? Match::Partial : Match::Exact;
}

// Holds one mt19937 that every schema, value and deletion choice in runOne draws from in call
// order. The same seed with the same file count therefore reproduces the same databases.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}
    // Both bounds are inclusive.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    // Picks 2 to 40 columns, each type uniformly from kTypes (the empty string gives a column with
    // no declared type), and makes a fifth of them NOT NULL. It sets alias so that callers know
    // column 0 holds the rowid.
    std::vector<Column> schema(bool &alias) {
        static const char *const kTypes[] = {"INTEGER", "TEXT", "REAL", "BLOB", "NUMERIC", "VARCHAR(20)", "", "INT"};
        std::vector<Column> columns(static_cast<size_t>(between(2, 40)));
        for (Column &c : columns) {
            c.type = kTypes[between(0, 7)];
            c.notNull = chance(0.2);
        }
        alias = chance(0.5);
        // The alias column replaces whatever was drawn for column 0; its values come from the
        // rowid, never from value().
        if (alias) columns[0] = Column{"INTEGER PRIMARY KEY", false};
        return columns;
    }

    std::string text(size_t length) {
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ0123456789";
        std::string t;
        // sizeof kLetters counts the terminating NUL, so sizeof - 2 is the index of the last
        // letter.
        for (size_t i = 0; i < length; ++i) t += kLetters[between(0, sizeof kLetters - 2)];
        // One text in five gets a non-ASCII tail, so its UTF-8 byte length exceeds the requested
        // length.
        if (chance(0.2)) t += "Müller ✓";
        return t;
    }

    Value value(const Column &c) {
        // Only nullable columns get NULLs, at 15%, so a NOT NULL column always gets a value.
        if (!c.notNull && chance(0.15)) return Value(nullptr);
        // The length is 1000 to 6000 in 3% of values and 0 to 60 otherwise; only the branches that
        // build text or blob use it.
        const size_t length = chance(0.03) ? static_cast<size_t>(between(1000, 6000)) : static_cast<size_t>(between(0, 60));
        const std::string &t = c.type;
        if (t == "INTEGER" || t == "INT") {
            const int magnitude = between(0, 5);
            const long long scale[] = {1, 100, 100000, 10000000000LL, 1000000000000000LL, 2};
            // The draw times one of six scales spreads integers over several magnitudes, so
            // records hold integers of different stored widths. For example, magnitude 1 with a
            // draw of 37 gives 3700.
            return Value(static_cast<long long>(between(-1000, 100000)) * scale[magnitude]);
        }
        // The result can be whole: a draw of 32 gives 32/64 + 0.5 = 1.0. SQLite then stores it as
        // an integer, which is why sameValue and the intact check accept that form.
        if (t == "REAL") return Value(between(-100000, 100000) / 64.0 + 0.5);
        // Every blob has at least one byte, the NUL appended at its end.
        if (t == "BLOB") return Value::blob(text(length) + std::string(1, '\0'));
        // The trailing 'x' keeps an all-digit text from looking numeric, so NUMERIC affinity
        // leaves it as text.
        if (t == "NUMERIC") return chance(0.5) ? Value(static_cast<long long>(between(0, 1 << 30))) : Value(text(length) + "x");
        // A column without a declared type gets either text or a real ending in .25, which is
        // never whole and so stays a real on disk.
        if (t.empty()) return chance(0.5) ? Value(between(0, 1000) + 0.25) : Value(text(length));
        // TEXT and VARCHAR(20) land here; SQLite does not enforce the 20, so long texts are stored
        // whole.
        return Value(text(length));
    }

private:
    std::mt19937 random_;
};

// Counts per carve source: records reported, records paired exact or partial, and unpaired records
// that fit a live row.
struct Tally {
    size_t reported = 0, exact = 0, partial = 0, live = 0;
};

struct Totals {
    size_t deleted = 0, foundExact = 0, foundAny = 0;
    size_t intact = 0, intactFoundExact = 0;  // deleted rows whose stored values remain in the files
    // Keyed by carveSourceName; std::map makes printScores list sources in name order.
    std::map<std::string, Tally> bySource;
};

// Column names are c0, c1 and so on, which need no quoting in SQL.
std::string quoted(size_t k) { return "c" + std::to_string(k); }

// One generated database, carved and scored.
void runOne(Generator &g, const std::string &folder, int index, Totals &totals) {
    // alias decides whether column 0 holds the rowid and whether 0 or -1 is passed as the alias
    // column to every match below.
    bool alias = false;
    const std::vector<Column> columns = g.schema(alias);
    // create and names are built in one loop, so names lists columns in the same order as
    // Row::values.
    std::string create = "CREATE TABLE t (", names;
    for (size_t k = 0; k < columns.size(); ++k) {
        create += (k ? ", " : "") + quoted(k) + " " + columns[k].type + (columns[k].notNull ? " NOT NULL" : "");
        names += (k ? ", " : "") + quoted(k);
    }
    create += ")";
    // A quarter of the files put their second batch of rows and the last deletions in the -wal.
    const bool walTail = g.chance(0.25);
    int pageSize = 0;
    // The index keeps the files of one run apart, which matters when they are kept under
    // KEEP_FOLDER.
    const std::string path = folder + "/gen" + std::to_string(index) + ".db";
    // live holds the rows still in the table and deleted holds the rows the carve should find; a
    // row moves from live to deleted, never back.
    std::vector<Row> live, deleted;
    {
        androiddb::Settings settings;
        const int pageSizes[] = {512, 1024, 4096};
        // pageSize outlives the database block because storedValuesRemain needs it for the intact
        // check.
        settings.pageSize = pageSize = pageSizes[g.between(0, 2)];
        settings.replaceExisting = true;
        // Page size 512 holds few columns of a long row: keep rows in reach.
        Database db(path, settings);
        db.exec(create);
        // Each call is one transaction. Rowids are set explicitly from firstRowid, so the ground
        // truth knows them. Without an alias the rowid is inserted as an extra leading column
        // named rowid.
        auto insertRows = [&](int count, int64_t firstRowid) {
            db.begin();
            for (int i = 0; i < count; ++i) {
                Row row{firstRowid + i, {}};
                for (size_t k = 0; k < columns.size(); ++k)
                    row.values.push_back(alias && k == 0 ? Value(static_cast<long long>(row.rowid)) : g.value(columns[k]));
                std::vector<Value> values = row.values;
                if (!alias) values.insert(values.begin(), Value(static_cast<long long>(row.rowid)));
                db.insert("t", alias ? names : "rowid, " + names, values);
                live.push_back(std::move(row));
            }
            db.commit();
        };
        // Moves each live row to deleted with probability 0.2 and removes them all in one DELETE.
        // If none was chosen, no statement runs.
        auto deleteSome = [&]() {
            std::string ids;
            std::vector<Row> kept;
            for (Row &row : live) {
                if (g.chance(0.2)) {
                    ids += (ids.empty() ? "" : ",") + std::to_string(row.rowid);
                    deleted.push_back(std::move(row));
                } else {
                    kept.push_back(std::move(row));
                }
            }
            live = std::move(kept);
            if (!ids.empty()) db.exec("DELETE FROM t WHERE rowid IN (" + ids + ")");
        };
        // The first batch takes rowids 1 to at most 400, so it never reaches 100000.
        insertRows(g.between(50, 400), 1);
        if (walTail) {
            deleteSome();
            db.startWalTail();
            // The WAL batch starts at rowid 100000; the phantom report uses that bound to label a
            // nearest row as from the wal part.
            insertRows(g.between(20, 100), 100000);
        }
        // Runs for every file. On WAL files it picks from both batches, so deleted rows lie in the
        // main file and in the -wal.
        deleteSome();
        // walTail is passed to close; the scoring below reads path-wal only for such files.
        db.close(walTail);
    }
    std::vector<CarvedRecord> records;
    std::string error;
    // The carve reads the file by path, for table t only.
    if (!rowcarve::carveDeletedRecordsOfFile(path.c_str(), "t", records, error)) {
        std::fprintf(stderr, "carve failed: %s\n", error.c_str());
        // A failed carve returns before any counting, so the file adds nothing to the totals and
        // is not removed.
        return;
    }
    totals.deleted += deleted.size();
    // Each deleted row is credited to one record at most: exact records
    // first, then records right in every value they know, each set paired
    // with as many rows as it can be (a record that fits several rows does
    // not take the one another record alone fits).
    std::vector<Match> best(records.size(), Match::None);
    // Per deleted row: whether an exact record was paired with it, and whether any record was.
    std::vector<bool> exactFound(deleted.size(), false), anyFound(deleted.size(), false);
    {
        // exactRows[j] and partialRows[j] list the deleted rows that record j fits exactly or only
        // in its known values.
        std::vector<std::vector<size_t>> exactRows(records.size()), partialRows(records.size());
        for (size_t j = 0; j < records.size(); ++j) {
            // A record whose known values fit a live row as well tells
            // nothing of the deleted one.
            const bool fitsLive = std::any_of(live.begin(), live.end(), [&](const Row &row) {
                return match(records[j], row, alias ? 0 : -1) != Match::None;
            });
            for (size_t i = 0; i < deleted.size(); ++i) {
                const Match m = match(records[j], deleted[i], alias ? 0 : -1);
                if (m == Match::Exact) exactRows[j].push_back(i);
                // Only partial edges are dropped for records that also fit a live row; exact edges
                // are always kept.
                if (m == Match::Partial && !fitsLive) partialRows[j].push_back(i);
            }
        }
        // owner[i] is the index of the record holding deleted row i, or -1 while the row is free.
        std::vector<long> owner(deleted.size(), -1);
        // A bipartite matching by augmenting paths over one edge set. It starts from each record
        // not yet paired; records paired in an earlier pass keep their kind.
        auto pair = [&](const std::vector<std::vector<size_t>> &edges, Match kind) {
            for (size_t j = 0; j < records.size(); ++j) {
                if (best[j] != Match::None || edges[j].empty()) continue;
                // seen is reset for each starting record, so every row is tried at most once per
                // search, which bounds the recursion.
                std::vector<bool> seen(deleted.size(), false);
                // Augmenting path: a row is taken from its record when that
                // record can move to another row of the same kind.
                std::function<bool(size_t)> place = [&](size_t r) {
                    for (size_t i : edges[r]) {
                        // A row held by a record of the other kind is never moved. In the Partial
                        // pass, a row that an exact record holds stays with it, and a partial
                        // record fitting only that row stays unpaired.
                        if (seen[i] || (owner[i] >= 0 && best[static_cast<size_t>(owner[i])] != kind)) continue;
                        seen[i] = true;
                        // A free row is taken at once; otherwise the owner tries to move
                        // elsewhere. For example, if record 0 fits rows {1, 2} and record 1 fits
                        // {1}, record 0 first takes row 1. Record 1 then moves record 0 to row 2
                        // and takes row 1.
                        if (owner[i] < 0 || place(static_cast<size_t>(owner[i]))) {
                            owner[i] = static_cast<long>(r);
                            best[r] = kind;
                            return true;
                        }
                    }
                    return false;
                };
                place(j);
            }
        };
        // Exact runs first, so partial records only get rows left over, or rows they can free by
        // moving other partial records.
        pair(exactRows, Match::Exact);
        pair(partialRows, Match::Partial);
        for (size_t i = 0; i < deleted.size(); ++i) {
            if (owner[i] < 0) continue;
            anyFound[i] = true;
            // A row found by a partial record counts in anyFound but not in exactFound.
            exactFound[i] = best[static_cast<size_t>(owner[i])] == Match::Exact;
        }
    }
    for (size_t j = 0; j < records.size(); ++j) {
        const CarvedRecord &r = records[j];
        // Every record is tallied under its source, whether or not it was paired.
        Tally &tally = totals.bySource[rowcarve::carveSourceName(r.source)];
        ++tally.reported;
        if (best[j] == Match::Exact) ++tally.exact;
        if (best[j] == Match::Partial) ++tally.partial;
        bool isLive = false;
        // Only unpaired records are checked against live rows, so a record is counted as live,
        // phantom or paired, never twice.
        if (best[j] == Match::None)
            for (const Row &row : live)
                if (match(r, row, alias ? 0 : -1) != Match::None) {
                    ++tally.live;
                    isLive = true;
                    if (std::getenv("SHOW_LIVE")) {
                        size_t known = 0;
                        for (const CarvedValue &v : r.values) known += v.kind != CarvedValue::Kind::Missing;
                        // Prints the record's rowid (-1 when it has none), how many of its values
                        // are known, and how many deleted rows it would fit.
                        std::fprintf(stderr, "live %s %s at %lld: rowid %lld, %zu of %zu known, partial of deleted: %zu, exact live: %d\n",
                                     path.c_str(), rowcarve::carveSourceName(r.source), (long long)r.offset,
                                     r.rowid ? (long long)*r.rowid : -1LL, known, r.values.size(),
                                     std::count_if(deleted.begin(), deleted.end(), [&](const Row &d) { return match(r, d, alias ? 0 : -1) != Match::None; }),
                                     (int)(match(r, row, alias ? 0 : -1) == Match::Exact));
                    }
                    // A record fitting several live rows is counted once.
                    break;
                }
        // A phantom is an unpaired record that fits no live row either.
        if (best[j] == Match::None && !isLive && std::getenv("SHOW_PHANTOMS")) {
            std::fprintf(stderr, "phantom in %s (%s at %lld, %zu of %zu values):", path.c_str(),
                         rowcarve::carveSourceName(r.source), static_cast<long long>(r.offset), r.values.size(),
                         columns.size());
            for (const CarvedValue &v : r.values)
                std::fprintf(stderr, " %d:%s", static_cast<int>(v.kind),
                             v.kind == CarvedValue::Kind::Integer ? std::to_string(v.integer).c_str() : v.bytes.substr(0, 12).c_str());
            // The nearest row, and where it differs.
            size_t bestSame = 0;
            const Row *nearest = nullptr;
            // Compares values position by position, up to the shorter length. Strict > keeps the
            // first row with the most equal values, and deleted rows come first, so ties go to
            // them. nearest stays null if no value matches anywhere.
            for (const std::vector<Row> *rows : {&deleted, &live})
                for (const Row &row : *rows) {
                    size_t same = 0;
                    for (size_t k = 0; k < row.values.size() && k < r.values.size(); ++k)
                        same += sameValue(row.values[k], r.values[k]) ? 1 : 0;
                    if (same > bestSame) {
                        bestSame = same;
                        nearest = &row;
                    }
                }
            // The pointer range tells whether nearest lies in deleted; only then does its index
            // give the found status.
            if (nearest && nearest >= deleted.data() && nearest < deleted.data() + deleted.size()) {
                const size_t at = static_cast<size_t>(nearest - deleted.data());
                std::fprintf(stderr, " [record rowid %lld; nearest deleted, found %s]",
                             r.rowid ? static_cast<long long>(*r.rowid) : -1LL,
                             exactFound[at] ? "whole" : anyFound[at] ? "in part" : "not");
            }
            std::fprintf(stderr, "  nearest row %lld (%s): %zu equal; differs at",
                         nearest ? static_cast<long long>(nearest->rowid) : -1LL,
                         nearest && nearest->rowid >= 100000 ? "wal part" : "", bestSame);
            if (nearest)
                for (size_t k = 0; k < nearest->values.size() && k < r.values.size(); ++k)
                    if (!sameValue(nearest->values[k], r.values[k]))
                        std::fprintf(stderr, " %zu(type %s, kind %d)", k, columns[k].type.c_str(),
                                     static_cast<int>(nearest->values[k].kind));
            std::fprintf(stderr, "\n");
        }
    }
    totals.foundExact += static_cast<size_t>(std::count(exactFound.begin(), exactFound.end(), true));
    // What a carver could recover whole at best: rows whose values SQLite
    // has not written over. A REAL column keeps a whole number as an integer.
    const std::string bytes = androiddb::readFile(path) + (walTail ? androiddb::readFile(path + "-wal") : std::string());
    for (size_t i = 0; i < deleted.size(); ++i) {
        // A whole-valued real in a REAL column is converted to the integer SQLite stores, for
        // example 1.0 to 1. storedValuesRemain then looks for the encoding actually on disk.
        std::vector<Value> stored = deleted[i].values;
        for (size_t k = 0; k < stored.size(); ++k)
            if (columns[k].type == "REAL" && stored[k].kind == Value::Kind::Real &&
                stored[k].real == static_cast<double>(static_cast<long long>(stored[k].real)))
                stored[k] = Value(static_cast<long long>(stored[k].real));
        // Rows whose stored values are no longer in the files drop out of intact recall only; they
        // still count in overall recall.
        if (!androiddb::storedValuesRemain(stored, alias ? 0 : -1, pageSize, bytes)) continue;
        ++totals.intact;
        totals.intactFoundExact += exactFound[i] ? 1 : 0;
        if (!exactFound[i] && std::getenv("SHOW_MISSED")) {
            size_t bytes = 0;
            // A rough size: the byte length for text and blob, 8 for every other kind, NULL
            // included.
            for (const Value &v : stored) bytes += v.kind == Value::Kind::Text || v.kind == Value::Kind::Blob ? v.bytes.size() : 8;
            std::fprintf(stderr, "missed %s rowid %lld: %zu columns, about %zu bytes, page %d, %s%s\n", path.c_str(),
                         static_cast<long long>(deleted[i].rowid), stored.size(), bytes, pageSize,
                         anyFound[i] ? "found in part" : "not found", walTail ? ", wal" : "");
            for (const Value &v : stored)
                std::fprintf(stderr, "  %s\n", v.kind == Value::Kind::Integer ? std::to_string(v.integer).c_str()
                                               : v.kind == Value::Kind::Real   ? std::to_string(v.real).c_str()
                                               : v.kind == Value::Kind::Null   ? "NULL"
                                                                               : v.bytes.substr(0, 24).c_str());
        }
    }
    totals.foundAny += static_cast<size_t>(std::count(anyFound.begin(), anyFound.end(), true));
    // With SHOW_PHANTOMS every file stays for inspection; otherwise the database, -wal and -shm
    // are removed.
    if (std::getenv("SHOW_PHANTOMS")) return;
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
}

// Precision per source is exact over reported, then exact plus partial over reported. For example,
// 200 reported, 150 exact and 20 partial give 0.7500 and 0.8500. Every division is guarded against
// zero.
void printScores(const Totals &t, int files) {
    std::printf("generated files: %d, deleted rows: %zu\n", files, t.deleted);
    std::printf("%-12s %9s %7s %8s %5s %10s %17s\n", "source", "reported", "exact", "partial", "live", "precision",
                "precision(+part)");
    size_t reported = 0, exact = 0, partial = 0, live = 0;
    for (const auto &[source, tally] : t.bySource) {
        std::printf("%-12s %9zu %7zu %8zu %5zu %10.4f %17.4f\n", source.c_str(), tally.reported, tally.exact,
                    tally.partial, tally.live, tally.reported ? double(tally.exact) / tally.reported : 0.0,
                    tally.reported ? double(tally.exact + tally.partial) / tally.reported : 0.0);
        reported += tally.reported;
        exact += tally.exact;
        partial += tally.partial;
        live += tally.live;
    }
    std::printf("%-12s %9zu %7zu %8zu %5zu %10.4f %17.4f\n", "all", reported, exact, partial, live,
                reported ? double(exact) / reported : 0.0, reported ? double(exact + partial) / reported : 0.0);
    // Recall divides by all deleted rows of successful carves, including rows whose values were
    // overwritten.
    std::printf("recall: every field (a lost rowid aside) %.4f, at least in part %.4f (of all deleted rows, overwritten ones included)\n",
                t.deleted ? double(t.foundExact) / t.deleted : 0.0, t.deleted ? double(t.foundAny) / t.deleted : 0.0);
    std::printf("recall of intact rows (values still in the files): every field %.4f (%zu of %zu intact rows)\n",
                t.intact ? double(t.intactFoundExact) / t.intact : 0.0, t.intactFoundExact, t.intact);
}

// CRC-32 the classic way, a table lookup a byte: the reference beside
// zlib's crc32, which on CPUs of today reads several bytes a step.
uint32_t crc32ByteAtATime(const std::string &bytes) {
    // The table is built once, on the first call, and reused by later calls.
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // 0xEDB88320 is the reflected CRC-32 polynomial; each entry is eight shift-and-xor
            // steps of the byte value.
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones and inverting at the end gives the standard CRC-32, the same value
    // zlib's crc32 returns when started from 0.
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// An SMS-like table of about the given size, a fifth deleted (or none);
// carve time against crc32 over the same bytes.
void throughput(const std::string &folder, int megabytes, bool deleteFifth) {
    // The database sits in the temporary folder even when KEEP_FOLDER is set, and it is removed at
    // the end.
    const std::string path = folder + "/big.db";
    {
        androiddb::Settings settings;
        settings.replaceExisting = true;
        settings.fastWrites = true;
        Database db(path, settings);
        db.exec("CREATE TABLE sms (_id INTEGER PRIMARY KEY, thread_id INTEGER, address TEXT, person INTEGER, date INTEGER,"
                " date_sent INTEGER DEFAULT 0, protocol INTEGER, read INTEGER DEFAULT 0, status INTEGER DEFAULT -1,"
                " type INTEGER, reply_path_present INTEGER, subject TEXT, body TEXT, service_center TEXT,"
                " locked INTEGER DEFAULT 0, error_code INTEGER DEFAULT 0, seen INTEGER DEFAULT 0)");
        // The fixed seed makes the table independent of --seed and leaves the main generator's
        // sequence untouched.
        Generator g(7);
        // One row per 200 bytes requested; for example, 32 megabytes give 33554432 / 200 = 167772
        // rows.
        const int rows = megabytes * 1024 * 1024 / 200;
        db.begin();
        for (int i = 0; i < rows; ++i)
            db.insert("sms", "thread_id, address, date, type, body",
                      {Value(i % 50), Value("+1555" + std::to_string(1000000 + i % 997)), Value(1372000000000LL + i * 1000LL),
                       Value(1 + i % 2), Value(g.text(static_cast<size_t>(g.between(20, 200))))});
        db.commit();
        if (deleteFifth) db.exec("DELETE FROM sms WHERE _id % 5 = 0");
    }
    // The carve runs on bytes in memory, so reading the file is not part of the timed work.
    const std::string bytes = androiddb::readFile(path);
    rowcarve::CarveInput input;
    input.file = reinterpret_cast<const unsigned char *>(bytes.data());
    input.fileLength = bytes.size();
    // CPU time of this thread: one core, whatever else the machine runs.
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec + t.tv_nsec / 1e9;
    };
    auto seconds = [](double a, double b) { return b - a; };
    // Each time is the minimum over three rounds, starting from a value larger than any round can
    // take.
    double carveSeconds = 1e9, crcSeconds = 1e9, classicSeconds = 1e9;
    size_t found = 0;
    for (int round = 0; round < 3; ++round) {
        const double a = now();
        std::vector<CarvedRecord> records;
        std::string error;
        // The return value is not checked; found comes from the number of records returned.
        rowcarve::carveDeletedRecords(input, "", records, error);
        const double b = now();
        // volatile keeps each checksum from being dropped as unused, so the timed work is really
        // done.
        volatile uLong sum = crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size()));
        (void)sum;
        const double c = now();
        volatile uint32_t classic = crc32ByteAtATime(bytes);
        (void)classic;
        const double d = now();
        carveSeconds = std::min(carveSeconds, seconds(a, b));
        crcSeconds = std::min(crcSeconds, seconds(b, c));
        classicSeconds = std::min(classicSeconds, seconds(c, d));
        found = records.size();
    }
    const double mb = bytes.size() / 1e6;
    // The ratio crcSeconds / carveSeconds equals carve speed over crc32 speed. For example, a
    // carve taking 0.04 s where crc32 takes 0.01 s gives 0.250.
    std::printf("throughput on %.1f MB, %s (%zu deleted records found): carve %.1f MB/s, crc32 %.1f MB/s, ratio %.3f (goal >= 0.25)\n",
                mb, deleteFifth ? "a fifth deleted" : "nothing deleted", found, mb / carveSeconds, mb / crcSeconds,
                crcSeconds / carveSeconds);
    std::printf("  against a byte-at-a-time CRC-32 (%.1f MB/s): ratio %.3f\n", mb / classicSeconds,
                classicSeconds / carveSeconds);
    if (found > 0) std::printf("  carve time per record found: %.2f us\n", carveSeconds * 1e6 / static_cast<double>(found));
    std::remove(path.c_str());
}

// The folder of this program: rowcarve lies beside it.
std::string programFolder() {
    char path[4096];
    // readlink adds no terminating NUL, so the result is built from n, and one byte is reserved.
    // On failure the current folder is used.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string text(path, static_cast<size_t>(n));
    // Without any '/', rfind returns npos and the whole text is returned.
    return text.substr(0, text.rfind('/'));
}

// Wraps the text in single quotes and turns each quote into '\'' (close, escaped quote, reopen);
// for example, it's becomes 'it'\''s'.
std::string shellQuoted(const std::string &text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void scoreCorpus(const std::string &corpus) {
    const std::string scorer = corpus + "/../score_carver.py";
    if (access((corpus + "/0C").c_str(), R_OK) != 0 || access(scorer.c_str(), R_OK) != 0) {
        std::printf("corpus missing: no %s/0C or no score_carver.py beside it\n", corpus.c_str());
        return;
    }
    // The carver command with its {db} placeholder is quoted again as a whole below, so the scorer
    // receives it as a single argument.
    const std::string carver = shellQuoted(programFolder() + "/rowcarve") + " table {db}";
    for (const char *category : {"0C", "0D", "0E"}) {
        const std::string command = "python3 " + shellQuoted(scorer) + " " + shellQuoted(corpus) + " " +
                                    shellQuoted(carver) + " --category " + category + " 2>&1";
        FILE *pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) continue;
        std::string last, line;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            line = buffer;
            // rfind with position 0 is a prefix test; the last matching line wins. A line longer
            // than the buffer arrives in parts, and only a part at the line start can match.
            if (line.rfind("recall=", 0) == 0) last = line;
        }
        pclose(pipe);
        // last keeps its own newline, hence the explicit one only for the no-score case.
        std::printf("corpus %s: %s", category, last.empty() ? "no score\n" : last.c_str());
    }
}

}  // namespace

int main(int argc, char **argv) {
    unsigned seed = 1;
    int files = 60, megabytes = 32;
    std::string corpus;
    // Arguments are read in pairs: a lone trailing flag is ignored, and an unknown flag is skipped
    // with its value. atoi gives 0 for a non-number, so --files x runs no files.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (arg == "--seed") seed = static_cast<unsigned>(value);
        else if (arg == "--files") files = value;
        else if (arg == "--megabytes") megabytes = value;
        else if (arg == "--corpus") corpus = argv[i + 1];
    }
    try {
        androiddb::TempFolder folder("rowcarve-table-bench");
        // With SHOW_PHANTOMS the files are kept in KEEP_FOLDER.
        const std::string keep = std::getenv("KEEP_FOLDER") ? std::getenv("KEEP_FOLDER") : folder.path();
        Generator g(seed);
        Totals totals;
        // Files share one generator and run in order, so each file depends on all the draws made
        // before it.
        for (int i = 0; i < files; ++i) runOne(g, keep, i, totals);
        printScores(totals, files);
        // A value of zero or less for --megabytes skips both throughput runs.
        if (megabytes > 0) {
            throughput(folder.path(), megabytes, true);
            throughput(folder.path(), megabytes, false);
        }
        if (!corpus.empty()) scoreCorpus(corpus);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "rowcarve_table_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Calls: existing calls from every file given (contacts database, call-log
// database), then the calls the carver finds in the same files.
#include <cstdio>
#include <cstring>

#include "dbsift/country.h"
#include "internal.h"

namespace dbsift {

CallAnalysis::CallAnalysis() {
    type_ = kAnalysisCalls;
    sqlCallback_ = &CallAnalysis::rowCallback;
    calcCount_ = sqlTexts("Call", "calc");
    dbAnalyse_ = sqlTexts("Call", "analysis");
}

// Maps the type column's text to CallFlags: "1", "2" and "3" only; null or any other text, such as
// "4", gives kCallOther.
int CallAnalysis::ExplainGenre(const char *text) {
    if (!text) return kCallOther;
    if (std::strcmp(text, "1") == 0) return kCallIncoming;
    if (std::strcmp(text, "2") == 0) return kCallOutgoing;
    if (std::strcmp(text, "3") == 0) return kCallMissed;
    return kCallOther;
}

// SQLite calls this once per result row with context pointing at the analysis as a sqliteAnalysis;
// returning 1 when cancelled stops the query. Columns are matched by name and null values skipped,
// so a column the query lacks leaves that field at its default.
int CallAnalysis::rowCallback(void *context, int count, char **values, char **columns) {
    if (!context) return 0;
    auto *self = static_cast<CallAnalysis *>(static_cast<sqliteAnalysis *>(context));
    if (self->isCancelled()) return 1;

    auto chunk = std::make_shared<callChunk>();
    for (int i = 0; i < count; ++i) {
        const char *value = values[i];
        if (!value) continue;
        const char *column = columns[i];
        if (std::strcmp(column, "datatime") == 0) {
            // The datatime column holds whole seconds since 1970, used without conversion.
            chunk->date = Date(std::chrono::seconds(toInt64(value)));
        } else if (std::strcmp(column, "duration") == 0) {
            const int64_t seconds = toInt64(value);
            // Seconds to milliseconds, e.g. 65 gives 65000; zero or negative gives 0.
            chunk->duration = seconds > 0 ? static_cast<uint64_t>(seconds) * 1000u : 0;
        } else if (std::strcmp(column, "name") == 0) {
            if (auto name = utf8Text(value)) chunk->names = {*name};
        } else if (std::strcmp(column, "number") == 0) {
            std::string number = value;
            // Strips the international prefix so a number matches the same number written without
            // it.
            CCountryCode::EraseArea(number);
            chunk->number = number;
        } else if (std::strcmp(column, "type") == 0) {
            chunk->callFlags = ExplainGenre(value);
        }
    }
    // Kept in datas first, then handed to the callback, the same order the carved calls use.
    self->addData(chunk);
    self->receiveData(chunk);
    return 0;
}

namespace {

// "hh:mm:ss" to milliseconds; fields that do not parse count 0.
uint64_t durationMilliseconds(const char *text) {
    // "0:01:05" gives 65 s, so 65000 ms; sscanf stops at the first field that fails, so "12" reads
    // as 12 hours and the rest stay 0.
    int hours = 0, minutes = 0, seconds = 0;
    if (text) std::sscanf(text, "%d:%d:%d", &hours, &minutes, &seconds);
    int64_t total = static_cast<int64_t>(hours) * 3600 + static_cast<int64_t>(minutes) * 60 + seconds;
    return total > 0 ? static_cast<uint64_t>(total) * 1000u : 0;
}

// A missing type reaches here as 0 and so becomes kCallOther.
int callFlagsOf(int64_t type) {
    switch (type) {
    case 1: return kCallIncoming;
    case 2: return kCallOutgoing;
    case 3: return kCallMissed;
    default: return kCallOther;
    }
}

}  // namespace

// Files whose schema names a call table are read by column name; others
// (schema unreadable) by the fixed-column carver.
void CallAnalysis::AnalysisDeletedData() {
    const AndroidROM rom = converterEnumRom(androidRomType());
    for (const auto &path : files()) {
        if (isCancelled()) return;
        if (!isExistingFile(path)) continue;
        std::vector<CallChunkPtr> deleted;
        int returned = 0;  // the total counts every record returned, skipped ones too
        // found is false when the schema cannot be read or names no call table; then the
        // fixed-column carver is tried instead.
        auto carved = carveDeletedCalls(path, carver().tables);
        if (carved.found) {
            returned = static_cast<int>(carved.rows.size());
            for (const CarvedCallRow &row : carved.rows) {
                auto chunk = std::make_shared<callChunk>();
                if (row.name) chunk->names = {*row.name};
                chunk->number = row.number;
                // A missing duration counts as 0 seconds.
                chunk->duration = static_cast<uint64_t>(row.durationSeconds.value_or(0)) * 1000u;
                if (row.dateMs) chunk->date = dateOfMilliseconds(*row.dateMs);
                chunk->callFlags = callFlagsOf(row.type.value_or(0));
                deleted.push_back(std::move(chunk));
            }
        } else {
            CallHistoryInfo *records = nullptr;
            int found = 0;
            // The fixed-column carver picks its record layout from the Android version and ROM.
            carver().searchCallHistory(androidVersion(), rom, path.c_str(), &records, &found);
            returned = found;
            // records may stay null even when found is nonzero; the loop then reads nothing.
            for (int i = 0; i < found && records; ++i) {
                const CallHistoryInfo &record = records[i];
                // A number or date that is not clean text was read at the wrong place.
                if (!isCleanTextOrNull(record.number) || !isCleanTextOrNull(record.date)) continue;
                auto chunk = std::make_shared<callChunk>();
                // Only the name, free text, is repaired; the number was already required to be
                // clean.
                if (auto name = repairedUtf8Text(record.name)) chunk->names = {*name};
                chunk->number = utf8Text(record.number);
                chunk->duration = durationMilliseconds(record.duration);
                chunk->date = parseLocalDateTime(record.date);
                chunk->callFlags = callFlagsOf(record.type);
                deleted.push_back(std::move(chunk));
            }
            // Runs with the same count whatever the loop skipped, so every record returned goes
            // back through the carver's own free function.
            carver().freeCallHistory(records, found);
        }
        // Raised once per file before acceptDeleted filters anything.
        raiseTotalForCarved(returned);
        for (const CallChunkPtr &chunk : deleted) {
            if (isCancelled()) return;
            // Marked before acceptDeleted sees it, so the filter judges it as a deleted call.
            chunk->isDeleted = true;
            if (!acceptDeleted(chunk)) continue;
            addData(chunk);
            receiveData(chunk);
        }
    }
}

}  // namespace dbsift

// The arrays the entry points hand out: a fixed capacity of records with
// their text arena in front, and the steps every entry point shares.
#ifndef ROWCARVE_RESULT_ARRAY_H
#define ROWCARVE_RESULT_ARRAY_H

#include "FileImage.h"
#include "TextArena.h"
#include "rowcarve/rowcarve.h"

#include <cstddef>

namespace rowcarve {

// Records per result array. The fuzz build makes it small, so a run stays
// fast and the array-full paths are reached often.
#ifdef ROWCARVE_FUZZ_RECORD_CAPACITY
constexpr int kRecordCapacity = ROWCARVE_FUZZ_RECORD_CAPACITY;
#else
constexpr int kRecordCapacity = ROWCARVE_RECORD_CAPACITY;
#endif

// Result arrays carry their text arena in a header just before the first
// record; the free functions release both.
struct alignas(16) ResultArrayHeader {
    TextArena texts;
};
void *newResultArray(size_t recordSize);
TextArena &textsOf(void *records);
void releaseResultArray(void *records);

// Appends when the array has room; false when it is full (or the caller's
// count is out of range), so the carver can stop.
template <typename Record>
bool appendRecord(Record *records, int *count, const Record &record) {
    if (*count < 0 || *count >= kRecordCapacity) return false;
    records[(*count)++] = record;
    return true;
}
// The steps every entry point shares: load the file, allocate the array,
// store it, run the variants. 1 when the file cannot be opened or read.
template <typename Record, typename Carve>
int runSearch(const CarveOptions &options, const char *path, Record **records, int *count, Carve carve) {
    if (records == nullptr || count == nullptr) return 1;
    FileImage image;
    if (!image.load(path, options)) return 1;
    auto *array = static_cast<Record *>(newResultArray(sizeof(Record)));
    if (array == nullptr) return 1;
    *records = array;
    carve(image, array, count, textsOf(array));
    return 0;
}

}  // namespace rowcarve

#endif

// Large files carved in parts, one thread each, joined in file order.
#ifndef ROWCARVE_CARVE_PARTS_H
#define ROWCARVE_CARVE_PARTS_H

#include "FileImage.h"
#include "ResultArray.h"
#include "TextArena.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

namespace rowcarve {

// Large files are carved in parts, one thread each: every candidate offset
// belongs to exactly one part, and the parts' results are joined in file
// order, so the outcome is the one a single pass gives.
struct CarveParts {
    struct Range {
        int64_t begin, end;
    };
    // [first, length) cut into consecutive ranges, as the options' part
    // sizes say.
    static std::vector<Range> split(int64_t first, int64_t length, const CarveOptions &options);
    // Runs work(i) for every part, on the carver's threads when there is
    // more than one (on the calling thread when none can be started), and
    // returns when all are done. work must not throw.
    static void run(size_t parts, const std::function<void(size_t)> &work);
};

// What one part of a carve found: its records, in file order, with their
// texts.
template <typename Record>
struct CarvedPart {
    std::vector<Record> records;
    TextArena texts;
    // A part stops once it holds as many records as an array can take.
    bool full() const { return records.size() >= static_cast<size_t>(kRecordCapacity); }
};

// Carves [first, length) in parts with carveRange(begin, end, parts), which
// fills one CarvedPart per variant of a chain, and appends the records to
// the array variant by variant, each in file order, until it is full.
template <typename Record, typename CarveRange>
void carveInParts(const FileImage &file, int64_t first, size_t variants, Record *records, int *count,
                  TextArena &texts, CarveRange carveRange) {
    const std::vector<CarveParts::Range> ranges = CarveParts::split(first, file.length(), file.options());
    std::vector<std::vector<CarvedPart<Record>>> parts(ranges.size());
    for (auto &perVariant : parts) perVariant = std::vector<CarvedPart<Record>>(variants);
    CarveParts::run(ranges.size(), [&](size_t i) {
        try {
            carveRange(ranges[i].begin, ranges[i].end, parts[i]);
        } catch (const std::bad_alloc &) {
            // Out of memory: the part keeps what it found so far.
        }
    });
    for (auto &perVariant : parts)
        for (auto &part : perVariant) texts.adopt(part.texts);
    for (size_t v = 0; v < variants; ++v)
        for (const auto &perVariant : parts)
            for (const Record &record : perVariant[v].records)
                if (!appendRecord(records, count, record)) return;
}

}  // namespace rowcarve

#endif

// libFuzzer target over the schema-aware entry points, in memory. Input:
// one flags byte (bit 0: a "-wal" follows, bit 1: a "-journal" follows),
// then the database file, then the companions, each cut off the end by a
// two-byte big-endian length after the flags byte.
#include "rowcarve/tablecarve.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5) return 0;
    const uint8_t flags = data[0];
    size_t walLength = flags & 1 ? static_cast<size_t>(data[1] << 8 | data[2]) * 16 : 0;
    size_t journalLength = flags & 2 ? static_cast<size_t>(data[3] << 8 | data[4]) * 16 : 0;
    size_t rest = size - 5;
    walLength = walLength < rest ? walLength : rest;
    rest -= walLength;
    journalLength = journalLength < rest ? journalLength : rest;
    rest -= journalLength;
    // Each part in a block of its own, so the sanitizers see its bounds.
    const std::vector<unsigned char> file(data + 5, data + 5 + rest);
    const std::vector<unsigned char> wal(data + 5 + rest, data + 5 + rest + walLength);
    const std::vector<unsigned char> journal(data + 5 + rest + walLength, data + size);
    std::string error;
#if defined(FUZZ_SCHEMA)
    rowcarve::Schema schema;
    rowcarve::readSchema(file.data(), file.size(), wal.empty() ? nullptr : wal.data(), wal.size(), schema, error);
#elif defined(FUZZ_TABLE)
    rowcarve::CarveInput input;
    input.file = file.data();
    input.fileLength = file.size();
    if (!wal.empty()) {
        input.wal = wal.data();
        input.walLength = wal.size();
    }
    if (!journal.empty()) {
        input.journal = journal.data();
        input.journalLength = journal.size();
    }
    std::vector<rowcarve::CarvedRecord> records;
    rowcarve::carveDeletedRecords(input, "", records, error);
#else
#error "define FUZZ_SCHEMA or FUZZ_TABLE"
#endif
    return 0;
}

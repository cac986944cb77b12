#include "ResultArray.h"

#include <cstdlib>
#include <new>

namespace rowcarve {

void *newResultArray(size_t recordSize) {
    void *block = std::calloc(1, sizeof(ResultArrayHeader) + size_t{kRecordCapacity} * recordSize);
    if (block == nullptr) return nullptr;
    new (block) ResultArrayHeader();
    return static_cast<char *>(block) + sizeof(ResultArrayHeader);
}

static ResultArrayHeader *headerOf(void *records) {
    return reinterpret_cast<ResultArrayHeader *>(static_cast<char *>(records) - sizeof(ResultArrayHeader));
}

TextArena &textsOf(void *records) { return headerOf(records)->texts; }

void releaseResultArray(void *records) {
    if (records == nullptr) return;
    ResultArrayHeader *header = headerOf(records);
    header->~ResultArrayHeader();
    std::free(header);
}

}  // namespace rowcarve

using namespace rowcarve;

extern "C" {

void freeContactAnalysisData(ContactInfo *records, int) {
    // Every text lives in the array's arena, whatever the count.
    releaseResultArray(records);
}

void freeCallHistoryAnalysisData(CallHistoryInfo *records, int) {
    // Every text lives in the array's arena, whatever the count.
    releaseResultArray(records);
}

void freeSmsAnalysisData(SmsInfo *records, int) {
    // Every text lives in the array's arena, whatever the count.
    releaseResultArray(records);
}

}  // extern "C"

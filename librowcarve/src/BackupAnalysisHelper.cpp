// Temporary bodies until the carver lands.
#include "rowcarve/rowcarve.h"

#include <cstdio>
#include <cstdlib>

extern "C" {

int searchContactDeleteData(double, AndroidROM, const char *path, ContactInfo **records, int *) {
    FILE *f = std::fopen(path, "rb");
    if (!f) { std::perror("open file error:"); return 1; }
    std::fclose(f);
    *records = static_cast<ContactInfo *>(std::calloc(ROWCARVE_RECORD_CAPACITY, sizeof(ContactInfo)));
    return 0;
}
int searchCallHistoryDeleteData(double, AndroidROM, const char *path, CallHistoryInfo **records, int *) {
    FILE *f = std::fopen(path, "rb");
    if (!f) { std::perror("open file error:"); return 1; }
    std::fclose(f);
    *records = static_cast<CallHistoryInfo *>(std::calloc(ROWCARVE_RECORD_CAPACITY, sizeof(CallHistoryInfo)));
    return 0;
}
int searchSmsDeleteData(double, AndroidROM, const char *path, SmsInfo **records, int *) {
    FILE *f = std::fopen(path, "rb");
    if (!f) { std::perror("open file error:"); return 1; }
    std::fclose(f);
    *records = static_cast<SmsInfo *>(std::calloc(ROWCARVE_RECORD_CAPACITY, sizeof(SmsInfo)));
    return 0;
}
void freeContactAnalysisData(ContactInfo *records, int) { std::free(records); }
void freeCallHistoryAnalysisData(CallHistoryInfo *records, int) { std::free(records); }
void freeSmsAnalysisData(SmsInfo *records, int) { std::free(records); }
SqlCellTypeInfo analyzeTypeInfo(const unsigned char *) { return SqlCellTypeInfo{0, 1, -1, 0, false}; }
int32_t transfer2ByteToDecimal(uint8_t high, uint8_t low) { return high * 256 + low; }
bool getOverFlowPageData(const unsigned char *, int64_t, uint32_t, int32_t, unsigned char *, int64_t) { return false; }
void strTimeFromSecond(char *text, int32_t) { text[0] = 0; }
int strTimeFromTimestampAndroid(char *, const unsigned char *, int32_t size) { return size == 6 ? 0 : 1; }
}

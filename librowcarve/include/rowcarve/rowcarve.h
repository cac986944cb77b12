/*
 * librowcarve: finds rows of Android's contacts `data`, `sms` and call-log
 * tables in the raw bytes of a pulled SQLite database file, live rows and
 * deleted rows whose bytes remain alike.
 *
 * Ownership: each search entry point allocates the record array and stores
 * it in *records; the caller releases it, and every text inside, with the
 * matching free function only (the texts live in blocks the array owns, so
 * a text must never be passed to free()). The caller sets *count to 0
 * before the call; the search appends from *count.
 *
 * Threads: the entry points may be called from several threads at once.
 * Files of 16 MiB and more are carved in parts on the library's own
 * threads (one per processor, up to eight); results are the same.
 */
#ifndef ROWCARVE_ROWCARVE_H
#define ROWCARVE_ROWCARVE_H

#include <stdbool.h>
#include <stdint.h>

#if defined(ROWCARVE_BUILDING)
#define ROWCARVE_API __attribute__((visibility("default")))
#else
#define ROWCARVE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The phone's ROM family. Values 0 to 17 are allowed; the unnamed ones
 * behave as generic. */
typedef enum {
    ROM_XIAOMI = 0,
    ROM_HUAWEI = 2,
    ROM_SAMSUNG = 14,
    ROM_OTHER = 17
} AndroidROM;

/* Capacity of every result array; a search stops appending when full. */
#define ROWCARVE_RECORD_CAPACITY 264544

/* One raw contact. Each text is zero-terminated and followed by at least
 * 20 more zero bytes, or NULL; several values of one kind are joined by
 * "$& @". */
typedef struct {
    char *name;
    char *kind3Text;
    char *phone;
    char *email;
} ContactInfo;

/* One call. date is "%Y-%m-%d %H:%M:%S" local time (empty when not
 * converted); duration is "%02d:%02d:%02d". */
typedef struct {
    char *number;
    char *date;
    char *duration;
    char *name;
    char *location;
    int32_t type;
} CallHistoryInfo;

/* One message. name is always NULL; lengthMismatch is 1 when the body's
 * text length differs from its declared size. */
typedef struct {
    char *name;
    char *address;
    char *date;
    char *body;
    int32_t type;
    uint8_t lengthMismatch;
} SmsInfo;

/* The decoded serial type of one column. */
typedef struct {
    int32_t contentSize; /* bytes of the value in the record body */
    int32_t typeBytes;   /* bytes of the serial type in the record header */
    int32_t constant;    /* -1 NULL, 0 type 8, 1 type 9, -2 otherwise */
    uint32_t serialType;
    bool bad;            /* reserved types 10 and 11, or a malformed varint */
} SqlCellTypeInfo;

/* Return 0, or 1 when the file cannot be opened or is neither a regular file
 * nor a block device (then *records and *count are left untouched; a FIFO is
 * refused without waiting for a writer). The file is mapped, not copied, and
 * must not shrink during the call. version is major + minor / 10 (4.4.2
 * gives 4.4). */
ROWCARVE_API int searchContactDeleteData(double version, AndroidROM rom, const char *path,
                                         ContactInfo **records, int *count);
ROWCARVE_API int searchCallHistoryDeleteData(double version, AndroidROM rom, const char *path,
                                             CallHistoryInfo **records, int *count);
ROWCARVE_API int searchSmsDeleteData(double version, AndroidROM rom, const char *path,
                                     SmsInfo **records, int *count);

/* Release the array and every text of its records (count is not needed
 * and may be anything); NULL is ignored. */
ROWCARVE_API void freeContactAnalysisData(ContactInfo *records, int count);
ROWCARVE_API void freeCallHistoryAnalysisData(CallHistoryInfo *records, int count);
ROWCARVE_API void freeSmsAnalysisData(SmsInfo *records, int count);

/* Decodes the serial type that starts at bytes. A varint is read until a
 * byte without the high bit, so the caller keeps zero bytes after the data. */
ROWCARVE_API SqlCellTypeInfo analyzeTypeInfo(const unsigned char *bytes);

/* high * 256 + low. */
ROWCARVE_API int32_t transfer2ByteToDecimal(uint8_t high, uint8_t low);

/* Copies the overflow chain that starts at page firstPage (pages numbered
 * from 1) into destination until wanted bytes are copied or the chain ends.
 * destination must hold wanted rounded up to whole payloads of pageSize - 4.
 * Returns false when a page does not lie wholly within the file. */
ROWCARVE_API bool getOverFlowPageData(const unsigned char *file, int64_t fileLength,
                                      uint32_t firstPage, int32_t pageSize,
                                      unsigned char *destination, int64_t wanted);

/* Writes seconds as "%02d:%02d:%02d" (hours not wrapped); text holds at
 * least 24 bytes. */
ROWCARVE_API void strTimeFromSecond(char *text, int32_t seconds);

/* Converts six big-endian bytes of milliseconds since 1970 (UTC) into local
 * "%Y-%m-%d %H:%M:%S" (text holds at least 24 bytes). Sizes other than 6
 * return 1 and leave text untouched; a count of 10^13 or more leaves it
 * untouched too. Returns 0 whenever size is 6. */
ROWCARVE_API int strTimeFromTimestampAndroid(char *text, const unsigned char *bytes, int32_t size);

/* The carver's diagnostics (a file that cannot be opened) go to standard
 * error until the application installs a sink, for instance to write them
 * into its own log. The sink gets each text as it would have been printed,
 * line end included, on the carving thread; NULL restores standard error. */
typedef void (*RowcarveTraceSink)(void *context, const char *text);
ROWCARVE_API void setRowcarveTraceSink(RowcarveTraceSink sink, void *context);

#ifdef __cplusplus
}
#endif

#endif

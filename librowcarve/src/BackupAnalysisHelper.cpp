// Serial-type decoding, integer, text and overflow routines, date and
// duration texts, and the release of result arrays.
#include "BackupAnalysisHelper.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace rowcarve {

bool FileImage::load(const char *path) {
    auto fail = [](int error) {
        std::fprintf(stderr, "open file error: %s\n", std::strerror(error));
        return false;
    };
    if (path == nullptr) return fail(EINVAL);
    FILE *file = std::fopen(path, "rb");
    if (file == nullptr) return fail(errno);
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        std::fclose(file);
        return fail(error);
    }
    off_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0) size = ftello(file);
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        int error = errno;
        std::fclose(file);
        return fail(error);
    }
    bytes_ = static_cast<unsigned char *>(std::calloc(static_cast<size_t>(size) + kFilePadding, 1));
    if (bytes_ == nullptr) {
        std::fclose(file);
        return fail(ENOMEM);
    }
    // A file that shrinks while being read is carved as far as it was read.
    length_ = static_cast<int64_t>(std::fread(bytes_, 1, static_cast<size_t>(size), file));
    std::fclose(file);
    return true;
}

SqlCellTypeInfo decodeVarintSerialType(const unsigned char *bytes, int maxBytes) {
    SqlCellTypeInfo info{};
    info.constant = -2;
    uint32_t value = 0;
    int used = 0;
    while (bytes[used] & 0x80) {
        value = (value + (bytes[used] & 0x7F)) << 7;
        if (++used >= maxBytes) {
            // Too long for any carver: report it as a bad type that no
            // header limit admits.
            info.serialType = value;
            info.typeBytes = maxBytes + 1;
            info.contentSize = std::numeric_limits<int32_t>::max();
            info.bad = true;
            return info;
        }
    }
    value += bytes[used];
    ++used;
    info.serialType = value;
    info.typeBytes = used;
    if (value <= 11) {
        info.contentSize = std::numeric_limits<int32_t>::max();
        info.bad = true;
    } else {
        info.contentSize = static_cast<int32_t>((value - 12u) / 2u);
    }
    return info;
}

namespace {

SqlCellTypeInfo fixedSerialType(unsigned char type) {
    static constexpr int32_t kSizes[10] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    SqlCellTypeInfo info{};
    info.serialType = type;
    info.typeBytes = 1;
    info.contentSize = kSizes[type];
    info.constant = type == 0 ? -1 : type == 8 ? 0 : type == 9 ? 1 : -2;
    return info;
}

SqlCellTypeInfo decodeUnbounded(const unsigned char *bytes) {
    if (bytes[0] <= 9) return fixedSerialType(bytes[0]);
    return decodeVarintSerialType(bytes, std::numeric_limits<int>::max());
}

}  // namespace

OneByteSerialTypes::OneByteSerialTypes() {
    for (unsigned char b = 0; b < 128; ++b) table[b] = decodeUnbounded(&b);
}
const OneByteSerialTypes kOneByteSerialTypes;

bool decodeColumnRun(const unsigned char *at, const ColumnRule *rules, int columns, int limit,
                     ColumnRun &run) {
    int64_t headerBytes = 0;
    for (int k = 0; k < columns; ++k) {
        const SqlCellTypeInfo type = decodeSerialType(at + headerBytes);
        headerBytes += type.typeBytes;
        if (headerBytes > limit || !rules[k].accepts(type)) return false;
        run.types[k] = type;
    }
    run.headerBytes = headerBytes;
    int64_t offset = headerBytes;
    for (int k = 0; k < columns; ++k) {
        run.valueOffset[k] = offset;
        offset += run.types[k].contentSize;
    }
    run.bodyBytes = offset - headerBytes;
    return true;
}

int32_t smallUnsignedValue(const SqlCellTypeInfo &type, const unsigned char *value, int32_t fallback) {
    switch (type.contentSize) {
    case 0: return type.constant;
    case 1: return value[0];
    case 2: return transfer2ByteToDecimal(value[0], value[1]);
    case 3: return value[0] * 65536 + value[1] * 256 + value[2];
    default: return fallback;
    }
}

char *copyText(const unsigned char *value, int64_t size) {
    if (!isCleanText(value, size)) return nullptr;
    auto *text = static_cast<char *>(std::malloc(static_cast<size_t>(size) + kTextSlack));
    if (text == nullptr) return nullptr;
    std::memcpy(text, value, static_cast<size_t>(size));
    std::memset(text + size, 0, kTextSlack);
    return text;
}

char *newDateText(const unsigned char *value, int32_t size) {
    auto *text = static_cast<char *>(std::calloc(kTimeTextSize, 1));
    if (text != nullptr) strTimeFromTimestampAndroid(text, value, size);
    return text;
}

char *newDurationText(int32_t seconds) {
    auto *text = static_cast<char *>(std::calloc(kTimeTextSize, 1));
    if (text != nullptr) strTimeFromSecond(text, seconds);
    return text;
}

uint32_t readBigEndian32(const unsigned char *bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

int64_t AnchorWindow::find(int64_t from) const {
    const int64_t length = file_.length();
    if (from >= length) return length;
    const unsigned char *bytes = file_.bytes();
    if (kind_ == Kind::DateType) {
        const void *hit = std::memchr(bytes + from, 5, static_cast<size_t>(length - from));
        return hit ? static_cast<const unsigned char *>(hit) - bytes : length;
    }
    // Three bytes of 8 or 9 in a row; the padding after the file ends it.
    for (int64_t q = from; q < length; ++q) {
        if ((bytes[q] | 1) != 9) continue;
        if ((bytes[q + 1] | 1) == 9 && (bytes[q + 2] | 1) == 9) return q;
    }
    return length;
}

OverflowChains::OverflowChains(const FileImage &file, int32_t pageSize) : file_(file), pageSize_(pageSize) {}

bool OverflowChains::pageInFile(uint32_t page) const {
    return page != 0 && file_.holds((int64_t{page} - 1) * pageSize_, pageSize_);
}

// Payload bytes a chain starting at page delivers before it meets a page
// outside the file; kUnbounded when it ends with page number 0 or loops.
int64_t OverflowChains::reachableBytes(uint32_t first) {
    if (!pageInFile(first)) return 0;
    // Follow the chain until a known page, a page outside the file, the end
    // mark, or a page already on this walk (a loop).
    constexpr int64_t kOnPath = -2;
    std::vector<uint32_t> path;
    uint32_t page = first;
    int64_t tail = 0;
    while (true) {
        if (!pageInFile(page)) { tail = 0; break; }
        auto [slot, added] = reach_.try_emplace(page, kOnPath);
        if (!added) {
            tail = slot->second == kOnPath ? kUnbounded : slot->second;
            break;
        }
        path.push_back(page);
        page = readBigEndian32(file_.bytes() + (int64_t{page} - 1) * pageSize_);
        if (page == 0) { tail = kUnbounded; break; }
    }
    const int64_t payload = pageSize_ - 4;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        tail = tail == kUnbounded ? kUnbounded : tail + payload;
        reach_[*it] = tail;
    }
    return reach_[first];
}

bool OverflowChains::readable(uint32_t firstPage, int64_t wanted) {
    if (firstPage == 0 || wanted <= 0) return true;
    if (pageSize_ <= 4) return false;
    return reachableBytes(firstPage) >= wanted;
}

void OverflowChains::copyPrefix(uint32_t page, unsigned char *destination, int64_t size) const {
    const int64_t payload = pageSize_ - 4;
    int64_t copied = 0;
    while (copied < size && pageInFile(page)) {
        const unsigned char *start = file_.bytes() + (int64_t{page} - 1) * pageSize_;
        const int64_t take = size - copied < payload ? size - copied : payload;
        std::memcpy(destination + copied, start + 4, static_cast<size_t>(take));
        copied += take;
        page = readBigEndian32(start);
    }
}

}  // namespace rowcarve

using namespace rowcarve;

extern "C" {

SqlCellTypeInfo analyzeTypeInfo(const unsigned char *bytes) { return decodeUnbounded(bytes); }

int32_t transfer2ByteToDecimal(uint8_t high, uint8_t low) { return high * 256 + low; }

bool getOverFlowPageData(const unsigned char *file, int64_t fileLength, uint32_t firstPage,
                         int32_t pageSize, unsigned char *destination, int64_t wanted) {
    if (firstPage == 0 || wanted <= 0) return true;
    // A page with no payload could never finish the chain.
    if (file == nullptr || destination == nullptr || pageSize <= 4) return false;
    const int64_t payload = pageSize - 4;
    int64_t copied = 0;
    uint32_t page = firstPage;
    while (true) {
        const int64_t start = (int64_t{page} - 1) * pageSize;
        if (page == 0 || start < 0 || start > fileLength || pageSize > fileLength - start) return false;
        std::memcpy(destination + copied, file + start + 4, static_cast<size_t>(payload));
        copied += payload;
        page = readBigEndian32(file + start);
        if (page == 0 || copied >= wanted) return true;
    }
}

namespace {

// Writes value in at least `width` digits; returns the end.
char *putNumber(char *at, int64_t value, int width) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < width) digits[n++] = '0';
    while (n > 0) *at++ = digits[--n];
    return at;
}

}  // namespace

void strTimeFromSecond(char *text, int32_t seconds) {
    if (seconds < 0) {
        std::snprintf(text, 24, "%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
        return;
    }
    // The same text as the printf form, without its cost per record.
    char *at = putNumber(text, seconds / 3600, 2);
    *at++ = ':';
    at = putNumber(at, seconds % 3600 / 60, 2);
    *at++ = ':';
    at = putNumber(at, seconds % 60, 2);
    *at = 0;
}

int strTimeFromTimestampAndroid(char *text, const unsigned char *bytes, int32_t size) {
    if (size != 6) return 1;
    uint64_t millis = 0;
    for (int i = 0; i < 6; ++i) millis = (millis << 8) | bytes[i];
    if (millis >= 10000000000000ULL) return 0;
    const time_t seconds = static_cast<time_t>(millis / 1000);
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr) return 0;
    // "%Y-%m-%d %H:%M:%S"; years here run from 1969 to 2286.
    char *at = putNumber(text, int64_t{local.tm_year} + 1900, 4);
    *at++ = '-';
    at = putNumber(at, local.tm_mon + 1, 2);
    *at++ = '-';
    at = putNumber(at, local.tm_mday, 2);
    *at++ = ' ';
    at = putNumber(at, local.tm_hour, 2);
    *at++ = ':';
    at = putNumber(at, local.tm_min, 2);
    *at++ = ':';
    at = putNumber(at, local.tm_sec, 2);
    *at = 0;
    return 0;
}

void freeContactAnalysisData(ContactInfo *records, int count) {
    if (records == nullptr) return;
    for (int i = 0; i < count && i < kRecordCapacity; ++i) {
        std::free(records[i].name);
        std::free(records[i].kind3Text);
        std::free(records[i].phone);
        std::free(records[i].email);
    }
    std::free(records);
}

void freeCallHistoryAnalysisData(CallHistoryInfo *records, int count) {
    if (records == nullptr) return;
    for (int i = 0; i < count && i < kRecordCapacity; ++i) {
        std::free(records[i].number);
        std::free(records[i].date);
        std::free(records[i].duration);
        std::free(records[i].name);
        std::free(records[i].location);
    }
    std::free(records);
}

void freeSmsAnalysisData(SmsInfo *records, int count) {
    if (records == nullptr) return;
    for (int i = 0; i < count && i < kRecordCapacity; ++i) {
        std::free(records[i].name);
        std::free(records[i].address);
        std::free(records[i].date);
        std::free(records[i].body);
    }
    std::free(records);
}

}  // extern "C"

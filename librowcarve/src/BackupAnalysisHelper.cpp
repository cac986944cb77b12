// Serial-type decoding, integer, text and overflow routines, date and
// duration texts, and the release of result arrays.
#include "BackupAnalysisHelper.h"

#include <fcntl.h>
#include <sys/mman.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace rowcarve {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Anonymous memory of at least size bytes, zero-filled, on huge pages when
// it is large: hundreds of megabytes then cost a few hundred page faults
// instead of tens of thousands.
unsigned char *mapZeroed(size_t size, size_t &mapped) {
    if (size < kHugePage) {
        mapped = size;
        void *at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return at == MAP_FAILED ? nullptr : static_cast<unsigned char *>(at);
    }
    const size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
    void *at = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    // Keep the huge-page-aligned part only.
    const auto start = reinterpret_cast<uintptr_t>(at);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(at, aligned - start);
    const uintptr_t end = start + rounded + kHugePage;
    if (end > aligned + rounded) munmap(reinterpret_cast<void *>(aligned + rounded), end - (aligned + rounded));
    madvise(reinterpret_cast<void *>(aligned), rounded, MADV_HUGEPAGE);
    mapped = rounded;
    return reinterpret_cast<unsigned char *>(aligned);
}

}  // namespace

FileImage::~FileImage() {
    if (bytes_ != nullptr) munmap(bytes_, mapped_);
}

namespace {

// The file's own pages, private and read-only, followed by zero pages for
// the padding: nothing is copied, and the kernel may drop clean pages under
// memory pressure. The bytes of the last page past the file's end read as
// zeros too. nullptr when the file cannot be mapped.
unsigned char *mapFile(int fd, int64_t size, size_t &mapped) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    mapped = (static_cast<size_t>(size) + kFilePadding + page - 1) / page * page;
    void *at = mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    if (size > 0 && mmap(at, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        munmap(at, mapped);
        return nullptr;
    }
    return static_cast<unsigned char *>(at);
}

}  // namespace

bool FileImage::load(const char *path) {
    auto fail = [](const char *reason) {
        std::fprintf(stderr, "open file error: %s\n", reason);
        return false;
    };
    if (path == nullptr) return fail(std::strerror(EINVAL));
    // Without O_NONBLOCK opening a FIFO waits for a writer; it is refused
    // below like every file that is neither regular nor a block device.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(std::strerror(errno));
    auto failClosing = [&](const char *reason) {
        close(fd);
        return fail(reason);
    };
    struct stat info {};
    if (fstat(fd, &info) != 0) return failClosing(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return failClosing(std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) return failClosing("not a regular file or block device");
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0 || lseek(fd, 0, SEEK_SET) != 0) return failClosing(std::strerror(errno));
    bytes_ = mapFile(fd, size, mapped_);
    if (bytes_ != nullptr) {
        length_ = size;
        close(fd);
        return true;
    }
    if (!readWhole(fd, size)) return failClosing(std::strerror(ENOMEM));
    close(fd);
    return true;
}

bool FileImage::readWhole(int fd, int64_t size) {
    bytes_ = mapZeroed(static_cast<size_t>(size) + kFilePadding, mapped_);
    if (bytes_ == nullptr) return false;
    // Large files are read in parts on threads, like the carve. A file that
    // shrinks while being read is carved as far as it was read whole.
    const std::vector<CarveParts::Range> ranges = CarveParts::split(0, size);
    std::vector<int64_t> readTo(ranges.size());
    CarveParts::run(ranges.size(), [&](size_t i) {
        int64_t at = ranges[i].begin;
        while (at < ranges[i].end) {
            const ssize_t n = pread(fd, bytes_ + at, static_cast<size_t>(ranges[i].end - at), at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            at += n;
        }
        readTo[i] = at;
    });
    length_ = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        length_ = readTo[i];
        if (readTo[i] < ranges[i].end) break;
    }
    // Bytes read past a gap are not part of the image: the padding after
    // it must be zeros.
    if (length_ < size) std::memset(bytes_ + length_, 0, static_cast<size_t>(size - length_));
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

ColumnLayout::ColumnLayout(const ColumnRule *rules_, int columns_, int headerLimit_)
    : rules(rules_), columns(columns_), headerLimit(headerLimit_ < kMaxHeaderLimit ? headerLimit_ : kMaxHeaderLimit), plainFrom(columns_) {
    const ColumnRule plain = typeBytesAtMost(3);
    auto isPlain = [&plain](const ColumnRule &r) {
        return r.minContent == plain.minContent && r.maxContent == plain.maxContent &&
               r.minTypeBytes == plain.minTypeBytes && r.maxTypeBytes == plain.maxTypeBytes &&
               r.serialType == plain.serialType && r.boolean == plain.boolean && r.notBad == plain.notBad;
    };
    while (plainFrom > 0 && isPlain(rules[plainFrom - 1])) --plainFrom;
    for (int k = 0; k < columns; ++k)
        for (int b = 0; b < 128; ++b)
            if (rules[k].accepts(kOneByteSerialTypes.table[b])) oneByte[k][b >> 6] |= uint64_t{1} << (b & 63);
}

namespace {

// True when none of the eight bytes has its high bit set and none is 10 or
// 11: eight one-byte types that a plain column accepts.
inline bool eightPlainTypes(const unsigned char *at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    if (word & kHigh) return false;
    // Bytes 10 and 11 become zero bytes here.
    const uint64_t tenOrEleven = (word | kOnes) ^ (kOnes * 11);
    return ((tenOrEleven - kOnes) & ~tenOrEleven & kHigh) == 0;
}

}  // namespace

bool decodeColumnRun(const unsigned char *at, const ColumnLayout &layout, ColumnRun &run) {
    const ColumnRule *rules = layout.rules;
    const int limit = layout.headerLimit;
    int64_t headerBytes = 0;
    int k = 0;
    for (; k < layout.plainFrom; ++k) {
        const unsigned char first = at[headerBytes];
        if (first < 0x80) {
            if (!layout.acceptsByte(k, first)) return false;
            run.types[k] = kOneByteSerialTypes.table[first];
            headerBytes += 1;
            continue;
        }
        const SqlCellTypeInfo type = decodeSerialType(at + headerBytes);
        headerBytes += type.typeBytes;
        if (headerBytes > limit || !rules[k].accepts(type)) return false;
        run.types[k] = type;
    }
    const bool eightAtATime = !AnchorWindow::testEveryOffset;
    while (k < layout.columns) {
        if (eightAtATime && layout.columns - k >= 8 && eightPlainTypes(at + headerBytes)) {
            headerBytes += 8;
            k += 8;
            continue;
        }
        int32_t typeBytes = 0;
        if (!layout.acceptsTypeAt(k, at + headerBytes, typeBytes)) return false;
        headerBytes += typeBytes;
        if (headerBytes > limit) return false;
        ++k;
    }
    // The running sum only grows, so checking it once after the fast steps
    // rejects exactly what a check after every column would.
    if (headerBytes > limit) return false;
    run.headerBytes = headerBytes;
    int64_t offset = headerBytes;
    for (k = 0; k < layout.plainFrom; ++k) {
        run.valueOffset[k] = offset;
        offset += run.types[k].contentSize;
    }
    return true;
}

int64_t sumOfContentSizes(const unsigned char *at, int columns) {
    int64_t sum = 0;
    for (int k = 0; k < columns; ++k) {
        const SqlCellTypeInfo type = decodeSerialType(at);
        at += type.typeBytes;
        sum += type.contentSize;
    }
    return sum;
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

char *copyText(TextArena &texts, const unsigned char *value, int64_t size) {
    if (!isCleanText(value, size)) return nullptr;
    char *text = texts.allocate(static_cast<size_t>(size) + kTextSlack);
    if (text == nullptr) return nullptr;
    std::memcpy(text, value, static_cast<size_t>(size));
    std::memset(text + size, 0, kTextSlack);
    return text;
}

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void civilFromDays(int64_t days, int64_t &year, int &month, int &day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // March is 0
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// The broken-down fields of seconds since 1970 read as a plain clock.
void plainClock(int64_t seconds, struct tm &out) {
    const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const int64_t ofDay = seconds - days * 86400;
    int64_t year = 0;
    int month = 0, day = 0;
    civilFromDays(days, year, month, day);
    out.tm_year = static_cast<int>(year - 1900);
    out.tm_mon = month - 1;
    out.tm_mday = day;
    out.tm_hour = static_cast<int>(ofDay / 3600);
    out.tm_min = static_cast<int>(ofDay % 3600 / 60);
    out.tm_sec = static_cast<int>(ofDay % 60);
}

bool sameClockFields(const struct tm &a, const struct tm &b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// Writes value in at least `width` digits; returns the end.
char *putNumber(char *at, int64_t value, int width) {
    if (width == 2 && value >= 0 && value < 100) {
        at[0] = static_cast<char>('0' + value / 10);
        at[1] = static_cast<char>('0' + value % 10);
        return at + 2;
    }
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

// "%Y-%m-%d %H:%M:%S"; years here run from 1969 to 2286.
void writeDate(char *text, const struct tm &local) {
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
}


}  // namespace

bool LocalClock::toLocal(int64_t seconds, struct tm &local) {
    const time_t asTime = static_cast<time_t>(seconds);
    if (seconds < 0) return localtime_r(&asTime, &local) != nullptr;
    const int64_t hour = seconds / 3600;
    Hour &slot = hours_[hour & 255];
    if (slot.hour != hour) {
        slot = Hour{hour, 0, false};
        const time_t first = static_cast<time_t>(hour * 3600), last = first + 3599;
        struct tm atFirst {}, atLast {}, plainFirst {}, plainLast {};
        if (localtime_r(&first, &atFirst) != nullptr && localtime_r(&last, &atLast) != nullptr &&
            atFirst.tm_gmtoff == atLast.tm_gmtoff) {
            plainClock(first + atFirst.tm_gmtoff, plainFirst);
            plainClock(last + atLast.tm_gmtoff, plainLast);
            slot.offset = atFirst.tm_gmtoff;
            slot.plain = sameClockFields(atFirst, plainFirst) && sameClockFields(atLast, plainLast);
        }
    }
    if (!slot.plain) return localtime_r(&asTime, &local) != nullptr;
    plainClock(seconds + slot.offset, local);
    return true;
}

char *newDateText(TextArena &texts, LocalClock &clock, const unsigned char *value, int32_t size) {
    char *text = texts.allocateTimeText();
    if (text == nullptr || size != 6) return text;
    uint64_t millis = 0;
    for (int i = 0; i < 6; ++i) millis = (millis << 8) | value[i];
    if (millis >= 10000000000000ULL) return text;
    struct tm local {};
    if (clock.toLocal(static_cast<int64_t>(millis / 1000), local)) writeDate(text, local);
    return text;
}

char *newDurationText(TextArena &texts, int32_t seconds) {
    char *text = texts.allocateTimeText();
    if (text != nullptr) strTimeFromSecond(text, seconds);
    return text;
}

// A block's bookkeeping sits before its bytes.
// A block's bookkeeping sits before its bytes. Bytes from `clean` on were
// never handed out, so they still hold the zeros of fresh memory.
struct TextArena::Block {
    Block *previous;
    size_t mapped;  // 0: the block came from malloc
    size_t capacity;
    size_t used;
    size_t clean;
    char *bytes() { return reinterpret_cast<char *>(this + 1); }
};

namespace {

#ifdef ROWCARVE_FUZZ_RECORD_CAPACITY
constexpr bool kBlockPerText = true;
#else
constexpr bool kBlockPerText = false;
#endif
constexpr size_t kArenaBlockBytes = size_t{4} << 20;

}  // namespace

char *TextArena::allocate(size_t size, bool zeroed) {
    if (top_ == nullptr || top_->capacity - top_->used < size) {
        Block *block = nullptr;
        if (kBlockPerText) {
            block = static_cast<Block *>(std::malloc(sizeof(Block) + size));
            if (block == nullptr) return nullptr;
            *block = Block{top_, 0, size, 0, 0};  // malloc'd bytes are not known to be zero
        } else {
            // The whole mapping is used: bytes past a capacity rounded up to
            // huge pages would cost a huge page of their own.
            size_t mapped = 0;
            const size_t wanted = sizeof(Block) + size > kArenaBlockBytes ? sizeof(Block) + size : kArenaBlockBytes;
            block = reinterpret_cast<Block *>(mapZeroed(wanted, mapped));
            if (block == nullptr) return nullptr;
            *block = Block{top_, mapped, mapped - sizeof(Block), 0, 0};
        }
        top_ = block;
    }
    char *at = top_->bytes() + top_->used;
    const bool fresh = top_->mapped != 0 && top_->used >= top_->clean;
    top_->used += size;
    if (top_->used > top_->clean) top_->clean = top_->used;
    if (zeroed && !fresh) std::memset(at, 0, size);
    return at;
}

char *TextArena::allocateTimeText() { return allocate(kTimeTextSize, true); }

TextArena::Mark TextArena::mark() const { return Mark{top_, top_ == nullptr ? 0 : top_->used}; }

void TextArena::rewind(Mark mark) {
    while (top_ != nullptr && top_ != mark.block) {
        Block *previous = top_->previous;
        if (top_->mapped != 0)
            munmap(top_, top_->mapped);
        else
            std::free(top_);
        top_ = previous;
    }
    if (top_ != nullptr) top_->used = mark.used;
}

void TextArena::release() { rewind(Mark{nullptr, 0}); }

void TextArena::adopt(TextArena &other) {
    if (other.top_ == nullptr) return;
    Block *bottom = other.top_;
    while (bottom->previous != nullptr) bottom = bottom->previous;
    bottom->previous = top_;
    top_ = other.top_;
    other.top_ = nullptr;
}

std::vector<CarveParts::Range> CarveParts::split(int64_t first, int64_t length) {
    const int64_t span = length - first;
    const int64_t partBytes = minPartBytes > 0 ? minPartBytes : 1;
    int64_t parts = span / partBytes;
    const unsigned cores = std::thread::hardware_concurrency();
    const int64_t limit = maxParts > 0 ? maxParts : cores == 0 ? 1 : (cores < 8 ? cores : 8);
    if (parts > limit) parts = limit;
    if (parts < 1 || span <= 0) parts = 1;
    std::vector<Range> ranges;
    for (int64_t i = 0; i < parts; ++i)
        ranges.push_back(Range{first + span * i / parts, first + span * (i + 1) / parts});
    return ranges;
}

namespace {

// Threads that carve parts, started once and kept: a carve of a small file
// should not pay for starting threads. run() may be called from several
// threads at once; each call waits for its own parts only.
class PartThreads {
public:
    static PartThreads &shared() {
        // Never destroyed: its threads wait for work until the process ends.
        static PartThreads *threads = new PartThreads();
        return *threads;
    }

    void run(size_t parts, const std::function<void(size_t)> &work) {
        Batch batch{&work, parts - 1, {}};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            startThreads(parts - 1);
            for (size_t i = 1; i < parts; ++i) queue_.push_back(Task{&batch, i});
        }
        wake_.notify_all();
        work(0);
        // Parts no thread has taken yet run here.
        while (true) {
            Task task{};
            {
                std::lock_guard<std::mutex> lock(mutex_);
                auto mine = std::find_if(queue_.begin(), queue_.end(), [&](const Task &t) { return t.batch == &batch; });
                if (mine == queue_.end()) break;
                task = *mine;
                queue_.erase(mine);
            }
            execute(task);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        batch.done.wait(lock, [&] { return batch.remaining == 0; });
    }

private:
    struct Batch {
        const std::function<void(size_t)> *work;
        size_t remaining;
        std::condition_variable done;
    };
    struct Task {
        Batch *batch;
        size_t index;
    };

    // Called with the mutex held.
    void startThreads(size_t wanted) {
        const unsigned cores = std::thread::hardware_concurrency();
        const size_t limit = cores > 1 ? (cores - 1 < 7 ? cores - 1 : 7) : 1;
        while (started_ < wanted && started_ < limit) {
            try {
                std::thread(&PartThreads::serve, this).detach();
            } catch (const std::system_error &) {
                break;  // the calling thread runs what is left
            }
            ++started_;
        }
    }

    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            const Task task = queue_.front();
            queue_.pop_front();
            lock.unlock();
            execute(task);
            lock.lock();
        }
    }

    void execute(const Task &task) {
        (*task.batch->work)(task.index);
        std::lock_guard<std::mutex> lock(mutex_);
        if (--task.batch->remaining == 0) task.batch->done.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    size_t started_ = 0;
};

}  // namespace

void CarveParts::run(size_t parts, const std::function<void(size_t)> &work) {
    if (parts <= 1) {
        if (parts == 1) work(0);
        return;
    }
    PartThreads::shared().run(parts, work);
}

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

uint32_t readBigEndian32(const unsigned char *bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

int64_t AnchorWindow::find(int64_t from) const {
    const int64_t length = file_.length();
    const unsigned char *bytes = file_.bytes();
    // In a run of five or more bytes of 8 or 9, a triple followed by two
    // more such bytes puts a constant 0 or 1 where the second column after
    // it must be; when that column's rule refuses both, only the last two
    // triples of the run can anchor a row.
    const bool skipLongRuns = kind_ == Kind::ThreeBooleans && column_ + 4 < layout_.columns &&
                              !layout_.acceptsByte(column_ + 4, 8) && !layout_.acceptsByte(column_ + 4, 9);
    int64_t anchor = findCandidateAnchor(from);
    while (anchor < length && !followingColumnsFit(anchor)) {
        int64_t next = anchor + 1;
        if (skipLongRuns) {
            int64_t runEnd = anchor + 3;
            while (runEnd < length && (bytes[runEnd] | 1) == 9) ++runEnd;
            if (runEnd - 4 > next) next = runEnd - 4;
        }
        anchor = findCandidateAnchor(next);
    }
    return anchor;
}

int64_t AnchorWindow::findCandidateAnchor(int64_t from) const {
    const int64_t length = file_.length();
    if (from >= length) return length;
    const unsigned char *bytes = file_.bytes();
    if (kind_ == Kind::DateType) {
        int64_t q = from;
        const void *hit = std::memchr(bytes + q, 5, static_cast<size_t>(length - q));
        return hit ? static_cast<const unsigned char *>(hit) - bytes : length;
    }
    // Three bytes of 8 or 9 in a row; the padding after the file ends it.
    // Eight bytes are looked at together: a byte of 8 or 9 becomes a zero
    // byte, and most words hold none.
    int64_t q = from;
#ifdef __SSE2__
    // Sixteen bytes at a time: a bit per byte of 8 or 9, and the next
    // sixteen bytes' bits above them so triples at the last two count too.
    auto eightOrNineBits = [bytes](int64_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        const __m128i hits = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(9));
        return static_cast<uint32_t>(_mm_movemask_epi8(hits));
    };
    if (q + 32 <= length) {
        uint32_t low = eightOrNineBits(q);
        while (q + 32 <= length) {
            const uint32_t high = eightOrNineBits(q + 16);
            const uint32_t bits = low | (high << 16);
            const uint32_t triples = bits & (bits >> 1) & (bits >> 2) & 0xFFFFu;
            if (triples != 0) return q + __builtin_ctz(triples);
            low = high;
            q += 16;
        }
    }
#endif
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the word tests read bytes in little-endian order");
    while (q + 8 <= length) {
        uint64_t word;
        std::memcpy(&word, bytes + q, sizeof word);
        // The high bit of every byte that is 8 or 9 (exact, no carries).
        const uint64_t eightOrNine = (word | kOnes) ^ (kOnes * 9);
        const uint64_t hits = ~(((eightOrNine & kLow7) + kLow7) | eightOrNine) & kHigh;
        // Triples starting at the word's first six bytes.
        const uint64_t triples = hits & (hits >> 8) & (hits >> 16) & 0x0000808080808080ULL;
        if (triples != 0) return q + __builtin_ctzll(triples) / 8;
        q += 6;
    }
    for (; q < length; ++q)
        if ((bytes[q] | 1) == 9 && (bytes[q + 1] | 1) == 9 && (bytes[q + 2] | 1) == 9) return q;
    return length;
}

// The types of up to kFollowingColumns columns after the anchored ones,
// decoded from where they must start, each against its rule.
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ULL;
uint64_t loadWord(const unsigned char *at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

}  // namespace

constexpr int kFollowingColumns = 10;
// The header ends at most headerLimit bytes after the anchor, so the walk
// stops there: reads stay within the padding after the file.
static_assert(3 + kMaxHeaderLimit + kMaxSerialTypeBytes + 8 < kFilePadding);

bool AnchorWindow::followingColumnsFit(int64_t anchor) const {
    const int anchored = kind_ == Kind::DateType ? 1 : 3;
    const unsigned char *at = file_.bytes() + anchor + (kind_ == Kind::DateType ? 1 : 3);
    const int first = column_ + anchored;
    const int last = first + kFollowingColumns < layout_.columns ? first + kFollowingColumns : layout_.columns;
    int k = first;
    // Eight one-byte types in a row: each column's type sits at a known
    // byte, so no test waits on the one before.
    if (!(loadWord(at) & kHighBits)) {
        for (int i = 0; i < 8 && k + i < last; ++i)
            if (!layout_.acceptsByte(k + i, at[i])) return false;
        k += 8;
        at += 8;
    }
    const unsigned char *headerEnd = file_.bytes() + anchor + layout_.headerLimit;
    for (; k < last; ++k) {
        int32_t typeBytes = 0;
        if (!layout_.acceptsTypeAt(k, at, typeBytes)) return false;
        at += typeBytes;
        if (at > headerEnd) return false;
    }
    return true;
}

int64_t AnchorWindow::nextCandidate(int64_t c) {
    const int64_t length = file_.length();
    if (testEveryOffset) return c;
    if (frontier_ < 0) frontier_ = c + nearest_;
    while (true) {
        while (pendingHead_ < pending_.size() && pending_[pendingHead_] < c) ++pendingHead_;
        if (pendingHead_ == pending_.size()) {
            pending_.clear();
            pendingHead_ = 0;
        }
        // Anchors still to come give candidates from frontier - farthest on;
        // a pending candidate before that is next in file order.
        if (pendingHead_ < pending_.size() &&
            (frontier_ >= length || pending_[pendingHead_] < frontier_ - farthest_))
            return pending_[pendingHead_];
        if (frontier_ >= length) return length;
        const int64_t anchor = find(frontier_);
        frontier_ = anchor >= length ? length : anchor + 1;
        if (anchor < length) addCandidatesOf(anchor);
    }
}

void AnchorWindow::addCandidatesOf(int64_t anchor) {
    const unsigned char *bytes = file_.bytes();
    const int64_t low = anchor - farthest_ > 0 ? anchor - farthest_ : 0;
    // Mostly the eight bytes before the anchor are all one-byte types: then
    // the only offset k types before it is the anchor minus k.
    if (column_ < 8 && anchor - 8 >= low && !(loadWord(bytes + anchor - 8) & kHighBits)) {
        const int64_t only = anchor - column_;
        if (pending_.size() == pendingHead_ || pending_.back() < only) {
            pending_.push_back(only);
        } else {
            auto at = std::upper_bound(pending_.begin() + static_cast<std::ptrdiff_t>(pendingHead_), pending_.end(), only);
            pending_.insert(at, only);
        }
        return;
    }
    // Every position holds at most one entry per step, and all lie in
    // [low, anchor]: the window is shorter than the arrays.
    constexpr int kMaxWindow = 128;
    static_assert(ColumnRun::kMaxColumns + 1 < kMaxWindow);
    int64_t level[kMaxWindow], next[kMaxWindow];
    int count = 0;
    if (kind_ == Kind::DateType) {
        // The date's type ends at the anchor; it starts there or at any
        // byte of a run of high-bit bytes just before it.
        for (int64_t d = anchor; d >= low; --d) {
            if (d < anchor && !(bytes[d] & 0x80)) break;
            if (decodeSerialType(bytes + d).serialType == 5) level[count++] = d;
        }
    } else {
        level[count++] = anchor;
    }
    for (int step = 0; step < column_ && count > 0; ++step) {
        int nextCount = 0;
        for (int i = 0; i < count; ++i) {
            // Types that end just before t: its last byte has no high bit,
            // the bytes before it in the same type all have it.
            const int64_t t = level[i];
            if (t - 1 < low || (bytes[t - 1] & 0x80)) continue;
            next[nextCount++] = t - 1;
            for (int64_t q = t - 2; q >= low && (bytes[q] & 0x80) && t - q <= kMaxSerialTypeBytes; --q)
                next[nextCount++] = q;
        }
        std::copy(next, next + nextCount, level);
        count = nextCount;
    }
    for (int i = 0; i < count; ++i) {
        if (pending_.size() == pendingHead_ || pending_.back() < level[i]) {
            pending_.push_back(level[i]);
            continue;
        }
        auto at = std::upper_bound(pending_.begin() + static_cast<std::ptrdiff_t>(pendingHead_), pending_.end(),
                                   level[i]);
        pending_.insert(at, level[i]);
    }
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
    writeDate(text, local);
    return 0;
}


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

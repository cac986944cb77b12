/*
 * Turns six-byte big-endian millisecond timestamps into "YYYY-MM-DD HH:MM:SS" local-time text, and
 * second counts into "HH:MM:SS" text. LocalClock::toLocal keeps a 256-slot table, one slot per
 * hour, holding that hour's UTC offset and whether the zone's clock there equals plain UTC plus
 * the offset. Plain hours are converted by the civil-date arithmetic here; any other hour goes to
 * localtime_r. newDateText and newDurationText take their buffers from a TextArena, while the
 * extern "C" functions write into a buffer the caller gives.
 */
#include "DateTexts.h"

#include "rowcarve/rowcarve.h"

#include <cstdio>
#include <cstring>

namespace rowcarve {

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void civilFromDays(int64_t days, int64_t &year, int &month, int &day) {
    // Shifts the epoch to 0000-03-01 so each year starts in March and leap day falls last. Trace
    // for days=0: era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, shiftedMonth 10, which
    // gives 1970-01-01.
    days += 719468;
    // Eras are 400-year blocks of 146097 days; the subtraction rounds negative day counts toward
    // minus infinity.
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
    // Floor division keeps ofDay in 0..86399: seconds=-1 gives days=-1 and ofDay=86399, i.e.
    // 1969-12-31 23:59:59.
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
    // Fast path for two-digit fields; otherwise digits are collected in reverse, zero-padded to
    // width, then copied out.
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
    // Negative times always go to localtime_r; the table only caches hours from zero up.
    if (seconds < 0) return localtime_r(&asTime, &local) != nullptr;
    const int64_t hour = seconds / 3600;
    // Hours 256 apart share a slot; the stored hour tells whose it is, and a mismatch refills it.
    Hour &slot = hours_[hour & 255];
    if (slot.hour != hour) {
        // Starts not plain, so an hour whose lookups fail or whose offset changes falls back to
        // localtime_r.
        slot = Hour{hour, 0, false};
        const time_t first = static_cast<time_t>(hour * 3600), last = first + 3599;
        struct tm atFirst {}, atLast {}, plainFirst {}, plainLast {};
        if (localtime_r(&first, &atFirst) != nullptr && localtime_r(&last, &atLast) != nullptr &&
            atFirst.tm_gmtoff == atLast.tm_gmtoff) {
            plainClock(first + atFirst.tm_gmtoff, plainFirst);
            plainClock(last + atLast.tm_gmtoff, plainLast);
            slot.offset = atFirst.tm_gmtoff;
            // The arithmetic is trusted only if it reproduces localtime_r's fields at both the
            // first and last second of the hour.
            slot.plain = sameClockFields(atFirst, plainFirst) && sameClockFields(atLast, plainLast);
        }
    }
    if (!slot.plain) return localtime_r(&asTime, &local) != nullptr;
    // Only year, month, day, hour, minute and second are filled here.
    plainClock(seconds + slot.offset, local);
    return true;
}

char *newDateText(TextArena &texts, LocalClock &clock, const unsigned char *value, int32_t size) {
    char *text = texts.allocateTimeText();
    // A wrong size returns the block with no date written.
    if (text == nullptr || size != 6) return text;
    uint64_t millis = 0;
    for (int i = 0; i < 6; ++i) millis = (millis << 8) | value[i];
    // The cap of 10^13 ms (10^10 seconds) keeps the year at four digits for writeDate.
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

}  // namespace rowcarve

using namespace rowcarve;

extern "C" {

void strTimeFromSecond(char *text, int32_t seconds) {
    if (seconds < 0) {
        // Each field keeps its sign: -3661 gives "-1:-1:-1".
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
    // Returns 1 only for a wrong size; every other case returns 0, whether or not text was
    // written.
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

}  // extern "C"

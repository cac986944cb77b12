// Call-history carving: call-log rows in the common layout and in the
// Samsung layouts.
#include "AnchorWindow.h"
#include "Carvers.h"
#include "CarveParts.h"
#include "DateTexts.h"
#include "ResultArray.h"
#include "SerialTypes.h"

namespace rowcarve {
namespace {

// Largest content size the name column accepts in every layout; the Samsung layouts also use it
// for the location column.
constexpr int32_t kMaxName = 256;
// Candidate offsets start here, so nothing before byte 10 of the file is tried as a record.
constexpr int64_t kFirstCandidate = 10;

// Where a layout keeps the values a call record takes.
struct CallColumns {
    // Indexes of columns within the decoded run, counted from the number column; they pick entries
    // of run.types and run.valueOffset.
    int number, date, duration, type, name, location;
};

// One call-log layout: its column rules, how many of them are decoded, the header limit the column
// layout is built with, where the six wanted values sit, and which pre-test carveCallsRange
// applies.
struct CallVariant {
    const ColumnRule *rules;
    int columns;
    int headerLimit;
    CallColumns at;
    bool quickTest;  // the common layout's two-byte test
};

// Common layout, from the number column on.
struct CommonRules {
    static constexpr int kColumns = 26;
    ColumnRule columns[kColumns];
    // Column 0 is the number; its rule takes exactly one type byte and at least one content byte,
    // so a NULL or empty number never starts a record.
    constexpr CommonRules() {
        ColumnRule number = typeBytesExactly(1);
        number.minContent = 1;
        number.notBad = true;
        columns[0] = number;                   // number
        columns[1] = serialTypeIs(5);          // date
        columns[2] = contentAtMost(3);         // duration
        columns[3] = contentAtMost(1);         // type
        columns[4] = typeBytesAtMost(3);       // new
        columns[5] = contentAtMost(kMaxName);  // name
        columns[6] = contentAtMost(1, false);  // numbertype
        columns[7] = typeBytesAtMost(3);       // numberlabel
        columns[8] = serialTypeIs(17);         // countryiso, two characters
        columns[9] = typeBytesAtMost(3);       // voicemail_uri
        columns[10] = typeBytesAtMost(3);      // is_read
        columns[11] = typeBytesAtMost(2);      // geocoded_location
        columns[12] = typeBytesAtMost(2);      // lookup_uri
        columns[13] = typeBytesAtMost(2);      // matched_number
        columns[14] = typeBytesAtMost(2);      // normalized_number
        columns[15] = typeBytesExactly(1);     // photo_id
        columns[16] = typeBytesAtMost(2);      // formatted_number
        // Every column from index 17 to the end takes any serial type of up to three header bytes.
        for (int k = 17; k < kColumns; ++k) columns[k] = typeBytesAtMost(3);
    }
};
// Shared by both common variants; the 24-column variant decodes only the first 24 of these rules.
constexpr CommonRules kCommonRules;
// Number at 0, date 1, duration 2, type 3, name 5 and location 11, matching the rule order above.
constexpr CallColumns kCommonColumns{0, 1, 2, 3, 5, 11};

// Samsung layouts. S5 has one more column at index 3; from there its
// indexes are those of S4 plus one.
template <int Columns, bool S5>
struct SamsungRules {
    ColumnRule columns[Columns];
    constexpr SamsungRules() {
        // x shifts every index from 3 on by one for S5. For example, the date goes from index 3 in
        // S4 to 4 in S5, as kS4Columns and kS5Columns record.
        constexpr int x = S5 ? 1 : 0;
        // Every column first gets the loose rule; the assignments below then overwrite the columns
        // that need more, so this loop must come first.
        for (int k = 0; k < Columns; ++k) columns[k] = typeBytesAtMost(3);
        columns[0] = contentAtMost(100);         // number
        columns[1] = contentAtMost(1, false);
        columns[2] = typeBytesAtMost(3);
        if (S5) columns[3] = contentAtMost(1, false);
        ColumnRule date = serialTypeIs(5);
        date.notBad = true;
        columns[3 + x] = date;                   // date
        columns[4 + x] = contentAtMost(4);       // duration
        columns[5 + x] = contentAtMost(1);       // type
        columns[7 + x] = contentAtMost(kMaxName);  // name
        columns[11 + x] = contentBetween(0, 0);
        columns[12 + x] = contentBetween(2, 2);
        columns[13 + x] = contentAtMost(kMaxName);  // location
        columns[14 + x] = contentAtMost(102400);
    }
};
constexpr SamsungRules<55, false> kS4Rules;
constexpr SamsungRules<71, true> kS5Rules;
// Each S5 entry from the date on is the S4 entry plus one; the number stays at 0.
constexpr CallColumns kS4Columns{0, 3, 4, 5, 7, 13};
constexpr CallColumns kS5Columns{0, 4, 5, 6, 8, 14};

// The two common variants share one rules array and differ only in column count. The Samsung
// variants skip the two-byte quick test and rely on dateTypeAfter instead.
constexpr CallVariant kVersion4{kCommonRules.columns, 26, 35, kCommonColumns, true};
constexpr CallVariant kVersion4_1_2Emotion{kCommonRules.columns, 24, 35, kCommonColumns, true};
constexpr CallVariant kVersion4Samsung{kS4Rules.columns, 55, 66, kS4Columns, false};
constexpr CallVariant kVersion5_0ToAfterSamsung{kS5Rules.columns, 71, 82, kS5Columns, false};

// The column layout of a variant, made once.
const ColumnLayout &layoutOf(const CallVariant &variant) {
    // Function-local statics are initialised once, even when several parts call this at the same
    // moment. Because the two common variants share a rules pointer, the match needs both the
    // pointer and the column count.
    static const ColumnLayout common26(kVersion4.rules, kVersion4.columns, kVersion4.headerLimit);
    static const ColumnLayout common24(kVersion4_1_2Emotion.rules, kVersion4_1_2Emotion.columns,
                                       kVersion4_1_2Emotion.headerLimit);
    static const ColumnLayout samsung(kVersion4Samsung.rules, kVersion4Samsung.columns, kVersion4Samsung.headerLimit);
    static const ColumnLayout samsung5(kVersion5_0ToAfterSamsung.rules, kVersion5_0ToAfterSamsung.columns,
                                       kVersion5_0ToAfterSamsung.headerLimit);
    for (const ColumnLayout *layout : {&common26, &common24, &samsung, &samsung5})
        if (layout->rules == variant.rules && layout->columns == variant.columns) return *layout;
    return common26;  // not reached: every variant is one of the four
}

// Tries each candidate offset the anchor window yields in [begin, end) as the start of the number
// column's serial type. It keeps a record only if the column run decodes, every wanted value lies
// inside the file, and every text is clean. It stops early once the part is full.
void carveCallsRange(const FileImage &file, const CallVariant &variant, int64_t begin, int64_t end,
                     CarvedPart<CallHistoryInfo> &part) {
    const int64_t length = file.length();
    const unsigned char *bytes = file.bytes();
    TextArena &texts = part.texts;
    LocalClock clock;
    const CallColumns &at = variant.at;
    ColumnRun run;
    const ColumnLayout &layout = layoutOf(variant);
    AnchorWindow window(file, AnchorWindow::Kind::DateType, at.date, layout);
    // nextCandidate moves c to the next anchored offset, and the ++c steps past that offset, so
    // each offset is tried at most once.
    for (int64_t c = begin; (c = window.nextCandidate(c)) < end && c < length && !part.full(); ++c) {
        // The common quick test asks for an odd serial type of at least 13 at c, which SQLite uses
        // for text (the number), followed directly by serial type 5, a six-byte integer (the
        // date).
        if (variant.quickTest ? !(bytes[c] >= 13 && (bytes[c] & 1) && bytes[c + 1] == 5)
                              : !dateTypeAfter(bytes + c, at.date))
            continue;
        // The last argument is false when the options ask for every offset to be decoded.
        if (!decodeColumnRun(bytes + c, layout, run, !file.options().everyOffset)) continue;
        const SqlCellTypeInfo &number = run.types[at.number];
        const SqlCellTypeInfo &duration = run.types[at.duration];
        const SqlCellTypeInfo &type = run.types[at.type];
        const SqlCellTypeInfo &name = run.types[at.name];
        const SqlCellTypeInfo &location = run.types[at.location];
        // valueOffset is relative to c, so each sum gives an absolute file position.
        const int64_t numberAt = c + run.valueOffset[at.number];
        const int64_t dateAt = c + run.valueOffset[at.date];
        const int64_t durationAt = c + run.valueOffset[at.duration];
        const int64_t typeAt = c + run.valueOffset[at.type];
        const int64_t nameAt = c + run.valueOffset[at.name];
        const int64_t locationAt = c + run.valueOffset[at.location];
        // The date is checked for six bytes because every layout requires serial type 5 for it.
        if (!file.holds(numberAt, number.contentSize) || !file.holds(dateAt, 6) ||
            !file.holds(durationAt, duration.contentSize) || !file.holds(typeAt, type.contentSize) ||
            !file.holds(nameAt, name.contentSize) || !file.holds(locationAt, location.contentSize))
            continue;
        // Only the number, name and location are tested as text; the date, duration and type are
        // read as numbers.
        if (!isCleanText(bytes + numberAt, number.contentSize) || !isCleanText(bytes + nameAt, name.contentSize) ||
            !isCleanText(bytes + locationAt, location.contentSize))
            continue;

        // A duration stored as serial type 9 is one second (types 0 and 8
        // give 0); three and four bytes give 0.
        int32_t seconds = 0;
        if (duration.contentSize == 0)
            seconds = duration.constant > 0 ? duration.constant : 0;
        else if (duration.contentSize == 1)
            seconds = bytes[durationAt];
        else if (duration.contentSize == 2)
            seconds = transfer2ByteToDecimal(bytes[durationAt], bytes[durationAt + 1]);

        // All texts of this record are taken after the mark. If any comes back null, the rewind
        // drops what the record took, so the arena keeps only texts of pushed records.
        const TextArena::Mark mark = texts.mark();
        CallHistoryInfo record{};
        record.type = smallUnsignedValue(type, bytes + typeAt, 0);
        record.number = copyText(texts, bytes + numberAt, number.contentSize);
        record.date = newDateText(texts, clock, bytes + dateAt, 6);
        record.duration = newDurationText(texts, seconds);
        record.name = copyText(texts, bytes + nameAt, name.contentSize);
        record.location = copyText(texts, bytes + locationAt, location.contentSize);
        if (record.number && record.date && record.duration && record.name && record.location)
            part.records.push_back(record);
        else
            texts.rewind(mark);
    }
}

void carveCalls(const FileImage &file, const CallVariant &variant, CallHistoryInfo *records, int *count,
                TextArena &texts) {
    if (file.length() < 11) return;
    // One variant per call, so the range function fills only parts[0]. Records are appended after
    // those already in the array, which lets searchCallHistory run two variants into one array.
    carveInParts(file, kFirstCandidate, 1, records, count, texts,
                 [&](int64_t begin, int64_t end, std::vector<CarvedPart<CallHistoryInfo>> &parts) {
                     carveCallsRange(file, variant, begin, end, parts[0]);
                 });
}

void searchCallHistoryDeleteDataVersion4(const FileImage &file, CallHistoryInfo *records, int *count, TextArena &texts) {
    carveCalls(file, kVersion4, records, count, texts);
}
void searchCallHistoryDeleteDataVersion4_1_2_emotion(const FileImage &file, CallHistoryInfo *records, int *count, TextArena &texts) {
    carveCalls(file, kVersion4_1_2Emotion, records, count, texts);
}
void searchCallHistoryDeleteDataVersion4_samsung(const FileImage &file, CallHistoryInfo *records, int *count, TextArena &texts) {
    carveCalls(file, kVersion4Samsung, records, count, texts);
}
void searchCallHistoryDeleteDataVersion5_0_to_after_samsung(const FileImage &file, CallHistoryInfo *records,
                                                            int *count, TextArena &texts) {
    carveCalls(file, kVersion5_0ToAfterSamsung, records, count, texts);
}

}  // namespace

// Picks the layouts by ROM and version, and runs two of them for Samsung. The first variant fills
// the array first. For example, Samsung at version 4.3 runs the S4 layout, then the 24-column
// common one; Samsung at 5.1 runs S5, then the 26-column common one.
int searchCallHistory(const CarveOptions &options, double version, AndroidROM rom, const char *path,
                      CallHistoryInfo **records, int *count) {
    return runSearch(options, path, records, count, [version, rom](const FileImage &file, CallHistoryInfo *array, int *n, TextArena &texts) {
        // Written as a negation so that a NaN version also carves nothing.
        if (!(version >= 4.0)) return;
        if (rom == ROM_SAMSUNG) {
            if (version <= 4.4) {
                searchCallHistoryDeleteDataVersion4_samsung(file, array, n, texts);
                searchCallHistoryDeleteDataVersion4_1_2_emotion(file, array, n, texts);
            } else if (version < 5.0) {
                searchCallHistoryDeleteDataVersion4_samsung(file, array, n, texts);
                searchCallHistoryDeleteDataVersion4(file, array, n, texts);
            } else {
                searchCallHistoryDeleteDataVersion5_0_to_after_samsung(file, array, n, texts);
                searchCallHistoryDeleteDataVersion4(file, array, n, texts);
            }
        } else if (rom == ROM_HUAWEI) {
            if (version <= 4.4)
                searchCallHistoryDeleteDataVersion4_1_2_emotion(file, array, n, texts);
            else
                searchCallHistoryDeleteDataVersion4(file, array, n, texts);
        } else {
            searchCallHistoryDeleteDataVersion4(file, array, n, texts);
        }
    });
}

}  // namespace rowcarve

// The C entry point runs the carve with default options; the records and count go back through the
// caller's pointers.
extern "C" int searchCallHistoryDeleteData(double version, AndroidROM rom, const char *path, CallHistoryInfo **records,
                          int *count) {
    return rowcarve::searchCallHistory(rowcarve::CarveOptions{}, version, rom, path, records, count);
}

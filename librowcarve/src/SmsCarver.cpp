// Message carving: rows of the `sms` table, with bodies reassembled from
// their overflow pages.
#include "AnchorWindow.h"
#include "Carvers.h"
#include "CarveParts.h"
#include "DateTexts.h"
#include "OverflowChains.h"
#include "ResultArray.h"
#include "SerialTypes.h"

#include <cstring>
#include <optional>

namespace rowcarve {
namespace {

constexpr int kMaxSmsColumns = 38;
constexpr int32_t kMaxAddress = 200;
constexpr int32_t kMaxBody = 102400;
constexpr int64_t kFirstCandidate = 10;

enum : int { kThreadId, kAddress, kPerson, kDate, kDateSent, kProtocol, kRead, kStatus, kType,
             kReplyPathPresent, kSubject, kBody };

struct SmsRules {
    ColumnRule columns[kMaxSmsColumns];
    constexpr SmsRules() {
        columns[kThreadId] = contentAtMost(4);
        columns[kAddress] = contentAtMost(kMaxAddress);
        columns[kPerson] = typeBytesAtMost(3);
        columns[kDate] = serialTypeIs(5);
        columns[kDateSent] = typeBytesAtMost(3);
        columns[kProtocol] = typeBytesAtMost(3);
        columns[kRead] = contentAtMost(1, false);
        columns[kStatus] = contentAtMost(1, false);
        columns[kType] = contentAtMost(1, false);
        columns[kReplyPathPresent] = typeBytesAtMost(3);
        columns[kSubject] = typeBytesAtMost(3);
        columns[kBody] = contentAtMost(kMaxBody);
        for (int k = kBody + 1; k < kMaxSmsColumns; ++k) columns[k] = typeBytesAtMost(3);
    }
};
constexpr SmsRules kSmsRules;

struct SmsVariant {
    int columns;      // serial types decoded from thread_id on
    int headerLimit;  // limit of the running typeBytes sum
};
constexpr SmsVariant kVersion4V2{16, 22};
constexpr SmsVariant kVersion4Emotion{18, 22};
constexpr SmsVariant kVersion4Samsung{28, 39};
constexpr SmsVariant kVersion5ToAfterSamsung{38, 49};

// The column layout of a variant, made once.
const ColumnLayout &layoutOf(const SmsVariant &variant) {
    static const ColumnLayout v2(kSmsRules.columns, kVersion4V2.columns, kVersion4V2.headerLimit);
    static const ColumnLayout emotion(kSmsRules.columns, kVersion4Emotion.columns, kVersion4Emotion.headerLimit);
    static const ColumnLayout samsung(kSmsRules.columns, kVersion4Samsung.columns, kVersion4Samsung.headerLimit);
    static const ColumnLayout samsung5(kSmsRules.columns, kVersion5ToAfterSamsung.columns,
                                       kVersion5ToAfterSamsung.headerLimit);
    for (const ColumnLayout *layout : {&v2, &emotion, &samsung, &samsung5})
        if (layout->columns == variant.columns && layout->headerLimit == variant.headerLimit) return *layout;
    static_assert(kVersion4V2.columns != kVersion4Emotion.columns && kVersion4Samsung.columns != kVersion5ToAfterSamsung.columns);
    return v2;  // not reached: every variant is one of the four
}

// Four serial types from c: thread_id not NULL, address of odd type, date
// of type 5, none of them bad.
inline bool passesQuickTest(const unsigned char *at) {
    const SqlCellTypeInfo threadId = decodeSerialType(at);
    if (threadId.bad || threadId.serialType == 0) return false;
    at += threadId.typeBytes;
    const SqlCellTypeInfo address = decodeSerialType(at);
    if (address.bad || (address.serialType & 1u) == 0) return false;
    at += address.typeBytes;
    const SqlCellTypeInfo person = decodeSerialType(at);
    if (person.bad) return false;
    at += person.typeBytes;
    const SqlCellTypeInfo date = decodeSerialType(at);
    return !date.bad && date.serialType == 5;
}

// The body text of a row whose body holds a zero byte at inPage: the part in
// the page followed by the row's continuation on its overflow pages.
// Returns false when the candidate is rejected.
bool reassembleBody(const FileImage &file, TextArena &texts, std::optional<OverflowChains> &chains, int64_t c,
                    const ColumnRun &run, int columns, int64_t inPage, char *&body, uint8_t &lengthMismatch) {
    const int64_t rowBody = sumOfContentSizes(file.bytes() + c, columns);
    if (rowBody > file.length() / 3) return false;
    if (!file.holds(16, 2)) return false;
    const unsigned char *bytes = file.bytes();
    int32_t pageSize = transfer2ByteToDecimal(bytes[16], bytes[17]);
    if (pageSize == 1) pageSize = 65536;
    const int64_t bodyAt = c + run.valueOffset[kBody];
    if (!file.holds(bodyAt + inPage, 4)) return false;
    const uint32_t firstPage = readBigEndian32(bytes + bodyAt + inPage);

    const int64_t declared = run.types[kBody].contentSize;
    body = texts.allocate(static_cast<size_t>(declared) + kTextSlack, true);
    if (body == nullptr) return false;
    std::memcpy(body, bytes + bodyAt, static_cast<size_t>(inPage));
    if (!chains) chains.emplace(file, pageSize);
    if (!chains->readable(firstPage, rowBody)) {
        lengthMismatch = 1;
        return true;
    }
    chains->copyPrefix(firstPage, reinterpret_cast<unsigned char *>(body) + inPage, declared - inPage);
    lengthMismatch = static_cast<int64_t>(std::strlen(body)) != declared;
    return true;
}

// Carves [begin, end) for every variant of a chain in one walk: the variants
// share the columns up to the body and their rules, so one set of anchors
// and candidates, taken with the widest window, serves them all; each
// candidate is then decoded as every variant. Variant v's records go to
// parts[v], so the chain's result is the one running the variants one after
// another gives.
void carveSmsRange(const FileImage &file, const std::vector<SmsVariant> &variants, int64_t begin, int64_t end,
                   std::vector<CarvedPart<SmsInfo>> &parts) {
    const int64_t length = file.length();
    const unsigned char *bytes = file.bytes();
    LocalClock clock;
    std::optional<OverflowChains> chains;
    ColumnRun run;
    std::vector<const ColumnLayout *> layouts;
    size_t widest = 0;
    for (const SmsVariant &variant : variants) {
        layouts.push_back(&layoutOf(variant));
        const ColumnLayout &l = *layouts.back(), &w = *layouts[widest];
        if (l.headerLimit - l.columns > w.headerLimit - w.columns || l.headerLimit > w.headerLimit)
            widest = layouts.size() - 1;
    }
    AnchorWindow window(file, AnchorWindow::Kind::DateType, kDate, *layouts[widest]);
    for (int64_t c = begin; (c = window.nextCandidate(c)) < end && c < length; ++c) {
        if (!passesQuickTest(bytes + c)) continue;
        for (size_t v = 0; v < variants.size(); ++v) {
            CarvedPart<SmsInfo> &part = parts[v];
            if (part.full() || !decodeColumnRun(bytes + c, *layouts[v], run, !file.options().everyOffset)) continue;
            const SqlCellTypeInfo &address = run.types[kAddress];
            const SqlCellTypeInfo &body = run.types[kBody];
            const int64_t addressAt = c + run.valueOffset[kAddress];
            const int64_t bodyAt = c + run.valueOffset[kBody];
            if (!file.holds(addressAt, address.contentSize) || !file.holds(c + run.valueOffset[kDate], 6) ||
                !file.holds(c + run.valueOffset[kType], run.types[kType].contentSize) ||
                !file.holds(bodyAt, body.contentSize))
                continue;
            if (!isCleanText(bytes + addressAt, address.contentSize)) continue;

            TextArena &texts = part.texts;
            const TextArena::Mark mark = texts.mark();
            SmsInfo record{};
            const void *zero = std::memchr(bytes + bodyAt, 0, static_cast<size_t>(body.contentSize));
            if (zero == nullptr) {
                record.body = copyText(texts, bytes + bodyAt, body.contentSize);
                if (record.body == nullptr) continue;
            } else {
                const int64_t inPage = static_cast<const unsigned char *>(zero) - (bytes + bodyAt);
                if (!reassembleBody(file, texts, chains, c, run, variants[v].columns, inPage, record.body,
                                    record.lengthMismatch)) {
                    texts.rewind(mark);
                    continue;
                }
            }
            record.address = copyText(texts, bytes + addressAt, address.contentSize);
            record.date = newDateText(texts, clock, bytes + c + run.valueOffset[kDate], 6);
            record.type = smallUnsignedValue(run.types[kType], bytes + c + run.valueOffset[kType], 0);
            if (record.address != nullptr && record.date != nullptr)
                part.records.push_back(record);
            else
                texts.rewind(mark);
        }
    }
}

// Runs the variants of a chain, in order, over the whole file.
void carveSms(const FileImage &file, const std::vector<SmsVariant> &variants, SmsInfo *records, int *count,
              TextArena &texts) {
    if (file.length() < 11) return;
    carveInParts(file, kFirstCandidate, variants.size(), records, count, texts,
                 [&](int64_t begin, int64_t end, std::vector<CarvedPart<SmsInfo>> &parts) {
                     carveSmsRange(file, variants, begin, end, parts);
                 });
}

}  // namespace

int searchSms(const CarveOptions &options, double version, AndroidROM rom, const char *path,
              SmsInfo **records, int *count) {
    return runSearch(options, path, records, count, [version, rom](const FileImage &file, SmsInfo *array, int *n, TextArena &texts) {
        if (!(version >= 4.0)) return;
        if (rom == ROM_SAMSUNG)
            carveSms(file, {version < 5.0 ? kVersion4Samsung : kVersion5ToAfterSamsung, kVersion4Emotion}, array, n, texts);
        else if (rom == ROM_HUAWEI)
            carveSms(file, {kVersion4Emotion}, array, n, texts);
        else
            carveSms(file, {kVersion4V2}, array, n, texts);
    });
}

}  // namespace rowcarve

extern "C" int searchSmsDeleteData(double version, AndroidROM rom, const char *path, SmsInfo **records,
                          int *count) {
    return rowcarve::searchSms(rowcarve::CarveOptions{}, version, rom, path, records, count);
}

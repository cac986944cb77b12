// Contact carving: rows of the contacts database's `data` table, folded into
// one record per raw contact.
#include "AnchorWindow.h"
#include "Carvers.h"
#include "CarveParts.h"
#include "ResultArray.h"
#include "SerialTypes.h"

#include <cstring>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace rowcarve {
namespace {

constexpr int kDataColumns = 26;  // package_id to data_sync4
constexpr int kHeaderLimit = 35;
constexpr int32_t kMaxData1 = 102400;
constexpr size_t kFieldLimit = 259;  // current + new + 20 may not reach it
constexpr char kSeparator[] = "$& @";

enum : int { kPackageId, kMimetypeId, kRawContactId, kIsReadOnly, kIsPrimary, kIsSuperPrimary,
             kDataVersion, kData1 };

struct DataRules {
    ColumnRule columns[kDataColumns];
    constexpr DataRules() {
        columns[kPackageId] = typeBytesAtMost(3);
        columns[kMimetypeId] = contentAtMost(1);
        columns[kRawContactId] = contentAtMost(4);
        columns[kIsReadOnly] = booleanType();
        columns[kIsPrimary] = booleanType();
        columns[kIsSuperPrimary] = booleanType();
        columns[kDataVersion] = contentAtMost(1);
        columns[kData1] = contentBetween(1, kMaxData1);
        for (int k = kData1 + 1; k < kDataColumns; ++k) columns[k] = typeBytesAtMost(3);
    }
};
constexpr DataRules kDataRules;

// The quick test on the mimetype column's serial type: one header byte, not
// NULL, content size at most 1.
struct MimetypeQuickTest {
    bool passes[256] = {};
    MimetypeQuickTest() {
        for (int b = 1; b < 128; ++b) {
            const SqlCellTypeInfo t = kOneByteSerialTypes.table[b];
            passes[b] = t.contentSize <= 1;
        }
    }
};

int fieldIndex(int32_t mimetype) {
    switch (mimetype) {
    case 1: return 0;
    case 3: return 1;
    case 5: return 2;
    case 7: return 3;
    default: return -1;
    }
}

// A data row the carve accepted, for the fold.
struct DataValue {
    int32_t rawContactId;
    int field;
    const unsigned char *text;
    int32_t size;
};

// One raw contact while the carve folds its rows: for each field (e-mail,
// kind 3, phone, name) the length of its joined text and the chain of the
// values in it, kept as indexes into the value list. Length 0: absent (data1
// is never empty).
struct FoldedContact {
    int32_t rawContactId;
    int32_t length[4] = {};
    int32_t first[4] = {-1, -1, -1, -1};
    int32_t last[4] = {-1, -1, -1, -1};
};

// Adds value `index` to the field; false when the field would grow too long
// (the field keeps what it had).
bool addToField(FoldedContact &contact, int field, int32_t index, int32_t size, std::vector<int32_t> &nextValue) {
    int32_t &length = contact.length[field];
    if (static_cast<size_t>(length) + static_cast<size_t>(size) + kTextSlack >= kFieldLimit) return false;
    length += (length == 0 ? 0 : static_cast<int32_t>(sizeof kSeparator - 1)) + size;
    if (contact.last[field] < 0)
        contact.first[field] = index;
    else
        nextValue[static_cast<size_t>(contact.last[field])] = index;
    contact.last[field] = index;
    return true;
}

// The joined text of a field: its values with the separator between them,
// followed by kTextSlack zero bytes.
char *fieldText(TextArena &texts, const FoldedContact &contact, int field, const std::vector<DataValue> &values,
                const std::vector<int32_t> &nextValue) {
    const size_t length = static_cast<size_t>(contact.length[field]);
    if (length == 0) return nullptr;
    char *text = texts.allocate(length + kTextSlack);
    if (text == nullptr) return nullptr;
    char *at = text;
    for (int32_t i = contact.first[field]; i >= 0; i = nextValue[static_cast<size_t>(i)]) {
        if (at != text) {
            std::memcpy(at, kSeparator, sizeof kSeparator - 1);
            at += sizeof kSeparator - 1;
        }
        const DataValue &value = values[static_cast<size_t>(i)];
        std::memcpy(at, value.text, static_cast<size_t>(value.size));
        at += value.size;
    }
    std::memset(at, 0, kTextSlack);
    return text;
}

void findDataValues(const FileImage &file, int64_t begin, int64_t end, std::vector<DataValue> &values) {
    static const MimetypeQuickTest quickTest;
    const unsigned char *bytes = file.bytes();
    const int64_t length = file.length();
    ColumnRun run;
    static const ColumnLayout layout(kDataRules.columns, kDataColumns, kHeaderLimit);
    AnchorWindow window(file, AnchorWindow::Kind::ThreeBooleans, kIsReadOnly, layout);
    for (int64_t c = begin; (c = window.nextCandidate(c)) < end && c < length; ++c) {
        if (!quickTest.passes[bytes[c + 1]]) continue;
        // The three boolean columns checked first, where they must lie:
        // most candidates fail here, before the whole run is decoded.
        const SqlCellTypeInfo packageId = decodeSerialType(bytes + c);
        if (packageId.typeBytes > 3) continue;
        const int64_t rawContactAt = c + packageId.typeBytes + 1;
        const int64_t booleansAt = rawContactAt + decodeSerialType(bytes + rawContactAt).typeBytes;
        if ((bytes[booleansAt] | 1) != 9 || (bytes[booleansAt + 1] | 1) != 9 || (bytes[booleansAt + 2] | 1) != 9) continue;
        const SqlCellTypeInfo dataVersion = decodeSerialType(bytes + booleansAt + 3);
        if (!kDataRules.columns[kDataVersion].accepts(dataVersion) ||
            !kDataRules.columns[kData1].accepts(decodeSerialType(bytes + booleansAt + 3 + dataVersion.typeBytes)))
            continue;
        if (!decodeColumnRun(bytes + c, layout, run, !file.options().everyOffset)) continue;
        const SqlCellTypeInfo &data1 = run.types[kData1];
        if (!file.holds(c + run.valueOffset[kData1], data1.contentSize)) continue;
        const int32_t mimetype = smallUnsignedValue(run.types[kMimetypeId], bytes + c + run.valueOffset[kMimetypeId], 0);
        if (mimetype != 1 && mimetype != 3 && mimetype != 5 && mimetype != 7) continue;
        const int32_t rawContactId =
            smallUnsignedValue(run.types[kRawContactId], bytes + c + run.valueOffset[kRawContactId], 0);
        const unsigned char *text = bytes + c + run.valueOffset[kData1];
        if (!isCleanText(text, data1.contentSize)) continue;
        values.push_back(DataValue{rawContactId, fieldIndex(mimetype), text, data1.contentSize});
    }
}

void searchContactDeleteDataVersion4V2(const FileImage &file, ContactInfo *records, int *count, TextArena &texts) {
    // The rows are found in parts; the fold takes them in file order.
    const std::vector<CarveParts::Range> ranges = CarveParts::split(0, file.length(), file.options());
    std::vector<std::vector<DataValue>> found(ranges.size());
    CarveParts::run(ranges.size(), [&](size_t i) {
        try {
            findDataValues(file, ranges[i].begin, ranges[i].end, found[i]);
        } catch (const std::bad_alloc &) {
            // Out of memory: the part keeps what it found so far.
        }
    });
    std::vector<DataValue> values;
    size_t valueCount = 0;
    for (const auto &part : found) valueCount += part.size();
    values.reserve(valueCount);
    for (const auto &part : found) values.insert(values.end(), part.begin(), part.end());
    found.clear();

    // Raw contact ids are mostly small and dense: then a table indexed by
    // id finds a contact, otherwise a hash map does.
    int64_t lowest = 0, highest = -1;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i == 0 || values[i].rawContactId < lowest) lowest = values[i].rawContactId;
        if (values[i].rawContactId > highest) highest = values[i].rawContactId;
    }
    const bool dense = !values.empty() && highest - lowest < int64_t{4} * static_cast<int64_t>(values.size()) + 1024;
    std::vector<int32_t> denseIndex(dense ? static_cast<size_t>(highest - lowest + 1) : 0, -1);
    std::unordered_map<int32_t, int32_t> sparseIndex;
    std::vector<FoldedContact> contacts;
    std::vector<int32_t> nextValue(values.size(), -1);
    for (size_t i = 0; i < values.size(); ++i) {
        const DataValue &value = values[i];
        const auto index = static_cast<int32_t>(i);
        int32_t *slot = nullptr;
        if (dense) {
            slot = &denseIndex[static_cast<size_t>(value.rawContactId - lowest)];
        } else {
            slot = &sparseIndex.try_emplace(value.rawContactId, -1).first->second;
        }
        if (*slot >= 0) {
            addToField(contacts[static_cast<size_t>(*slot)], value.field, index, value.size, nextValue);
            continue;
        }
        // A value that does not fit leaves no new contact behind.
        FoldedContact contact{value.rawContactId};
        if (!addToField(contact, value.field, index, value.size, nextValue)) continue;
        *slot = static_cast<int32_t>(contacts.size());
        contacts.push_back(contact);
    }
    // Records come out by raw contact id.
    std::vector<std::pair<int32_t, int32_t>> order;
    order.reserve(contacts.size());
    if (dense) {
        for (size_t i = 0; i < denseIndex.size(); ++i)
            if (denseIndex[i] >= 0) order.emplace_back(static_cast<int32_t>(lowest + static_cast<int64_t>(i)), denseIndex[i]);
    } else {
        for (const auto &[id, index] : sparseIndex)
            if (index >= 0) order.emplace_back(id, index);
        std::sort(order.begin(), order.end());
    }
    for (const auto &entry : order) {
        const FoldedContact &contact = contacts[static_cast<size_t>(entry.second)];
        ContactInfo record{};
        record.email = fieldText(texts, contact, 0, values, nextValue);
        record.kind3Text = fieldText(texts, contact, 1, values, nextValue);
        record.phone = fieldText(texts, contact, 2, values, nextValue);
        record.name = fieldText(texts, contact, 3, values, nextValue);
        // When the array is full, what does not fit stays in the arena
        // until the array is released.
        if (!appendRecord(records, count, record)) break;
    }
}

}  // namespace

int searchContacts(const CarveOptions &options, double version, AndroidROM, const char *path,
                   ContactInfo **records, int *count) {
    return runSearch(options, path, records, count, [version](const FileImage &file, ContactInfo *array, int *n, TextArena &texts) {
        // One variant serves every version from 4.0 on; the ROM plays no part.
        if (version >= 4.0) searchContactDeleteDataVersion4V2(file, array, n, texts);
    });
}

}  // namespace rowcarve

extern "C" int searchContactDeleteData(double version, AndroidROM rom, const char *path, ContactInfo **records,
                          int *count) {
    return rowcarve::searchContacts(rowcarve::CarveOptions{}, version, rom, path, records, count);
}

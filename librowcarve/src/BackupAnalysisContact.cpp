// Contact carving: rows of the contacts database's `data` table, folded into
// one record per raw contact.
#include "BackupAnalysisHelper.h"

#include <cstring>
#include <algorithm>
#include <ranges>
#include <string>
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

// One raw contact while the carve folds its rows: its fields in the order
// e-mail, kind 3, phone, name. An empty field is absent (data1 is never
// empty).
struct FoldedContact {
    int32_t rawContactId;
    std::string fields[4];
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

// Adds text to the field; false when the field would grow too long (the
// field keeps what it had).
bool addToField(std::string &field, const unsigned char *text, size_t length) {
    if (field.size() + length + kTextSlack >= kFieldLimit) return false;
    if (!field.empty()) field += kSeparator;
    field.append(reinterpret_cast<const char *>(text), length);
    return true;
}

char *fieldText(TextArena &texts, const std::string &field) {
    if (field.empty()) return nullptr;
    return copyText(texts, reinterpret_cast<const unsigned char *>(field.data()), static_cast<int64_t>(field.size()));
}

// A data row the carve accepted, for the fold.
struct DataValue {
    int32_t rawContactId;
    int field;
    const unsigned char *text;
    int32_t size;
};

void findDataValues(const FileImage &file, int64_t begin, int64_t end, std::vector<DataValue> &values) {
    static const MimetypeQuickTest quickTest;
    const unsigned char *bytes = file.bytes();
    const int64_t length = file.length();
    ColumnRun run;
    const ColumnLayout layout(kDataRules.columns, kDataColumns, kHeaderLimit);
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
        if (!decodeColumnRun(bytes + c, layout, run)) continue;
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
    const std::vector<CarveParts::Range> ranges = CarveParts::split(0, file.length());
    std::vector<std::vector<DataValue>> found(ranges.size());
    CarveParts::run(ranges.size(), [&](size_t i) {
        try {
            findDataValues(file, ranges[i].begin, ranges[i].end, found[i]);
        } catch (const std::bad_alloc &) {
            // Out of memory: the part keeps what it found so far.
        }
    });
    // Raw contact ids are mostly small and dense: then a table indexed by
    // id finds a contact, otherwise a hash map does.
    int64_t lowest = 0, highest = -1;
    size_t valueCount = 0;
    for (const auto &part : found)
        for (const DataValue &value : part) {
            if (valueCount++ == 0 || value.rawContactId < lowest) lowest = value.rawContactId;
            if (value.rawContactId > highest) highest = value.rawContactId;
        }
    const bool dense = valueCount > 0 && highest - lowest < int64_t{4} * static_cast<int64_t>(valueCount) + 1024;
    std::vector<int32_t> denseIndex(dense ? static_cast<size_t>(highest - lowest + 1) : 0, -1);
    std::unordered_map<int32_t, size_t> sparseIndex;
    std::vector<FoldedContact> contacts;
    for (const DataValue &value : found | std::views::join) {
        const int field = value.field;
        const size_t size = static_cast<size_t>(value.size);
        int32_t *denseSlot = dense ? &denseIndex[static_cast<size_t>(value.rawContactId - lowest)] : nullptr;
        size_t known = 0;
        bool isKnown = false;
        if (dense) {
            isKnown = *denseSlot >= 0;
            known = static_cast<size_t>(*denseSlot);
        } else if (auto it = sparseIndex.find(value.rawContactId); it != sparseIndex.end()) {
            isKnown = true;
            known = it->second;
        }
        if (isKnown) {
            addToField(contacts[known].fields[field], value.text, size);
            continue;
        }
        // A value that does not fit leaves no new entry behind.
        FoldedContact contact{value.rawContactId, {}};
        if (!addToField(contact.fields[field], value.text, size)) continue;
        if (dense)
            *denseSlot = static_cast<int32_t>(contacts.size());
        else
            sparseIndex.emplace(value.rawContactId, contacts.size());
        contacts.push_back(std::move(contact));
    }
    // Records come out by raw contact id.
    std::vector<std::pair<int32_t, size_t>> order;
    order.reserve(contacts.size());
    if (dense) {
        for (size_t i = 0; i < denseIndex.size(); ++i)
            if (denseIndex[i] >= 0) order.emplace_back(static_cast<int32_t>(lowest + static_cast<int64_t>(i)), denseIndex[i]);
    } else {
        for (const auto &[id, index] : sparseIndex) order.emplace_back(id, index);
        std::sort(order.begin(), order.end());
    }
    for (const auto &entry : order) {
        const FoldedContact &contact = contacts[entry.second];
        ContactInfo record{};
        record.email = fieldText(texts, contact.fields[0]);
        record.kind3Text = fieldText(texts, contact.fields[1]);
        record.phone = fieldText(texts, contact.fields[2]);
        record.name = fieldText(texts, contact.fields[3]);
        // When the array is full, what does not fit stays in the arena
        // until the array is released.
        if (!appendRecord(records, count, record)) break;
    }
}

}  // namespace
}  // namespace rowcarve

using namespace rowcarve;

extern "C" int searchContactDeleteData(double version, AndroidROM, const char *path, ContactInfo **records,
                                       int *count) {
    return runSearch(path, records, count, [version](const FileImage &file, ContactInfo *array, int *n, TextArena &texts) {
        // One variant serves every version from 4.0 on; the ROM plays no part.
        if (version >= 4.0) searchContactDeleteDataVersion4V2(file, array, n, texts);
    });
}

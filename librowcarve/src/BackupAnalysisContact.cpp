// Contact carving: rows of the contacts database's `data` table, folded into
// one record per raw contact.
#include "BackupAnalysisHelper.h"

#include <cstring>
#include <map>

namespace rowcarve {
namespace {

constexpr int kDataColumns = 26;  // package_id to data_sync4
constexpr int kHeaderLimit = 35;
constexpr int32_t kMaxData1 = 102400;
constexpr size_t kFieldBlock = 258;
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

char **fieldFor(ContactInfo &contact, int32_t mimetype) {
    switch (mimetype) {
    case 1: return &contact.email;
    case 3: return &contact.kind3Text;
    case 5: return &contact.phone;
    case 7: return &contact.name;
    default: return nullptr;
    }
}

// Adds text to the field; false when the field would grow too long (the
// field keeps what it had).
bool addToField(TextArena &texts, char *&field, const unsigned char *text, size_t length) {
    const size_t current = field == nullptr ? 0 : std::strlen(field);
    if (current + length + kTextSlack >= kFieldLimit) return false;
    if (field == nullptr) {
        field = texts.allocate(kFieldBlock, true);
        if (field == nullptr) return false;
        std::memcpy(field, text, length);
    } else {
        std::memcpy(field + current, kSeparator, sizeof kSeparator - 1);
        std::memcpy(field + current + sizeof kSeparator - 1, text, length);
        field[current + sizeof kSeparator - 1 + length] = 0;
    }
    return true;
}

void searchContactDeleteDataVersion4V2(const FileImage &file, ContactInfo *records, int *count, TextArena &texts) {
    static const MimetypeQuickTest quickTest;
    std::map<int32_t, ContactInfo> contacts;
    const unsigned char *bytes = file.bytes();
    const int64_t length = file.length();
    ColumnRun run;
    const ColumnLayout layout(kDataRules.columns, kDataColumns, kHeaderLimit);
    AnchorWindow window(file, AnchorWindow::Kind::ThreeBooleans, kIsReadOnly, layout);
    for (int64_t c = 0; (c = window.nextCandidate(c)) < length; ++c) {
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

        // The fold works on a copy so a dropped value leaves no new entry.
        auto found = contacts.find(rawContactId);
        ContactInfo contact = found == contacts.end() ? ContactInfo{} : found->second;
        if (!addToField(texts, *fieldFor(contact, mimetype), text, static_cast<size_t>(data1.contentSize))) continue;
        contacts[rawContactId] = contact;
    }
    // When the array is full, the texts of what does not fit stay in the
    // arena until the array is released.
    for (auto &entry : contacts)
        if (!appendRecord(records, count, entry.second)) break;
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

// Contacts: existing contacts from the contacts database's data rows, the
// raw contacts Android has only marked deleted, then the raw contacts the
// carver finds.
#include <cstring>

#include "dbsift/country.h"
#include "dbsift/handlekeeper.h"
#include "internal.h"

namespace dbsift {
namespace {

std::string foldCase(const std::string &text) {
    std::string folded = text;
    for (char &c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

enum class Kind { None, Email, Phone, Name };

// Adds a row's "value" columns to chunk: "type_id" sets the kind of the
// "value" columns after it.
void addRowValues(ContactChunk &chunk, int count, char **values, char **columns) {
    Kind kind = Kind::None;
    for (int i = 0; i < count; ++i) {
        if (!values[i]) continue;
        if (std::strcmp(columns[i], "type_id") == 0) {
            if (std::strcmp(values[i], "1") == 0) kind = Kind::Email;
            else if (std::strcmp(values[i], "5") == 0) kind = Kind::Phone;
            else if (std::strcmp(values[i], "7") == 0) kind = Kind::Name;
        } else if (std::strcmp(columns[i], "value") == 0) {
            if (kind == Kind::Name) {
                chunk.name = values[i];
            } else if (kind != Kind::None) {
                std::string value = values[i];
                CCountryCode::EraseArea(value);
                chunk.addressInfo.push_back({value, kind == Kind::Email ? kAddressEmail : kAddressPhone, std::nullopt});
            }
        }
    }
}

// Gathers the rows of each contact, in the order of their first row.
struct MarkedDeletedRows {
    const ContactAnalysis *analysis;
    std::unordered_map<std::string, ContactChunkPtr> byId;
    std::vector<ContactChunkPtr> inOrder;

    static int take(void *context, int count, char **values, char **columns) {
        auto *self = static_cast<MarkedDeletedRows *>(context);
        if (self->analysis->isCancelled()) return 1;
        const char *recordId = columnValue(count, values, columns, "record_id");
        if (!recordId) return 0;
        auto &chunk = self->byId[recordId];
        if (!chunk) {
            chunk = std::make_shared<ContactChunk>();
            chunk->isDeleted = true;
            chunk->contactID = toInt64(recordId);
            self->inOrder.push_back(chunk);
        }
        addRowValues(*chunk, count, values, columns);
        return 0;
    }
};

}  // namespace

ContactAnalysis::ContactAnalysis() {
    type_ = kAnalysisContacts;
    sqlCallback_ = &ContactAnalysis::rowCallback;
    calcCount_ = sqlTexts("Contact", "calc");
    dbAnalyse_ = sqlTexts("Contact", "analysis");
    markedDeleted_ = sqlTexts("Contact", "markedDeleted");
}

void ContactAnalysis::reset() {
    link_.clear();
    nameIndex_.clear();
    nameIndexBuilt_ = false;
    sqliteAnalysis::reset();
}

void ContactAnalysis::onExecute() {
    nameIndex_.clear();
    nameIndexBuilt_ = false;
    sqliteAnalysis::onExecute();
}

int ContactAnalysis::rowCallback(void *context, int count, char **values, char **columns) {
    if (!context) return 0;
    auto *self = static_cast<ContactAnalysis *>(static_cast<sqliteAnalysis *>(context));
    if (self->isCancelled()) return 1;

    const char *recordId = nullptr;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(columns[i], "record_id") == 0) {
            recordId = values[i];
            break;
        }
    }
    if (!recordId) return 0;

    ContactChunkPtr chunk;
    if (auto found = self->link_.find(recordId); found != self->link_.end()) {
        chunk = found->second;
    } else {
        chunk = std::make_shared<ContactChunk>();
        chunk->contactID = toInt64(recordId);
        self->addData(chunk);
        self->link_.emplace(recordId, chunk);
    }

    addRowValues(*chunk, count, values, columns);
    self->receiveData(chunk);
    return 0;
}

void ContactAnalysis::AnalysisDBData() {
    sqliteAnalysis::AnalysisDBData();
    for (const auto &path : files()) {
        if (isCancelled()) return;
        if (sqlite3 *db = database(path)) AnalysisMarkedDeleted(db);
    }
}

void ContactAnalysis::AnalysisMarkedDeleted(sqlite3 *db) {
    for (const auto &sql : markedDeleted_) {
        MarkedDeletedRows rows{this, {}, {}};
        ErrorTextKeeper errorText;
        if (sqlite3_exec(db, sql.c_str(), &MarkedDeletedRows::take, &rows, errorText.out()) != SQLITE_OK) continue;
        // Each contact is judged and delivered once, whole.
        total_ += static_cast<uint32_t>(rows.inOrder.size());
        for (const auto &chunk : rows.inOrder) {
            if (isCancelled()) return;
            if (!acceptDeleted(chunk)) continue;
            addData(chunk);
            receiveData(chunk);
        }
        return;
    }
}

void ContactAnalysis::AnalysisDeletedData() {
    const AndroidROM rom = converterEnumRom(androidRomType());
    for (const auto &path : files()) {
        if (isCancelled()) return;
        if (!isExistingFile(path)) continue;
        ContactInfo *records = nullptr;
        int found = 0;
        carver().searchContact(androidVersion(), rom, path.c_str(), &records, &found);
        raiseTotalForCarved(found);
        for (int i = 0; i < found && records; ++i) {
            const ContactInfo &record = records[i];
            // A number or address that is not clean text was read at the wrong
            // place; only the name, free text, is repaired.
            if (!isCleanTextOrNull(record.email) || !isCleanTextOrNull(record.phone)) continue;
            auto chunk = std::make_shared<ContactChunk>();
            chunk->isDeleted = true;
            chunk->name = repairedUtf8Text(record.name);
            if (auto email = utf8Text(record.email))
                chunk->addressInfo.push_back({*email, kAddressEmail, std::nullopt});
            if (auto phone = utf8Text(record.phone))
                chunk->addressInfo.push_back({*phone, kAddressPhone, std::nullopt});
            if (!acceptDeleted(chunk)) continue;
            addData(chunk);
            receiveData(chunk);
        }
        carver().freeContact(records, found);
    }
}

void ContactAnalysis::buildNameIndex() {
    nameIndex_.clear();
    for (const auto &item : datas()) {
        auto *contact = static_cast<ContactChunk *>(item.get());
        for (const auto &entry : contact->addressInfo) {
            auto &owners = nameIndex_[foldCase(entry.address)];
            if (owners.empty() || owners.back() != contact) owners.push_back(contact);
        }
    }
    nameIndexBuilt_ = true;
}

std::vector<std::string> ContactAnalysis::pairContactNames(const std::string &number) {
    if (!nameIndexBuilt_) buildNameIndex();
    std::vector<std::string> names;
    auto found = nameIndex_.find(foldCase(number));
    if (found == nameIndex_.end()) return names;
    for (const ContactChunk *contact : found->second)
        if (contact->name) names.push_back(*contact->name);
    return names;
}

}  // namespace dbsift

// Contacts: existing contacts from the contacts database's data rows, the
// raw contacts Android has only marked deleted, then the deleted data rows
// the carver finds, gathered per raw contact.
#include <algorithm>
#include <cstring>
#include <map>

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
    mimetypesSql_ = sqlTexts("Contact", "mimetypes");
    liveRawContactsSql_ = sqlTexts("Contact", "liveRawContacts");
}

void ContactAnalysis::reset() {
    link_.clear();
    liveFacts_.clear();
    nameIndex_.clear();
    nameIndexBuilt_ = false;
    sqliteAnalysis::reset();
}

void ContactAnalysis::onExecute() {
    liveFacts_.clear();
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
        if (sqlite3 *db = database(path)) {
            AnalysisMarkedDeleted(db);
            readLiveFacts(path, db);
        }
    }
}

void ContactAnalysis::readLiveFacts(const std::string &path, sqlite3 *db) {
    LiveFacts &live = liveFacts_[path];
    std::vector<std::pair<int64_t, std::string>> mimetypes;
    forEachRow(db, mimetypesSql_, [&](sqlite3_stmt *row) {
        if (const char *mimetype = columnText(row, 1)) mimetypes.emplace_back(sqlite3_column_int64(row, 0), mimetype);
    });
    live.mimetypes = contactMimetypesOf(mimetypes);
    live.rawContactsRead = forEachRow(db, liveRawContactsSql_, [&](sqlite3_stmt *row) {
        const char *name = columnText(row, 1);
        live.rawContacts[sqlite3_column_int64(row, 0)] = name ? std::optional<std::string>(name) : std::nullopt;
    });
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

// Files whose schema names the data table are read by column name; others
// (schema unreadable) by the fixed-column carver.
void ContactAnalysis::AnalysisDeletedData() {
    for (const auto &path : files()) {
        if (isCancelled()) return;
        if (!isExistingFile(path)) continue;
        LiveFacts &live = liveFacts_[path];
        auto carved = carveDeletedContactData(
            path, live.mimetypes.empty() ? freshContactMimetypes() : live.mimetypes, carver().tables);
        if (!carved.found) {
            addFixedColumnContacts(path);
            continue;
        }
        auto contacts = contactsOfDeletedData(carved.rows, live);
        // The deleted raw contacts are carved only for a contact whose name
        // row is gone: another pass over the file.
        if (std::any_of(contacts.begin(), contacts.end(), [](const ContactChunkPtr &c) { return !c->name; })) {
            std::map<int64_t, std::string> carvedNames;
            for (auto &[id, name] : carveDeletedRawContactNames(path, carver().tables).rows)
                carvedNames.emplace(id, std::move(name));
            contacts = contactsOfDeletedData(carved.rows, live, carvedNames);
        }
        raiseTotalForCarved(static_cast<int>(contacts.size()));
        for (const auto &chunk : contacts) {
            if (isCancelled()) return;
            if (!acceptDeleted(chunk)) continue;
            addData(chunk);
            receiveData(chunk);
        }
    }
}

// A raw contact that still lives is not a deleted contact: only the
// numbers and addresses it no longer holds are, under its present name (a
// name row of its own says no more than that it was renamed). A raw
// contact that is gone becomes one deleted contact with every value found,
// named by its newest name row, or when none is left by its deleted
// raw_contacts row.
std::vector<ContactChunkPtr> ContactAnalysis::contactsOfDeletedData(const std::vector<CarvedContactDataRow> &rows,
                                                                    const LiveFacts &live,
                                                                    const std::map<int64_t, std::string> &carvedNames) const {
    std::map<int64_t, std::vector<const CarvedContactDataRow *>> byRawContact;  // in id order: stable output
    for (const CarvedContactDataRow &row : rows) byRawContact[row.rawContactId].push_back(&row);

    std::vector<ContactChunkPtr> contacts;
    for (auto &[rawContactId, values] : byRawContact) {
        // Names, numbers, then addresses, each in the order they were
        // written (a row whose id is gone last).
        std::stable_sort(values.begin(), values.end(), [](const auto *a, const auto *b) {
            return std::pair(a->kind, a->rowid.value_or(INT64_MAX)) < std::pair(b->kind, b->rowid.value_or(INT64_MAX));
        });
        const auto liveChunk = link_.find(std::to_string(rawContactId));
        const auto liveRaw = live.rawContacts.find(rawContactId);
        const bool lives = live.rawContactsRead ? liveRaw != live.rawContacts.end() : liveChunk != link_.end();

        auto chunk = std::make_shared<ContactChunk>();
        chunk->isDeleted = true;
        chunk->contactID = rawContactId;
        if (lives) {
            if (liveChunk != link_.end() && liveChunk->second->name) chunk->name = liveChunk->second->name;
            else if (liveRaw != live.rawContacts.end()) chunk->name = liveRaw->second;
        } else if (const auto carvedName = carvedNames.find(rawContactId); carvedName != carvedNames.end()) {
            chunk->name = carvedName->second;  // a name row found below says more
        }
        auto holds = [](const std::vector<AddressEntry> &entries, const AddressEntry &entry) {
            return std::any_of(entries.begin(), entries.end(), [&](const AddressEntry &e) {
                return e.type == entry.type && e.address == entry.address;
            });
        };
        for (const CarvedContactDataRow *row : values) {
            if (row->kind == ContactDataKind::Name) {
                if (!lives) chunk->name = row->value;
                continue;
            }
            // As the existing contacts carry them.
            AddressEntry entry{row->value, row->kind == ContactDataKind::Email ? kAddressEmail : kAddressPhone,
                               std::nullopt};
            CCountryCode::EraseArea(entry.address);
            if (holds(chunk->addressInfo, entry)) continue;
            if (lives && liveChunk != link_.end() && holds(liveChunk->second->addressInfo, entry)) continue;
            chunk->addressInfo.push_back(std::move(entry));
        }
        if (lives && chunk->addressInfo.empty()) continue;
        contacts.push_back(std::move(chunk));
    }
    return contacts;
}

void ContactAnalysis::addFixedColumnContacts(const std::string &path) {
    ContactInfo *records = nullptr;
    int found = 0;
    carver().searchContact(androidVersion(), converterEnumRom(androidRomType()), path.c_str(), &records, &found);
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

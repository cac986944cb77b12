// Column meaning by name for the carved sms, call, contact data and
// WhatsApp records.
#include "dbsift/carvedRows.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace dbsift {

namespace {

using rowcarve::CarvedRecord;
using rowcarve::CarvedValue;
using rowcarve::TableDefinition;
using Kind = CarvedValue::Kind;

// 2000-01-01 and 2100-01-01 in milliseconds: a date outside was read at
// the wrong place (or is seconds, which no Android table stores).
constexpr int64_t kEarliestDateMs = 946684800000;
constexpr int64_t kLatestDateMs = 4102444800000;
// Type and flag columns hold small codes.
constexpr int64_t kLargestType = 1000;
// Longer than any call (over 100 days).
constexpr int64_t kLongestCallSeconds = 10000000;

// The value of a named column, or nullptr when the table has no such column
// or the record does not hold it (written before the column was added).
const CarvedValue *valueOf(const TableDefinition &table, const CarvedRecord &record, const char *column) {
    for (size_t i = 0; i < table.columns.size(); ++i)
        if (strcasecmp(table.columns[i].name.c_str(), column) == 0)
            return i < record.values.size() ? &record.values[i] : nullptr;
    return nullptr;
}

bool known(const CarvedValue *value) { return value != nullptr && value->kind != Kind::Missing; }

// Each reader gives false when the value cannot be one of the column's:
// the record was read at the wrong place. An absent, missing or NULL value
// leaves out empty.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Android's texts hold no zero byte: one means the text ran into other
// bytes (a cell written over, a length read wrong).
bool isText(const CarvedValue *value) {
    return value->kind == Kind::Text && value->bytes.find('\0') == std::string::npos;
}

// A number or address: text the carver did not have to repair.
bool readAddress(const CarvedValue *value, std::optional<std::string> &out) {
    if (!known(value) || value->kind == Kind::Null) return true;
    if (!isText(value) || value->bytes.find(kReplacement) != std::string::npos) return false;
    out = value->bytes;
    return true;
}

// Free text (a body, a name): repaired bytes are kept.
bool readText(const CarvedValue *value, std::optional<std::string> &out) {
    if (!known(value) || value->kind == Kind::Null) return true;
    if (!isText(value)) return false;
    out = value->bytes;
    return true;
}

bool readInteger(const CarvedValue *value, int64_t lowest, int64_t highest, std::optional<int64_t> &out) {
    if (!known(value) || value->kind == Kind::Null) return true;
    if (value->kind != Kind::Integer || value->integer < lowest || value->integer > highest) return false;
    out = value->integer;
    return true;
}

bool readType(const CarvedValue *value, std::optional<int64_t> &out) {
    return readInteger(value, 0, kLargestType, out);
}

bool readDate(const CarvedValue *value, std::optional<int64_t> &out) {
    return readInteger(value, kEarliestDateMs, kLatestDateMs, out);
}

// Samsung keeps messages and other events beside the calls; the analysis
// of existing calls leaves out the same log types.
bool isVoiceCallLog(const CarvedValue *logtype) {
    if (!known(logtype) || logtype->kind == Kind::Null) return true;
    if (logtype->kind != Kind::Integer) return false;
    switch (logtype->integer) {
    case 200: case 300: case 400: case 900: case 1000: return false;
    default: return true;
    }
}

// A row id column: a positive integer.
bool readId(const CarvedValue *value, std::optional<int64_t> &out) {
    return readInteger(value, 1, INT64_MAX, out);
}

// WhatsApp's jids: "<number>@s.whatsapp.net", "<id>@g.us", ...
bool readJid(const CarvedValue *value, std::optional<std::string> &out) {
    if (!readAddress(value, out)) return false;
    return !out || out->find('@') != std::string::npos;
}

// The legacy media_wa_type is declared TEXT: its codes are stored as text.
bool readCode(const CarvedValue *value, std::optional<int64_t> &out) {
    if (known(value) && value->kind == Kind::Text) {
        const std::string &digits = value->bytes;
        if (digits.empty() || digits.size() > 4 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::stoll(digits);
        return true;
    }
    return readType(value, out);
}

// Which of a contact's kinds a mimetype holds (the analysis reads these).
std::optional<ContactDataKind> kindOfMimetype(const std::string &mimetype) {
    if (mimetype == "vnd.android.cursor.item/name") return ContactDataKind::Name;
    if (mimetype == "vnd.android.cursor.item/phone_v2") return ContactDataKind::Phone;
    if (mimetype == "vnd.android.cursor.item/email_v2") return ContactDataKind::Email;
    return std::nullopt;
}

template <typename Row, typename Map>
CarvedRows<Row> carveTables(const std::string &path, const TableCarver &carver,
                            std::initializer_list<const char *> tables, Map rowOf) {
    CarvedRows<Row> result;
    rowcarve::Schema schema;
    std::string error;
    if (!carver.readSchema(path.c_str(), schema, error)) return result;
    for (const char *name : tables) {
        auto table = std::find_if(schema.tables.begin(), schema.tables.end(),
                                  [name](const TableDefinition &t) { return strcasecmp(t.name.c_str(), name) == 0; });
        if (table == schema.tables.end() || table->withoutRowid) continue;
        result.found = true;
        std::vector<CarvedRecord> records;
        if (!carver.carveTable(path.c_str(), table->name, records, error)) continue;
        for (const CarvedRecord &record : records)
            if (auto row = rowOf(*table, record)) result.rows.push_back(std::move(*row));
    }
    return result;
}

}  // namespace

std::optional<CarvedMessageRow> messageRowOf(const TableDefinition &table, const CarvedRecord &record) {
    CarvedMessageRow row;
    row.rowid = record.rowid;
    if (!readAddress(valueOf(table, record, "address"), row.address) ||
        !readDate(valueOf(table, record, "date"), row.dateMs) || !readType(valueOf(table, record, "type"), row.type) ||
        !readText(valueOf(table, record, "body"), row.body))
        return std::nullopt;
    if (!row.address && !row.body) return std::nullopt;
    return row;
}

std::optional<CarvedCallRow> callRowOf(const TableDefinition &table, const CarvedRecord &record) {
    CarvedCallRow row;
    row.rowid = record.rowid;
    if (!isVoiceCallLog(valueOf(table, record, "logtype")) || !readAddress(valueOf(table, record, "number"), row.number) ||
        !readDate(valueOf(table, record, "date"), row.dateMs) ||
        !readInteger(valueOf(table, record, "duration"), 0, kLongestCallSeconds, row.durationSeconds) ||
        !readType(valueOf(table, record, "type"), row.type) || !readText(valueOf(table, record, "name"), row.name))
        return std::nullopt;
    if (!row.number && !row.dateMs) return std::nullopt;
    return row;
}

ContactMimetypes contactMimetypesOf(const std::vector<std::pair<int64_t, std::string>> &mimetypes) {
    ContactMimetypes kinds;
    for (const auto &[id, mimetype] : mimetypes)
        if (auto kind = kindOfMimetype(mimetype)) kinds[id] = *kind;
    return kinds;
}

const ContactMimetypes &freshContactMimetypes() {
    static const ContactMimetypes fresh = {
        {1, ContactDataKind::Email}, {5, ContactDataKind::Phone}, {7, ContactDataKind::Name}};
    return fresh;
}

std::optional<CarvedContactDataRow> contactDataRowOf(const TableDefinition &table, const CarvedRecord &record,
                                                     const ContactMimetypes &mimetypes) {
    std::optional<int64_t> rawContactId, mimetypeId;
    std::optional<std::string> value;
    if (!readId(valueOf(table, record, "raw_contact_id"), rawContactId) ||
        !readId(valueOf(table, record, "mimetype_id"), mimetypeId) || !rawContactId || !mimetypeId)
        return std::nullopt;
    auto kind = mimetypes.find(*mimetypeId);
    if (kind == mimetypes.end()) return std::nullopt;
    // A name is free text; a number or an address must be read whole.
    const CarvedValue *data1 = valueOf(table, record, "data1");
    if (!(kind->second == ContactDataKind::Name ? readText(data1, value) : readAddress(data1, value)) || !value)
        return std::nullopt;
    if (value->find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    CarvedContactDataRow row;
    row.rowid = record.rowid;
    row.rawContactId = *rawContactId;
    row.mimetypeId = *mimetypeId;
    row.kind = kind->second;
    row.value = std::move(*value);
    return row;
}

std::optional<CarvedWhatsappRow> whatsappRowOf(const TableDefinition &table, const CarvedRecord &record) {
    CarvedWhatsappRow row;
    row.table = table.name;
    row.rowid = record.rowid;
    row.legacy = strncasecmp(table.name.c_str(), "messages", 8) == 0;
    auto value = [&](const char *column) { return valueOf(table, record, column); };
    if (table.name.size() > 8 && strcasecmp(table.name.c_str() + table.name.size() - 8, "_content") == 0) {
        // The full-text index keeps the text under docid, the message's id.
        row.fromTextIndex = true;
        if (!readText(value("c0content"), row.text) || !readJid(value("c1fts_jid"), row.jid)) return std::nullopt;
    } else if (strcasecmp(table.name.c_str(), "messages") == 0) {
        if (!readJid(value("key_remote_jid"), row.jid) || !readInteger(value("key_from_me"), 0, 1, row.fromMe) ||
            !readDate(value("timestamp"), row.timestampMs) || !readCode(value("media_wa_type"), row.messageType) ||
            !readText(value("data"), row.text) || !readText(value("media_name"), row.mediaName))
            return std::nullopt;
    } else {
        if (!readId(value("chat_row_id"), row.chatRowId) || !readInteger(value("from_me"), 0, 1, row.fromMe) ||
            !readInteger(value("sender_jid_row_id"), 0, INT64_MAX, row.senderJidRowId) ||
            !readDate(value("timestamp"), row.timestampMs) || !readType(value("message_type"), row.messageType) ||
            !readText(value("text_data"), row.text))
            return std::nullopt;
    }
    if (!row.text && !row.mediaName) return std::nullopt;
    return row;
}

CarvedRows<CarvedMessageRow> carveDeletedMessages(const std::string &path, const TableCarver &carver) {
    return carveTables<CarvedMessageRow>(path, carver, {"sms"}, messageRowOf);
}

CarvedRows<CarvedCallRow> carveDeletedCalls(const std::string &path, const TableCarver &carver) {
    return carveTables<CarvedCallRow>(path, carver, {"calls", "logs"}, callRowOf);
}

CarvedRows<CarvedContactDataRow> carveDeletedContactData(const std::string &path, const ContactMimetypes &mimetypes,
                                                         const TableCarver &carver) {
    return carveTables<CarvedContactDataRow>(
        path, carver, {"data"},
        [&mimetypes](const TableDefinition &table, const CarvedRecord &record) {
            return contactDataRowOf(table, record, mimetypes);
        });
}

CarvedRows<std::pair<int64_t, std::string>> carveDeletedRawContactNames(const std::string &path,
                                                                        const TableCarver &carver) {
    using Name = std::pair<int64_t, std::string>;
    return carveTables<Name>(
        path, carver, {"raw_contacts"}, [](const TableDefinition &table, const CarvedRecord &record) -> std::optional<Name> {
            std::optional<std::string> name;
            if (!record.rowid || !readText(valueOf(table, record, "display_name"), name) || !name ||
                name->find_first_not_of(" \t\r\n") == std::string::npos)
                return std::nullopt;
            return Name{*record.rowid, std::move(*name)};
        });
}

CarvedRows<CarvedWhatsappRow> carveDeletedWhatsappMessages(const std::string &path, const TableCarver &carver) {
    return carveTables<CarvedWhatsappRow>(
        path, carver, {"messages", "message", "messages_fts_content", "message_ftsv2_content"}, whatsappRowOf);
}

CarvedRows<std::pair<std::optional<int64_t>, int64_t>> carveDeletedChats(const std::string &path,
                                                                         const TableCarver &carver) {
    using Chat = std::pair<std::optional<int64_t>, int64_t>;
    return carveTables<Chat>(
        path, carver, {"chat"}, [](const TableDefinition &table, const CarvedRecord &record) -> std::optional<Chat> {
            std::optional<int64_t> jidRowId, hidden, created;
            if (!readId(valueOf(table, record, "jid_row_id"), jidRowId) || !jidRowId ||
                !readInteger(valueOf(table, record, "hidden"), 0, 1, hidden) ||
                !readDate(valueOf(table, record, "created_timestamp"), created))
                return std::nullopt;
            return Chat{record.rowid, *jidRowId};
        });
}

}  // namespace dbsift

/*
 * Builds SQLite test databases with known deleted rows and produces an answer key describing what
 * a recovery tool should find. writeScenario creates the table, fills it with deterministic rows
 * from a RowMaker, and optionally adds columns midway or sends the second half of the rows to a
 * WAL tail. It then lists every row in row id order, deletes the rows that deletedAt picks for the
 * chosen Deletion, and reads the raw file bytes. For each deleted row, storedValuesRemain rebuilds
 * the record as SQLite would lay it out and checks that its pieces still appear in those bytes.
 * The namespace rows holds the row makers, and forLayout picks one by table name.
 */
#include "androiddb/Scenarios.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <stdexcept>

#include "androiddb/Files.h"

namespace androiddb {

// Gives a readable label for a Deletion; any value outside the four enumerators falls through to
// "?".
const char *deletionName(Deletion deletion) {
    switch (deletion) {
    case Deletion::Freeblocks: return "freeblocks";
    case Deletion::FreedPages: return "freed pages";
    case Deletion::Overflow: return "overflow";
    case Deletion::WalOnly: return "wal only";
    }
    return "?";
}

std::vector<Deletion> allDeletions() {
    return {Deletion::Freeblocks, Deletion::FreedPages, Deletion::Overflow, Deletion::WalOnly};
}

// Linear search over the row's name/value pairs: returns a pointer into values for the first
// match, or nullptr when the column is absent.
const Value *KeyRow::value(const std::string &column) const {
    for (const auto &[name, value] : values)
        if (name == column) return &value;
    return nullptr;
}

namespace {

std::set<std::string> columnsOf(Database &db, const std::string &table) {
    std::set<std::string> names;
    for (const Record &column : db.select("PRAGMA table_info(" + table + ")"))
        for (const auto &[name, value] : column)
            if (name == "name") names.insert(value.bytes);
    return names;
}

// Which rows (by position in row id order) a scenario deletes.
bool deletedAt(Deletion deletion, int position, int rows) {
    // With rows = 100: Freeblocks deletes positions 2, 7, 12…; FreedPages deletes the contiguous
    // range 30..69, so whole pages can empty out; Overflow deletes 0, 5, 10…; WalOnly deletes the
    // even positions from 50 on, which are the rows written to the WAL.
    switch (deletion) {
    case Deletion::Freeblocks: return position % 5 == 2;
    case Deletion::FreedPages: return position >= rows * 3 / 10 && position < rows * 7 / 10;
    case Deletion::Overflow: return position % 5 == 0;
    case Deletion::WalOnly: return position >= rows / 2 && position % 2 == 0;
    }
    return false;
}

// Only Overflow scenarios get long texts, on even indexes, so deleted positions (multiples of 5)
// include both long and short texts.
bool longTextAt(Deletion deletion, int index) { return deletion == Deletion::Overflow && index % 2 == 0; }

// The bytes a value takes in a record's body as SQLite stores it: none for
// NULL and for the integers 0 and 1 (serial types 8 and 9), the shortest
// big-endian form for other integers. (No layout's rows hold reals.)
std::string storedBytes(const Value &value) {
    switch (value.kind) {
    case Value::Kind::Null: return {};
    case Value::Kind::Integer: {
        // Example: 300 fails the 1-byte range (−128..127) but fits 2 bytes (−32768..32767), giving
        // the bytes 0x01 0x2C.
        const std::int64_t v = value.integer;
        if (v == 0 || v == 1) return {};
        int size = 8;
        for (int candidate : {1, 2, 3, 4, 6}) {
            const std::int64_t limit = std::int64_t{1} << (8 * candidate - 1);
            if (v >= -limit && v < limit) {
                size = candidate;
                break;
            }
        }
        std::string bytes;
        for (int i = size - 1; i >= 0; --i) bytes += static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
        return bytes;
    }
    case Value::Kind::Real: {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value.real, sizeof bits);
        std::string bytes;
        for (int i = 7; i >= 0; --i) bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
        return bytes;
    }
    case Value::Kind::Text:
    case Value::Kind::Blob: return value.bytes;
    }
    return {};
}

// The serial type of a stored value (file format 4) whose body takes size bytes.
std::int64_t serialTypeOf(const Value &value, size_t size) {
    // Integer sizes 1 to 4 are their own serial type, while 6 and 8 map to 5 and 6. Text and blob
    // encode their length, so a 5-byte text is 13 + 10 = 23.
    switch (value.kind) {
    case Value::Kind::Null: return 0;
    case Value::Kind::Integer:
        if (value.integer == 0 || value.integer == 1) return 8 + value.integer;
        return size == 6 ? 5 : size == 8 ? 6 : static_cast<std::int64_t>(size);
    case Value::Kind::Real: return 7;
    case Value::Kind::Text: return 13 + 2 * static_cast<std::int64_t>(size);
    case Value::Kind::Blob: return 12 + 2 * static_cast<std::int64_t>(size);
    }
    return 0;
}

// SQLite's variable-length integer, for values below 2^56 (any serial
// type or header length a test makes): seven bits a byte, high bits first.
void appendVarint(std::string &out, std::uint64_t v) {
    // Example: 300 stores 300 & 0x7F = 44 first, then 2 with the continuation bit as 0x82.
    // Reversed, the output is 0x82 0x2C.
    char reversed[8];
    int n = 0;
    reversed[n++] = static_cast<char>(v & 0x7F);
    for (v >>= 7; v != 0; v >>= 7) reversed[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n > 0) out += reversed[--n];
}

// The column SQLite keeps the row id in (its record holds NULL there), or -1.
int rowidAliasColumn(const Layout &layout) {
    // Matches the declaration's prefix without regard to case and returns the first such column,
    // so "integer primary key autoincrement" also counts.
    for (size_t k = 0; k < layout.columns().size(); ++k) {
        std::string declaration = layout.columns()[k].declaration;
        std::transform(declaration.begin(), declaration.end(), declaration.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (declaration.rfind("INTEGER PRIMARY KEY", 0) == 0) return static_cast<int>(k);
    }
    return -1;
}

}  // namespace

// Returns true only when every piece of the rebuilt record after its header is found somewhere in
// bytes. The pieces are the on-page part plus each overflow chunk.
bool storedValuesRemain(const std::vector<Value> &values, int aliasColumn, int pageSize, const std::string &bytes) {
    // The record as SQLite writes it: a header of serial types, then the
    // values.
    std::string types, body;
    for (size_t k = 0; k < values.size(); ++k) {
        const Value none(nullptr);
        // The row id alias is stored as NULL, so its value is swapped for a null Value and adds no
        // body bytes.
        const Value &value = static_cast<int>(k) == aliasColumn ? none : values[k];
        const std::string stored = storedBytes(value);
        appendVarint(types, static_cast<std::uint64_t>(serialTypeOf(value, stored.size())));
        body += stored;
    }
    // The header length varint counts itself: with 10 serial-type bytes the header is 11 bytes. It
    // needs a second byte only when the total would reach 128.
    const size_t headerBytes = types.size() + (types.size() + 1 < 128 ? 1 : 2);
    std::string record;
    appendVarint(record, headerBytes);
    record += types + body;
    const size_t payload = record.size();
    // The part of the payload on the cell's own page (SQLite's rule for
    // table leaves), the rest on overflow pages of pageSize - 4 bytes each.
    const size_t usable = static_cast<size_t>(pageSize);
    // For pageSize 4096: maxLocal = 4061 and minLocal = 4084*32/255 − 23 = 489. A 5000-byte
    // payload keeps 489 + (4511 % 4092) = 908 bytes locally, leaving exactly one 4092-byte
    // overflow piece.
    const size_t maxLocal = usable - 35, minLocal = (usable - 12) * 32 / 255 - 23;
    size_t local = payload;
    if (payload > maxLocal) {
        const size_t k = minLocal + (payload - minLocal) % (usable - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    // The header is left out: a freeblock header may have been written over
    // its first bytes. Each piece must be found whole, as texts shared with
    // other rows prove nothing alone.
    std::vector<std::string> pieces;
    if (local > headerBytes) pieces.push_back(record.substr(headerBytes, local - headerBytes));
    for (size_t at = local; at < payload; at += usable - 4) pieces.push_back(record.substr(at, usable - 4));
    // Values that take no bytes (NULLs, the row id) leave nothing to find.
    return !pieces.empty() && std::all_of(pieces.begin(), pieces.end(),
                       [&](const std::string &piece) { return bytes.find(piece) != std::string::npos; });
}

AnswerKey writeScenario(const std::string &path, const Scenario &scenario) {
    // Both layout and makeRow are required; everything below dereferences or calls them.
    if (!scenario.layout || !scenario.makeRow) throw std::invalid_argument("scenario without layout or rows");
    const Layout &layout = *scenario.layout;
    Settings settings;
    settings.pageSize = scenario.pageSize;
    settings.fastWrites = true;
    settings.replaceExisting = true;
    Database db(path, settings);
    // setupSql runs before the table exists. A createSql overrides the layout's own creation, and
    // upgradeAfter creates only the leading columns first.
    if (!scenario.setupSql.empty()) db.exec(scenario.setupSql);
    if (!scenario.createSql.empty()) db.exec(scenario.createSql);
    else if (scenario.upgradeAfter > 0) db.create(layout.firstColumns(scenario.upgradeAfter));
    else db.create(layout);
    const std::string target = scenario.insertTable.empty() ? layout.table() : scenario.insertTable;

    // Re-reads the target's columns on each call, so rows inserted after the upgrade also fill the
    // added columns, while cells for missing columns are dropped. Each batch runs in one
    // transaction.
    auto insertRows = [&](int from, int to) {
        const std::set<std::string> present = columnsOf(db, target);
        db.begin();
        for (int index = from; index < to; ++index) {
            const Row made = scenario.makeRow(index, longTextAt(scenario.deletion, index));
            Row row;
            for (const auto &[column, value] : made.cells())
                if (present.count(column)) row.set(column, value);
            db.insert(target, row);
        }
        db.commit();
    };
    const bool walOnly = scenario.deletion == Deletion::WalOnly;
    const int half = scenario.rows / 2;
    // In upgrade and WalOnly scenarios only the first half is written here; the second half
    // follows the schema change or the WAL start.
    insertRows(0, scenario.upgradeAfter > 0 || walOnly ? half : scenario.rows);
    // Rows with a row id up to this value were stored with the shorter, pre-upgrade record.
    const std::int64_t lastRowidBeforeUpgrade = db.scalar("SELECT MAX(rowid) FROM " + target);
    if (scenario.upgradeAfter > 0) {
        db.exec(layout.appendedColumnsSql(scenario.upgradeAfter + 1));
        if (!walOnly) insertRows(half, scenario.rows);
    }
    if (walOnly) {
        db.startWalTail();
        insertRows(half, scenario.rows);
    }

    AnswerKey key;
    key.table = layout.table();
    std::string doomed;
    int position = 0;
    // The key is read from layout.table() in row id order before any deletion, so position counts
    // rows exactly as deletedAt expects. The extra kit_rowid column is taken off the front of each
    // record.
    for (Record &record : db.select("SELECT rowid AS kit_rowid, * FROM " + layout.table() + " ORDER BY rowid")) {
        KeyRow row;
        row.rowid = record.front().second.integer;
        record.erase(record.begin());
        row.values = std::move(record);
        if (deletedAt(scenario.deletion, position++, scenario.rows)) {
            doomed += (doomed.empty() ? "" : ",") + std::to_string(row.rowid);
            key.deleted.push_back(std::move(row));
        } else {
            key.live.push_back(std::move(row));
        }
    }
    // All doomed rows go in a single DELETE with a comma-separated row id list; nothing runs when
    // no position was picked.
    if (!doomed.empty()) db.exec("DELETE FROM " + target + " WHERE rowid IN (" + doomed + ");");
    db.close(walOnly);
    // For WalOnly the WAL file's bytes are appended, since the deleted rows' records may sit only
    // there.
    const std::string bytes = readFile(path) + (walOnly ? readFile(path + "-wal") : std::string());
    // Rows written before the upgrade keep the shorter record.
    const int alias = rowidAliasColumn(layout);
    for (size_t i = 0; i < key.deleted.size(); ++i) {
        KeyRow &row = key.deleted[i];
        const bool beforeUpgrade = scenario.upgradeAfter > 0 && row.rowid <= lastRowidBeforeUpgrade;
        // Pre-upgrade rows are checked against only their first upgradeAfter + 1 values, matching
        // the record they were written with.
        const size_t stored = beforeUpgrade ? scenario.upgradeAfter + 1 : row.values.size();
        std::vector<Value> values;
        for (size_t k = 0; k < row.values.size() && k < stored; ++k) values.push_back(row.values[k].second);
        row.intact = storedValuesRemain(values, alias, scenario.pageSize, bytes);
    }
    return key;
}

// ---- row makers ----

namespace rows {

namespace {

constexpr long long kFirstDate = 1600000000000LL;  // 2020-09-13, on a whole second

// Each index is 61 seconds later than the previous one, in milliseconds.
long long dateOf(int index) { return kFirstDate + index * 61000LL; }

const char *const kWords[] = {"see",     "you",   "at",     "the",    "station", "tomorrow", "bring",  "keys",
                              "thanks",  "for",   "dinner", "call",   "me",      "when",     "you",    "land",
                              "meeting", "moved", "to",     "friday", "love",    "mum",      "parcel", "arrived"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// A message text that depends only on index, marked with it at both ends
// so that its first and last bytes are its own; long ones need about two
// 4096-byte pages.
std::string textOf(int index, bool longText) {
    // Example: index 4 short gives 3 + 28 % 24 = 7 words between "msg 4:" and " #4". Short texts
    // range from 3 to 26 words, long ones 1400.
    const std::string mark = std::to_string(index);
    std::string text = "msg " + mark + ":";
    const int words = longText ? 1400 : 3 + (index * 7) % 24;
    for (int i = 0; i < words; ++i) text += std::string(" ") + kWords[(index * 5 + i * 3) % kWordCount];
    return text + " #" + mark;
}

// The suffix is always between 1000000 and 9999999, so every number is "+1555" plus seven digits.
std::string phoneOf(int index) { return "+1555" + std::to_string(1000000 + (index * 7919) % 9000000); }

// Only five distinct ids, so messages spread over five conversations.
std::string jidOf(int index) { return "1555010" + std::to_string(index % 5) + "@s.whatsapp.net"; }

std::string keyIdOf(int index) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string id = "3EB0";
    // A deterministic 16-digit hex tail follows a fixed prefix; different indexes give differing
    // ids for unique key columns.
    unsigned value = 2654435761u * static_cast<unsigned>(index + 1);
    for (int i = 0; i < 16; ++i, value = value * 1103515245u + 12345u) id += kHex[(value >> 16) & 15];
    return id;
}

const char *const kNames[] = {"Ann Lee", "Bob Stone", "Li Wei", "Maria Garcia", "Olu Ade", "Sam Park"};

}  // namespace

RowMaker sms() {
    return [](int index, bool longText) {
        // Every third message is outgoing: type 2, date_sent 0 and no service center. Incoming
        // ones were sent 4 seconds before date.
        const bool sent = index % 3 == 0;
        // thread_id and address both derive from index % 7, so each thread keeps one phone number.
        return Row{{"thread_id", 1 + index % 7},
                   {"address", phoneOf(index % 7)},
                   {"date", dateOf(index)},
                   {"date_sent", sent ? Value(0) : Value(dateOf(index) - 4000)},
                   {"read", 1},
                   {"seen", 1},
                   {"type", sent ? 2 : 1},
                   {"body", textOf(index, longText)},
                   {"service_center", sent ? Value() : Value("+12063130004")}};
    };
}

RowMaker calls() {
    return [](int index, bool) {
        // Two of three calls carry a contact name and number type; the rest leave both NULL.
        const bool named = index % 3 != 0;
        return Row{{"number", phoneOf(index % 11)},
                   {"date", dateOf(index)},
                   {"duration", (index * 37) % 900},
                   {"type", 1 + index % 3},
                   {"new", 1},
                   {"name", named ? Value(kNames[index % 6]) : Value()},
                   {"numbertype", named ? Value(2) : Value()},
                   {"countryiso", "US"},
                   {"geocoded_location", "United States"},
                   {"logtype", 100},
                   {"contactid", 0}};
    };
}

RowMaker contactsData() {
    return [](int index, bool) {
        // Three consecutive indexes describe one person: a name row (data2 is the first word of
        // the name), a phone row and an email row.
        const int person = index / 3;
        const std::string name = std::string(kNames[person % 6]) + " " + std::to_string(person);
        Row row{{"raw_contact_id", 1 + person}};
        switch (index % 3) {
        case 0:
            row.set("mimetype_id", 7).set("data1", name).set("data2", name.substr(0, name.find(' ')));
            break;
        case 1: row.set("mimetype_id", 5).set("data1", phoneOf(person)).set("data2", "2"); break;
        default:
            row.set("mimetype_id", 1).set("data1", "person" + std::to_string(person) + "@example.org").set("data2", "1");
            break;
        }
        // Offset by 1000 so these ids differ from the ones message makers give the same index.
        row.set("hash_id", keyIdOf(index + 1000));
        return row;
    };
}

RowMaker whatsappLegacy() {
    return [](int index, bool longText) {
        return Row{{"key_remote_jid", jidOf(index)},
                   {"key_from_me", index % 2},
                   {"key_id", keyIdOf(index)},
                   {"status", index % 2 ? 13 : 0},
                   {"needs_push", 0},
                   {"data", textOf(index, longText)},
                   {"timestamp", dateOf(index)},
                   {"media_wa_type", "0"},
                   {"media_size", 0},
                   {"received_timestamp", dateOf(index) + 1000}};
    };
}

RowMaker whatsappMessage() {
    return [](int index, bool longText) {
        return Row{{"chat_row_id", 1 + index % 5},
                   {"from_me", index % 2},
                   {"key_id", keyIdOf(index)},
                   {"sender_jid_row_id", 0},
                   {"status", index % 2 ? 13 : 0},
                   {"timestamp", dateOf(index)},
                   {"received_timestamp", dateOf(index) + 1000},
                   {"message_type", 0},
                   {"text_data", textOf(index, longText)},
                   {"sort_id", index + 1}};
    };
}

RowMaker whatsappFullText() {
    return [](int index, bool longText) {
        return Row{{"content", textOf(index, longText)}, {"fts_jid", jidOf(index)}, {"fts_namespace", "0"}};
    };
}

// Chooses the maker by table name: "calls" and "logs" share one, and any name containing "_fts"
// gets the full-text maker. Unknown tables throw.
RowMaker forLayout(const Layout &layout) {
    const std::string &table = layout.table();
    if (table == "sms") return sms();
    if (table == "calls" || table == "logs") return calls();
    if (table == "data") return contactsData();
    if (table == "messages") return whatsappLegacy();
    if (table == "message") return whatsappMessage();
    if (table.find("_fts") != std::string::npos) return whatsappFullText();
    throw std::invalid_argument("no rows for table " + table);
}

}  // namespace rows

}  // namespace androiddb

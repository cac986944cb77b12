// Recall and precision of the deleted-row pass, per Android layout and per
// way of deleting: each table is written by the androiddb kit, a share of
// its rows deleted so that their bytes stay (freeblocks, freed pages,
// overflow pages, rows only in the "-wal", rows from before an upgrade),
// and every record a carver returns is compared field by field with what
// was inserted. Prints a table; not a timed test.
//
//   deleted_recall_bench [--command "CARVER ARGS"] [--layout TEXT] [folder]
//
// --layout measures only the layouts whose name holds TEXT; the last
// layout's files stay in folder, one per way of deleting ("freed pages.db").
//
// A carver is a function from a file path to the records it recovered
// (androiddb::Carver); another one is measured by adding it to
// contenders() below, or without building anything by --command: a
// program run as CARVER ARGS FILE that prints one JSON line per record,
// {"table":…, "rowid":…, "values":[…], "missing":[…]} (values in column
// order, blobs as the text x'<hex>', unknown values listed in "missing"),
// as "rowcarve table" does.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <rowcarve/rowcarve.h>
#include <sqlite3.h>

#include "dbsift/carvedRows.h"

#include "androiddb/Files.h"
#include "androiddb/Layouts.h"
#include "androiddb/Scenarios.h"
#include "androiddb/Scoring.h"

namespace {

using namespace androiddb;

// Which of today's carver entry points reads the table.
enum class Kind { Sms, Calls, Contacts, None };  // None: WhatsApp, which they do not read

struct Case {
    const char *name;
    const Layout &layout;
    Kind kind;
    double version;  // as the phone reports it
    AndroidROM rom;
    size_t upgradeAfter = 0;       // columns before the upgrade (0: none)
    std::string createSql = {};    // a virtual table whose content table is the layout
    std::string insertTable = {};
};

std::vector<Case> cases() {
    using namespace androiddb::sms;
    using namespace androiddb::calls;
    using namespace androiddb::contacts;
    using namespace androiddb::whatsapp;
    return {
        {"sms AOSP 4.1-4.3", sms40(), Kind::Sms, 4.3, ROM_OTHER},
        {"sms AOSP 4.4", sms40(), Kind::Sms, 4.4, ROM_OTHER},
        {"sms AOSP 5.0+", sms50(), Kind::Sms, 6.0, ROM_OTHER},
        {"sms AOSP 14", sms50(), Kind::Sms, 14, ROM_OTHER},
        {"sms 5.0+ given as Huawei", sms50(), Kind::Sms, 6.0, ROM_HUAWEI},
        {"sms Samsung 4.4", samsungSms(), Kind::Sms, 4.4, ROM_SAMSUNG},
        {"sms Samsung dual SIM", samsungSmsDualSim(), Kind::Sms, 6.0, ROM_SAMSUNG},
        {"sms Samsung 48 columns", samsungSms48(), Kind::Sms, 7.0, ROM_SAMSUNG},
        {"calls AOSP 4.1-4.3", calls40(), Kind::Calls, 4.3, ROM_OTHER},
        {"calls AOSP 4.4", calls44(), Kind::Calls, 4.4, ROM_OTHER},
        {"calls AOSP 5.x", calls50(), Kind::Calls, 5.1, ROM_OTHER},
        {"calls AOSP 6.0", calls60(), Kind::Calls, 6.0, ROM_OTHER},
        {"calls 6.0 upgraded from 5.1", calls60Upgraded(), Kind::Calls, 6.0, ROM_OTHER,
         calls50().columns().size() - 1},
        {"calls Samsung 6.0 (73 columns)", samsungCalls60(), Kind::Calls, 6.0, ROM_SAMSUNG},
        {"calllog.db 7", calllog7(), Kind::Calls, 7.0, ROM_OTHER},
        {"calllog.db 7 MediaTek", calllog7MediaTek(), Kind::Calls, 7.0, ROM_OTHER},
        {"calllog.db 10", calllog10(), Kind::Calls, 10, ROM_OTHER},
        {"calllog.db 12", calllog12(), Kind::Calls, 12, ROM_OTHER},
        {"calllog.db 14", calllog14(), Kind::Calls, 14, ROM_OTHER},
        {"calllog.db Samsung", samsungCalllog(), Kind::Calls, 10, ROM_SAMSUNG},
        {"logs.db Samsung v40", samsungLogs40(), Kind::Calls, 4.4, ROM_SAMSUNG},
        {"logs.db Samsung v51", samsungLogs51(), Kind::Calls, 5.1, ROM_SAMSUNG},
        {"logs.db Samsung S4", samsungLogsS4(), Kind::Calls, 4.2, ROM_SAMSUNG},
        {"logs.db Samsung S5", samsungLogsS5(), Kind::Calls, 6.0, ROM_SAMSUNG},
        {"contacts data 4.x", data40(), Kind::Contacts, 4.4, ROM_OTHER},
        {"contacts data 6.0+ (hash_id)", data60(), Kind::Contacts, 6.0, ROM_OTHER},
        {"contacts data 9+", data90(), Kind::Contacts, 10, ROM_OTHER},
        {"contacts data upgraded from 5.1", data60Upgraded(), Kind::Contacts, 6.0, ROM_OTHER,
         data40().columns().size() - 1},
        {"WhatsApp messages (legacy)", legacyMessages(), Kind::None, 10, ROM_OTHER},
        {"WhatsApp message (2021-)", message(), Kind::None, 12, ROM_OTHER},
        {"WhatsApp messages_fts", legacyMessagesFtsContent(), Kind::None, 10, ROM_OTHER, 0, legacyMessagesFtsSql(),
         "messages_fts"},
        {"WhatsApp message_ftsv2", messageFtsContent(), Kind::None, 12, ROM_OTHER, 0, messageFtsSql(),
         "message_ftsv2"},
    };
}

// The other tables of the file, as a phone has them beside the carved one.
std::string setupSqlFor(const Case &c) {
    switch (c.kind) {
    case Kind::Sms:
        return (c.version >= 5 ? sms::threads50() : sms::threads40()).createSql() + sms::canonicalAddresses().createSql();
    case Kind::Contacts:
        return contacts::mimetypes().createSql() + contacts::fixedMimetypesSql() +
               (c.version >= 6 ? contacts::rawContacts60() : contacts::rawContacts44()).createSql();
    default: return {};
    }
}

// ---- today's carver: librowcarve's fixed-column variants ----

Value textField(const char *text) {
    if (text == nullptr || *text == '\0') return Value();  // it writes no text for a NULL
    return Value(std::string(text));
}

// "%Y-%m-%d %H:%M:%S" (UTC: the bench runs with TZ=UTC) in milliseconds.
bool dateField(const char *text, Value &value) {
    struct tm parts {};
    if (!text || !strptime(text, "%Y-%m-%d %H:%M:%S", &parts)) return false;
    value = Value(static_cast<long long>(timegm(&parts)) * 1000);
    return true;
}

std::vector<std::string> joinedPieces(const char *text) {
    std::vector<std::string> pieces;
    if (!text) return pieces;
    const std::string all = text, separator = "$& @";
    for (size_t start = 0;;) {
        const size_t end = all.find(separator, start);
        const std::string piece = all.substr(start, end - start);
        if (!piece.empty()) pieces.push_back(piece);
        if (end == std::string::npos) break;
        start = end + separator.size();
    }
    return pieces;
}

std::vector<Recovered> carveSms(const std::string &path, double version, AndroidROM rom) {
    SmsInfo *records = nullptr;
    int count = 0;
    std::vector<Recovered> out;
    if (searchSmsDeleteData(version, rom, path.c_str(), &records, &count) != 0) return out;
    for (int i = 0; i < count; ++i) {
        const SmsInfo &r = records[i];
        Recovered record;
        record.fields = {{"address", textField(r.address)}, {"body", textField(r.body)}, {"type", Value(r.type)}};
        Value date;
        if (dateField(r.date, date)) record.fields.emplace_back("date", date);
        out.push_back(std::move(record));
    }
    freeSmsAnalysisData(records, count);
    return out;
}

std::vector<Recovered> carveCalls(const std::string &path, double version, AndroidROM rom) {
    CallHistoryInfo *records = nullptr;
    int count = 0;
    std::vector<Recovered> out;
    if (searchCallHistoryDeleteData(version, rom, path.c_str(), &records, &count) != 0) return out;
    for (int i = 0; i < count; ++i) {
        const CallHistoryInfo &r = records[i];
        Recovered record;
        record.fields = {{"number", textField(r.number)},
                         {"name", textField(r.name)},
                         {"geocoded_location", textField(r.location)},
                         {"type", Value(r.type)}};
        Value date;
        if (dateField(r.date, date)) record.fields.emplace_back("date", date);
        int hours = 0, minutes = 0, seconds = 0;
        if (r.duration && std::sscanf(r.duration, "%d:%d:%d", &hours, &minutes, &seconds) == 3)
            record.fields.emplace_back("duration", Value(hours * 3600 + minutes * 60 + seconds));
        out.push_back(std::move(record));
    }
    freeCallHistoryAnalysisData(records, count);
    return out;
}

// One carved raw contact joins its values; each becomes the data row it
// came from (mimetype and data1).
std::vector<Recovered> carveContacts(const std::string &path, double version, AndroidROM rom) {
    ContactInfo *records = nullptr;
    int count = 0;
    std::vector<Recovered> out;
    if (searchContactDeleteData(version, rom, path.c_str(), &records, &count) != 0) return out;
    for (int i = 0; i < count; ++i) {
        const ContactInfo &r = records[i];
        for (const auto &[mimetype, text] : {std::pair{7, r.name}, std::pair{5, r.phone}, std::pair{1, r.email}})
            for (const std::string &piece : joinedPieces(text))
                out.push_back({"", {{"mimetype_id", Value(mimetype)}, {"data1", Value(piece)}}});
    }
    freeContactAnalysisData(records, count);
    return out;
}

Carver fixedColumnCarver(const Case &c) {
    const double version = c.version;
    const AndroidROM rom = c.rom;
    switch (c.kind) {
    case Kind::Sms: return [=](const std::string &path) { return carveSms(path, version, rom); };
    case Kind::Calls: return [=](const std::string &path) { return carveCalls(path, version, rom); };
    case Kind::Contacts: return [=](const std::string &path) { return carveContacts(path, version, rom); };
    case Kind::None: break;
    }
    return [](const std::string &) { return std::vector<Recovered>(); };  // no deleted pass for the table
}

// ---- dbsift's pass: the schema-aware carver read by column name ----

void addField(Record &fields, const char *column, const std::optional<std::string> &text) {
    if (text) fields.emplace_back(column, Value(*text));
}

void addField(Record &fields, const char *column, const std::optional<int64_t> &number) {
    if (number) fields.emplace_back(column, Value(static_cast<long long>(*number)));
}

std::vector<Recovered> namedSms(const std::string &path) {
    std::vector<Recovered> out;
    for (const dbsift::CarvedMessageRow &row : dbsift::carveDeletedMessages(path).rows) {
        Recovered record;
        addField(record.fields, "address", row.address);
        addField(record.fields, "date", row.dateMs);
        addField(record.fields, "type", row.type);
        addField(record.fields, "body", row.body);
        out.push_back(std::move(record));
    }
    return out;
}

std::vector<Recovered> namedCalls(const std::string &path) {
    std::vector<Recovered> out;
    for (const dbsift::CarvedCallRow &row : dbsift::carveDeletedCalls(path).rows) {
        Recovered record;
        addField(record.fields, "number", row.number);
        addField(record.fields, "date", row.dateMs);
        addField(record.fields, "duration", row.durationSeconds);
        addField(record.fields, "type", row.type);
        addField(record.fields, "name", row.name);
        out.push_back(std::move(record));
    }
    return out;
}

// The kinds of the file's own mimetypes table, as the analysis reads it.
dbsift::ContactMimetypes mimetypesOfFile(const std::string &path) {
    std::vector<std::pair<int64_t, std::string>> rows;
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT _id, mimetype FROM mimetypes", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            if (const unsigned char *mimetype = sqlite3_column_text(statement, 1))
                rows.emplace_back(sqlite3_column_int64(statement, 0), reinterpret_cast<const char *>(mimetype));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows.empty() ? dbsift::freshContactMimetypes() : dbsift::contactMimetypesOf(rows);
}

std::vector<Recovered> namedContactData(const std::string &path) {
    std::vector<Recovered> out;
    for (const dbsift::CarvedContactDataRow &row : dbsift::carveDeletedContactData(path, mimetypesOfFile(path)).rows) {
        Recovered record;
        addField(record.fields, "raw_contact_id", std::optional<int64_t>(row.rawContactId));
        addField(record.fields, "mimetype_id", std::optional<int64_t>(row.mimetypeId));
        addField(record.fields, "data1", std::optional<std::string>(row.value));
        out.push_back(std::move(record));
    }
    return out;
}

std::vector<Recovered> namedWhatsapp(const std::string &path) {
    std::vector<Recovered> out;
    for (const dbsift::CarvedWhatsappRow &row : dbsift::carveDeletedWhatsappMessages(path).rows) {
        Recovered record;
        record.table = row.table;
        Record &fields = record.fields;
        if (row.fromTextIndex) {
            addField(fields, "c0content", row.text);
            addField(fields, "c1fts_jid", row.jid);
        } else if (row.legacy) {
            addField(fields, "key_remote_jid", row.jid);
            addField(fields, "key_from_me", row.fromMe);
            addField(fields, "timestamp", row.timestampMs);
            // declared TEXT: the code is stored as text
            if (row.messageType) fields.emplace_back("media_wa_type", Value(std::to_string(*row.messageType)));
            addField(fields, "data", row.text);
            addField(fields, "media_name", row.mediaName);
        } else {
            addField(fields, "chat_row_id", row.chatRowId);
            addField(fields, "from_me", row.fromMe);
            addField(fields, "timestamp", row.timestampMs);
            addField(fields, "message_type", row.messageType);
            addField(fields, "text_data", row.text);
        }
        out.push_back(std::move(record));
    }
    return out;
}

Carver columnNameCarver(const Case &c) {
    switch (c.kind) {
    case Kind::Sms: return namedSms;
    case Kind::Calls: return namedCalls;
    case Kind::Contacts: return namedContactData;
    case Kind::None: break;
    }
    return namedWhatsapp;
}

// ---- a carver run as a program that prints JSON lines ----

// SQLite's JSON functions read the lines; a value's JSON type gives its
// storage class.
class JsonLines {
public:
    JsonLines() {
        sqlite3_open(":memory:", &db_);
        sqlite3_prepare_v2(db_,
                           "SELECT json_extract(?1, '$.table'), json_extract(?1, '$.rowid'), e.key, e.type, e.atom, "
                           "EXISTS (SELECT 1 FROM json_each(?1, '$.missing') m WHERE m.value = e.key) "
                           "FROM json_each(?1, '$.values') e",
                           -1, &statement_, nullptr);
    }
    ~JsonLines() {
        sqlite3_finalize(statement_);
        sqlite3_close(db_);
    }
    JsonLines(const JsonLines &) = delete;
    JsonLines &operator=(const JsonLines &) = delete;

    // The record of one line; the row id stands for the row id column's
    // NULL (a rowid alias is stored as NULL in the record).
    Recovered parse(const std::string &line, const Layout &layout) {
        Recovered record;
        sqlite3_reset(statement_);
        sqlite3_bind_text(statement_, 1, line.data(), static_cast<int>(line.size()), SQLITE_TRANSIENT);
        const bool aliasFirst = layout.columns().front().declaration.find("PRIMARY KEY") != std::string::npos;
        while (sqlite3_step(statement_) == SQLITE_ROW) {
            if (record.table.empty() && sqlite3_column_text(statement_, 0))
                record.table = reinterpret_cast<const char *>(sqlite3_column_text(statement_, 0));
            const auto index = static_cast<size_t>(sqlite3_column_int64(statement_, 2));
            if (index >= layout.columns().size() || sqlite3_column_int(statement_, 5)) continue;
            const std::string type = reinterpret_cast<const char *>(sqlite3_column_text(statement_, 3));
            Value value;
            if (type == "integer") value = Value(static_cast<long long>(sqlite3_column_int64(statement_, 4)));
            else if (type == "real") value = Value(sqlite3_column_double(statement_, 4));
            else if (type == "text") value = textOrBlob(reinterpret_cast<const char *>(sqlite3_column_text(statement_, 4)));
            if (index == 0 && aliasFirst && value.kind == Value::Kind::Null &&
                sqlite3_column_type(statement_, 1) == SQLITE_INTEGER)
                value = Value(static_cast<long long>(sqlite3_column_int64(statement_, 1)));
            record.fields.emplace_back(layout.columns()[index].name, std::move(value));
        }
        return record;
    }

private:
    // "x'<hex>'" is a blob; anything else (a malformed one too) a text.
    static Value textOrBlob(const std::string &text) {
        if (text.size() < 3 || text.compare(0, 2, "x'") != 0 || text.back() != '\'' || text.size() % 2 == 0)
            return Value(text);
        auto nibble = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        std::string bytes;
        for (size_t i = 2; i + 2 < text.size(); i += 2) {
            const int high = nibble(text[i]), low = nibble(text[i + 1]);
            if (high < 0 || low < 0) return Value(text);
            bytes += static_cast<char>(high * 16 + low);
        }
        return Value::blob(bytes);
    }

    sqlite3 *db_ = nullptr;
    sqlite3_stmt *statement_ = nullptr;
};

std::string carverCommand;  // --command
std::string onlyLayout;     // --layout: the cases whose name holds it

Carver commandCarver(const Case &c) {
    const Layout *layout = &c.layout;
    return [layout](const std::string &path) {
        std::vector<Recovered> out;
        FILE *pipe = popen((carverCommand + " '" + path + "' 2>/dev/null").c_str(), "r");
        if (!pipe) return out;
        JsonLines json;
        std::string line;
        char buffer[65536];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            line += buffer;
            if (line.back() != '\n') continue;
            if (line.rfind("{\"table\"", 0) == 0) out.push_back(json.parse(line, *layout));
            line.clear();
        }
        pclose(pipe);
        return out;
    };
}

// ---- the table ----

struct Contender {
    std::string name;
    Carver (*carverFor)(const Case &);
};

std::vector<Contender> contenders() {
    std::vector<Contender> all = {{"librowcarve fixed-column variants", fixedColumnCarver},
                                  {"dbsift: schema-aware carver by column name", columnNameCarver}};
    if (!carverCommand.empty()) all.push_back({"command: " + carverCommand, commandCarver});
    return all;
}

std::vector<Deletion> deletionsFor(const Case &c) {
    // Overflow pages need a long text: bodies and message texts.
    if (c.kind == Kind::Sms || c.kind == Kind::None) return allDeletions();
    return {Deletion::Freeblocks, Deletion::FreedPages, Deletion::WalOnly};
}

void printRow(const std::string &layout, const std::string &deletion, const Score &s) {
    std::printf("%-32s %-12s %5zu %5zu %6zu %6zu %4zu %5zu %5zu %6zu %7.2f %7.2f %7.2f\n", layout.c_str(),
                deletion.c_str(), s.deleted, s.intact, s.recovered, s.correct, s.duplicates, s.liveCopies,
                s.wrongFields, s.noise, s.recallIntact(), s.recall(), s.precision());
}

}  // namespace

int main(int argc, char **argv) {
    // The carver writes dates in local time; the key is in UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    TempFolder temporary("deleted-recall");
    std::string folder = temporary.path();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--command" && i + 1 < argc) carverCommand = argv[++i];
        else if (argument == "--layout" && i + 1 < argc) onlyLayout = argv[++i];
        else folder = argument;
    }
    std::filesystem::create_directories(folder);

    for (const Contender &contender : contenders()) {
        std::printf("carver: %s\n", contender.name.c_str());
        std::printf("%-32s %-12s %5s %5s %6s %6s %4s %5s %5s %6s %7s %7s %7s\n", "layout", "deletion", "del",
                    "whole", "found", "right", "dup", "live", "wrong", "noise", "rec/int", "recall", "prec");
        Score overall;
        for (const Case &c : cases()) {
            if (std::string(c.name).find(onlyLayout) == std::string::npos) continue;
            Score perLayout;
            const Carver carver = contender.carverFor(c);
            for (Deletion deletion : deletionsFor(c)) {
                Scenario scenario;
                scenario.layout = &c.layout;
                scenario.makeRow = rows::forLayout(c.layout);
                scenario.deletion = deletion;
                scenario.setupSql = setupSqlFor(c);
                scenario.createSql = c.createSql;
                scenario.insertTable = c.insertTable;
                scenario.upgradeAfter = c.upgradeAfter;
                const std::string path = folder + "/" + deletionName(deletion) + ".db";
                const AnswerKey key = writeScenario(path, scenario);
                const Score result = score(key, carver(path));
                printRow(c.name, deletionName(deletion), result);
                perLayout += result;
            }
            printRow(c.name, "all", perLayout);
            overall += perLayout;
        }
        printRow("every layout", "all", overall);
        std::printf("del: deleted rows; whole: of them, bytes intact; found: records returned; right: equal in every "
                    "field to a deleted row; dup: the same row again; live: a row still in the table; wrong: some "
                    "fields right; rec/int: recall over intact rows; prec: right / found\n\n");
    }
    return 0;
}

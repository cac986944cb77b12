// rowcarve: runs the carver over one database file and prints every record
// as one JSON line, then a line with the count.
//   rowcarve contacts|sms|calls --version 4.4 [--rom 14] FILE
// or every deleted record of one table (or of all), read by the file's own
// schema:
//   rowcarve table FILE [TABLE]
#include "JsonText.h"
#include "rowcarve/rowcarve.h"
#include "rowcarve/tablecarve.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Parses the command line and dispatches on the first argument. "table" goes to printTable, which
// carves deleted records by the file's own schema. contacts, sms and calls need --version, take an
// optional --rom, and call the matching search function. Each print function builds one JSON
// object per record in a string and writes it to stdout; for the three fixed kinds a count line
// follows and the records go back through the library's matching free call. Exit status is 0 on
// success, 1 when carving fails and 2 for usage errors.
const char kUsage[] =
    "usage: rowcarve contacts|sms|calls --version <android version, e.g. 4.4> [--rom <0-17>] FILE\n"
    "       rowcarve table FILE [TABLE]\n"
    "  --rom: 0 Xiaomi, 2 Huawei, 14 Samsung, 17 other (default 17)\n"
    "  table: every deleted record of TABLE (or of every table) as JSON lines; the\n"
    "         file's -wal and -journal beside it are read too\n";

// Returns 2 so main can return it directly as the exit status; a null problem prints only the
// usage text.
int usage(const char *problem) {
    if (problem) std::fprintf(stderr, "rowcarve: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// "4.4" and "4.4.2" both give 4.4: major plus minor divided by ten.
bool parseVersion(const char *text, double &version) {
    // strtod alone would stop at the second dot of "4.4.2" and leave end on ".2", failing the
    // check below, so the text is cut at that dot first.
    std::string majorMinor(text);
    const size_t firstDot = majorMinor.find('.');
    if (firstDot != std::string::npos) {
        const size_t secondDot = majorMinor.find('.', firstDot + 1);
        if (secondDot != std::string::npos) majorMinor.resize(secondDot);
    }
    char *end = nullptr;
    version = std::strtod(majorMinor.c_str(), &end);
    // Rejects empty text, trailing characters such as "4.4x", and values outside 0 to just under
    // 1000; "-1" parses but fails the range check.
    return !majorMinor.empty() && *end == 0 && version >= 0 && version < 1000;
}

bool parseRom(const char *text, int &rom) {
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The *text check rejects an empty string, which strtol would otherwise read as 0 with end at
    // the terminator.
    if (*text == 0 || *end != 0 || value < 0 || value > 17) return false;
    rom = static_cast<int>(value);
    return true;
}

void field(std::string &line, const char *name, const char *text) {
    // The caller starts line as "{", so a size of 1 means no field yet; e.g. "{" becomes
    // {"name":... and the next field adds ,"phone":...
    line += line.size() > 1 ? ",\"" : "\"";
    line += name;
    line += "\":";
    // A null text becomes JSON null through the one-argument appendJsonString.
    rowcarve::appendJsonString(line, text);
}

void field(std::string &line, const char *name, long value) {
    line += line.size() > 1 ? ",\"" : "\"";
    line += name;
    line += "\":";
    line += std::to_string(value);
}

// Closes the object opened by the caller and writes it with an explicit length.
void emit(std::string &line) {
    line += "}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

int printContacts(double version, AndroidROM rom, const char *path) {
    ContactInfo *records = nullptr;
    int count = 0;
    // A nonzero result returns 1 before anything is printed, and nothing is freed on that path.
    if (searchContactDeleteData(version, rom, path, &records, &count) != 0) return 1;
    for (int i = 0; i < count; ++i) {
        std::string line = "{";
        field(line, "name", records[i].name);
        field(line, "kind3Text", records[i].kind3Text);
        field(line, "phone", records[i].phone);
        field(line, "email", records[i].email);
        emit(line);
    }
    std::printf("{\"count\":%d}\n", count);
    // Freed only after every line is written, since the loop reads the records' fields.
    freeContactAnalysisData(records, count);
    return 0;
}

int printSms(double version, AndroidROM rom, const char *path) {
    SmsInfo *records = nullptr;
    int count = 0;
    if (searchSmsDeleteData(version, rom, path, &records, &count) != 0) return 1;
    for (int i = 0; i < count; ++i) {
        std::string line = "{";
        field(line, "name", records[i].name);
        field(line, "address", records[i].address);
        field(line, "date", records[i].date);
        field(line, "body", records[i].body);
        // The casts pick the long overload of field, so these print as JSON numbers.
        field(line, "type", static_cast<long>(records[i].type));
        field(line, "lengthMismatch", static_cast<long>(records[i].lengthMismatch));
        emit(line);
    }
    std::printf("{\"count\":%d}\n", count);
    freeSmsAnalysisData(records, count);
    return 0;
}

int printCalls(double version, AndroidROM rom, const char *path) {
    CallHistoryInfo *records = nullptr;
    int count = 0;
    if (searchCallHistoryDeleteData(version, rom, path, &records, &count) != 0) return 1;
    for (int i = 0; i < count; ++i) {
        std::string line = "{";
        field(line, "number", records[i].number);
        field(line, "date", records[i].date);
        field(line, "duration", records[i].duration);
        field(line, "name", records[i].name);
        field(line, "location", records[i].location);
        field(line, "type", static_cast<long>(records[i].type));
        emit(line);
    }
    std::printf("{\"count\":%d}\n", count);
    freeCallHistoryAnalysisData(records, count);
    return 0;
}

void appendValue(std::string &line, const rowcarve::CarvedValue &value) {
    using Kind = rowcarve::CarvedValue::Kind;
    switch (value.kind) {
    case Kind::Integer: line += std::to_string(value.integer); return;
    case Kind::Real: {
        // JSON has no NaN or infinity, so those become null.
        if (!std::isfinite(value.real)) {
            line += "null";
            return;
        }
        char text[40];
        // %.17g keeps enough digits to round-trip a double; 3.0 prints as "3" and gets ".0", while
        // 1e+20 already holds an 'e' and gets nothing.
        std::snprintf(text, sizeof text, "%.17g", value.real);
        line += text;
        if (std::strpbrk(text, ".eEn") == nullptr) line += ".0";  // stays a real for JSON readers
        return;
    }
    case Kind::Text: rowcarve::appendJsonString(line, value.bytes.data(), value.bytes.size()); return;
    case Kind::Blob: {
        static const char kHex[] = "0123456789abcdef";
        // A blob becomes a string in SQLite's literal form, e.g. bytes 0x01 0xAB give "x'01ab'".
        line += "\"x'";
        for (unsigned char c : value.bytes) {
            line += kHex[c >> 4];
            line += kHex[c & 15];
        }
        line += "'\"";
        return;
    }
    // Null and Missing print alike; printTable tells them apart through its "missing" list.
    case Kind::Null:
    case Kind::Missing: line += "null"; return;
    }
}

// One JSON line per record; values that are gone (not NULL, unknown) are
// null and listed by position in "missing".
int printTable(const char *path, const std::string &table) {
    std::vector<rowcarve::CarvedRecord> records;
    std::string error;
    // On failure the library's error text goes to stderr with status 1; main passes an empty table
    // name when TABLE is absent.
    if (!rowcarve::carveDeletedRecordsOfFile(path, table, records, error)) {
        std::fprintf(stderr, "rowcarve: %s\n", error.c_str());
        return 1;
    }
    for (const rowcarve::CarvedRecord &record : records) {
        std::string line = "{\"table\":";
        rowcarve::appendJsonString(line, record.table.data(), record.table.size());
        line += ",\"rowid\":";
        // rowid is optional and prints null when absent.
        line += record.rowid ? std::to_string(*record.rowid) : "null";
        line += ",\"values\":[";
        std::string missing;
        for (size_t k = 0; k < record.values.size(); ++k) {
            if (k) line += ',';
            appendValue(line, record.values[k]);
            // Collects positions as comma-separated indexes, e.g. values 0 and 2 missing give
            // "missing":[0,2]; the key is written only when at least one is missing.
            if (record.values[k].kind == rowcarve::CarvedValue::Kind::Missing)
                missing += (missing.empty() ? "" : ",") + std::to_string(k);
        }
        line += "],\"source\":\"";
        line += rowcarve::carveSourceName(record.source);
        line += "\",\"offset\":";
        line += std::to_string(record.offset);
        if (!missing.empty()) line += ",\"missing\":[" + missing + "]";
        line += "}\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    // kind is argv[1]; help goes to stdout with status 0, while errors go to stderr.
    if (argc < 2) return usage(nullptr);
    const std::string kind = argv[1];
    if (kind == "-h" || kind == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (kind == "table") {
        if (argc < 3 || argc > 4) return usage("table takes FILE [TABLE]");
        return printTable(argv[2], argc == 4 ? argv[3] : "");
    }
    double version = 0;
    bool haveVersion = false;
    int rom = ROM_OTHER;
    const char *path = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options may come before or after FILE; each consumes the next argument, so i is advanced
        // past it.
        if (arg == "--version" || arg == "--rom") {
            if (i + 1 >= argc) return usage((arg + " needs a value").c_str());
            const char *value = argv[++i];
            if (arg == "--version") {
                if (!parseVersion(value, version)) return usage("--version takes a number such as 4.4");
                haveVersion = true;
            } else if (!parseRom(value, rom)) {
                return usage("--rom takes a number from 0 to 17");
            }
        } else if (path == nullptr && (arg.empty() || arg[0] != '-' || arg == "-")) {
            path = argv[i];
        } else {
            return usage(("unexpected argument " + arg).c_str());
        }
    }
    if (!haveVersion) return usage("--version is required");
    if (path == nullptr) return usage("no database file given");
    // parseRom has kept the value within 0 to 17 before this cast.
    const auto androidRom = static_cast<AndroidROM>(rom);
    if (kind == "contacts") return printContacts(version, androidRom, path);
    if (kind == "sms") return printSms(version, androidRom, path);
    if (kind == "calls") return printCalls(version, androidRom, path);
    // The kind is checked only after the options, so e.g. a missing --version is reported first.
    return usage(("unknown kind " + kind).c_str());
}

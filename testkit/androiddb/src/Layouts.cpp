/*
 * Describes the table schemas from which test databases are built. Each Layout is parsed from a
 * column list into named columns with their declarations, plus table constraints, and carries the
 * ROM and version ranges it applies to. createSql, insertColumns and appendedColumnsSql turn a
 * layout back into SQL. Each accessor returns a function-local static: some are derived from
 * others by withColumns, which appends columns where ALTER TABLE would, and some are padded with
 * generic integer columns up to a fixed width. allLayouts gathers every one of them.
 */
#include "androiddb/Layouts.h"

#include <stdexcept>

namespace androiddb {

namespace {

// Splits a column list at its top-level commas ("a INTEGER, UNIQUE (b, c)").
std::vector<std::string> splitDefinitions(const std::string &text) {
    // Splits at commas that are outside parentheses and single quotes, then trims spaces and
    // newlines from each piece. For example, "a INTEGER, UNIQUE (b, c)" gives "a INTEGER" and
    // "UNIQUE (b, c)". An empty input or a trailing comma leaves an empty piece, which the Layout
    // constructor rejects.
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (char c : text) {
        // Each apostrophe toggles the quoted state. A pair such as DEFAULT '' toggles twice and
        // leaves the state unchanged, while a comma between quotes stays part of its piece.
        if (c == '\'') quoted = !quoted;
        if (!quoted && c == '(') ++depth;
        if (!quoted && c == ')') --depth;
        if (!quoted && depth == 0 && c == ',') {
            parts.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    parts.push_back(current);
    for (auto &part : parts) {
        const size_t first = part.find_first_not_of(" \n");
        const size_t last = part.find_last_not_of(" \n");
        part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
    }
    return parts;
}

// Matches case-sensitive keyword prefixes only. "UNIQUE " and "UNIQUE(" need the space or
// parenthesis, so a column whose name merely begins with those letters is still read as a column.
bool isTableConstraint(const std::string &definition) {
    for (const char *keyword : {"UNIQUE ", "UNIQUE(", "PRIMARY KEY", "FOREIGN KEY", "CHECK", "CONSTRAINT"})
        if (definition.rfind(keyword, 0) == 0) return true;
    return false;
}

// Upper bound of every open-ended range. usedOn compares inclusively, so version 14 itself still
// matches.
constexpr double kLatest = 14;

}  // namespace

Layout::Layout(std::string table, const std::string &columns, std::vector<Use> uses)
    : table_(std::move(table)), uses_(std::move(uses)) {
    for (const std::string &definition : splitDefinitions(columns)) {
        // Catches doubled or trailing commas in a column list before they could become nameless
        // columns.
        if (definition.empty()) throw std::invalid_argument("empty column in " + table_);
        if (isTableConstraint(definition)) {
            constraints_.push_back(definition);
            continue;
        }
        // The name is everything before the first space and the declaration is the rest, possibly
        // empty. "c0content" gets no declaration, and "photo_id INTEGER NOT NULL DEFAULT 0" gets
        // "INTEGER NOT NULL DEFAULT 0".
        const size_t space = definition.find(' ');
        columns_.push_back({definition.substr(0, space),
                            space == std::string::npos ? std::string() : definition.substr(space + 1)});
    }
}

// True when any Use names this ROM and both bounds include the version. An entry {Rom::Aosp, 4.0,
// 4.4} matches 4.0, 4.2 and 4.4 but not 5.0, and a Samsung query never matches it.
bool Layout::usedOn(Rom rom, double version) const {
    for (const Use &use : uses_)
        if (use.rom == rom && version >= use.firstVersion && version <= use.lastVersion) return true;
    return false;
}

bool Layout::has(const std::string &column) const {
    for (const Column &c : columns_)
        if (c.name == column) return true;
    return false;
}

// The table name is a parameter, so one layout can be created under another name. Table
// constraints always follow all columns, in the order they were parsed.
std::string Layout::createSql(const std::string &tableName) const {
    std::string sql = "CREATE TABLE " + tableName + " (";
    for (size_t i = 0; i < columns_.size(); ++i) {
        sql += i ? ", " : "";
        sql += columns_[i].name;
        if (!columns_[i].declaration.empty()) sql += " " + columns_[i].declaration;
    }
    for (const std::string &constraint : constraints_) sql += ", " + constraint;
    return sql + ");";
}

// Skips the first column, which is the key in each layout here (_id, message_row_id, lid_row_id or
// docid), so rows inserted through this list get their key from SQLite. For sms40 the list is the
// 16 names from thread_id to seen.
std::vector<std::string> Layout::insertColumnNames() const {
    std::vector<std::string> names;
    for (size_t i = 1; i < columns_.size(); ++i) names.push_back(columns_[i].name);
    return names;
}

std::string Layout::insertColumns() const {
    std::string list;
    for (const std::string &name : insertColumnNames()) list += (list.empty() ? "" : ",") + name;
    return list;
}

// Emits one ALTER TABLE ADD COLUMN per column from index from onward, always on table_. Passing
// the column count of the layout a wider one was derived from, for example calls50's 31 for
// calls60Upgraded, reproduces the upgrade column by column.
std::string Layout::appendedColumnsSql(size_t from) const {
    std::string sql;
    for (size_t i = from; i < columns_.size(); ++i)
        sql += "ALTER TABLE " + table_ + " ADD COLUMN " + columns_[i].name +
               (columns_[i].declaration.empty() ? "" : " " + columns_[i].declaration) + ";";
    return sql;
}

// Keeps this layout's uses; legacyMessages relies on this to stay on kAnyPhone.
Layout Layout::withColumns(const std::string &columns) const { return withColumns(columns, uses_); }

// Copies this layout, swaps in the given uses and appends the parsed columns after the existing
// ones, in the order ALTER TABLE would give them. Only the columns of the added text are taken
// over.
Layout Layout::withColumns(const std::string &columns, std::vector<Use> uses) const {
    Layout wider = *this;
    wider.uses_ = std::move(uses);
    const Layout extra(table_, columns, {});
    wider.columns_.insert(wider.columns_.end(), extra.columns_.begin(), extra.columns_.end());
    return wider;
}

// Keeps the first column plus count more: firstColumns(3) on sms40 leaves _id, thread_id, address
// and person. count may be at most the number of columns after the first, and anything larger
// throws out_of_range. Constraints and uses are kept unchanged.
Layout Layout::firstColumns(size_t count) const {
    if (count + 1 > columns_.size()) throw std::out_of_range(table_ + " has fewer columns");
    Layout narrower = *this;
    narrower.columns_.resize(count + 1);
    return narrower;
}

// ---- mmssms.db ----

namespace sms {

namespace {
const char *const kSms40Columns =
    "_id INTEGER PRIMARY KEY,thread_id INTEGER,address TEXT,person INTEGER,date INTEGER,date_sent INTEGER DEFAULT 0,"
    "protocol INTEGER,read INTEGER DEFAULT 0,status INTEGER DEFAULT -1,type INTEGER,reply_path_present INTEGER,"
    "subject TEXT,body TEXT,service_center TEXT,locked INTEGER DEFAULT 0,error_code INTEGER DEFAULT 0,"
    "seen INTEGER DEFAULT 0";
}  // namespace

const Layout &sms40() {
    static const Layout layout("sms", kSms40Columns,
                               {{Rom::Aosp, 4.0, 4.4}, {Rom::Huawei, 4.0, 4.4}, {Rom::Xiaomi, 4.0, 4.4}});
    return layout;
}

// Like sms40, but with sub_id inserted after locked and creator after error_code, giving 19
// columns.
const Layout &sms50() {
    static const Layout layout(
        "sms",
        "_id INTEGER PRIMARY KEY,thread_id INTEGER,address TEXT,person INTEGER,date INTEGER,date_sent INTEGER "
        "DEFAULT 0,protocol INTEGER,read INTEGER DEFAULT 0,status INTEGER DEFAULT -1,type INTEGER,"
        "reply_path_present INTEGER,subject TEXT,body TEXT,service_center TEXT,locked INTEGER DEFAULT 0,"
        "sub_id INTEGER DEFAULT -1,error_code INTEGER DEFAULT 0,creator TEXT,seen INTEGER DEFAULT 0",
        {{Rom::Aosp, 5.0, kLatest}, {Rom::Huawei, 5.0, kLatest}, {Rom::Xiaomi, 5.0, kLatest}});
    return layout;
}

// Begins like sms40 through seen, but _id is AUTOINCREMENT. It then adds 25 vendor columns from
// deletable to announcements_subtype, giving 42 in all.
const Layout &samsungSms() {
    static const Layout layout(
        "sms",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT,thread_id INTEGER,address TEXT,person INTEGER,date INTEGER,"
        "date_sent INTEGER DEFAULT 0,protocol INTEGER,read INTEGER DEFAULT 0,status INTEGER DEFAULT -1,type INTEGER,"
        "reply_path_present INTEGER,subject TEXT,body TEXT,service_center TEXT,locked INTEGER DEFAULT 0,"
        "error_code INTEGER DEFAULT 0,seen INTEGER DEFAULT 0,deletable INTEGER DEFAULT 0,hidden INTEGER DEFAULT 0,"
        "group_id INTEGER,group_type INTEGER,delivery_date INTEGER,app_id INTEGER DEFAULT 0,msg_id INTEGER DEFAULT 0,"
        "callback_number TEXT,reserved INTEGER DEFAULT 0,pri INTEGER DEFAULT 0,teleservice_id INTEGER DEFAULT 0,"
        "link_url TEXT,svc_cmd INTEGER DEFAULT 0,svc_cmd_content TEXT,roam_pending INTEGER DEFAULT 0,"
        "spam_report INTEGER DEFAULT 0,secret_mode INTEGER DEFAULT 0,safe_message INTEGER DEFAULT 0,"
        "favorite INTEGER DEFAULT 0,sim_slot INTEGER DEFAULT 0,sim_imsi TEXT,d_rpt_cnt INTEGER DEFAULT 0,"
        "reply_to_status INTEGER DEFAULT 0,cmc_prop INTEGER DEFAULT 0,announcements_subtype INTEGER DEFAULT 0",
        {{Rom::Samsung, 4.0, 4.4}});
    return layout;
}

// Differs from samsungSms in order and extent: sim_slot and sim_imsi move up after deletable, and
// the list stops at favorite plus sub_id. That leaves out d_rpt_cnt, reply_to_status, cmc_prop and
// announcements_subtype, for 39 columns. The spaces after commas are trimmed by splitDefinitions.
const Layout &samsungSmsDualSim() {
    static const Layout layout(
        "sms",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT, thread_id INTEGER, address TEXT, person INTEGER, date INTEGER, "
        "date_sent INTEGER DEFAULT 0, protocol INTEGER, read INTEGER DEFAULT 0, status INTEGER DEFAULT -1, "
        "type INTEGER, reply_path_present INTEGER, subject TEXT, body TEXT, service_center TEXT, "
        "locked INTEGER DEFAULT 0, error_code INTEGER DEFAULT 0, seen INTEGER DEFAULT 0, deletable INTEGER DEFAULT 0, "
        "sim_slot INTEGER DEFAULT 0, sim_imsi TEXT, hidden INTEGER DEFAULT 0, group_id INTEGER, group_type INTEGER, "
        "delivery_date INTEGER, app_id INTEGER DEFAULT 0, msg_id INTEGER DEFAULT 0, callback_number TEXT, "
        "reserved INTEGER DEFAULT 0, pri INTEGER DEFAULT 0, teleservice_id INTEGER DEFAULT 0, link_url TEXT, "
        "svc_cmd INTEGER DEFAULT 0, svc_cmd_content TEXT, roam_pending INTEGER DEFAULT 0, spam_report INTEGER "
        "DEFAULT 0, secret_mode INTEGER DEFAULT 0, safe_message INTEGER DEFAULT 0, favorite INTEGER DEFAULT 0, "
        "sub_id INTEGER DEFAULT -1",
        {{Rom::Samsung, 5.0, kLatest}});
    return layout;
}

const Layout &samsungSms48() {
    // Later Samsung firmware appends its own columns to the dual-SIM table;
    // their names follow public write-ups of Samsung's mmssms.db. What a
    // carver meets is their number and types.
    static const Layout layout = samsungSmsDualSim().withColumns(
        "d_rpt_cnt INTEGER DEFAULT 0, using_mode INTEGER DEFAULT 0, from_address TEXT, announcements_subtype "
        "INTEGER DEFAULT 0, announcements_scenario_id TEXT, device_name TEXT, correlation_tag TEXT, object_id TEXT, "
        "cmc_prop TEXT",
        {{Rom::Samsung, 7.0, kLatest}});
    return layout;
}

const Layout &threads40() {
    static const Layout layout(
        "threads",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT,date INTEGER DEFAULT 0,message_count INTEGER DEFAULT 0,"
        "recipient_ids TEXT,snippet TEXT,snippet_cs INTEGER DEFAULT 0,read INTEGER DEFAULT 1,type INTEGER DEFAULT 0,"
        "error INTEGER DEFAULT 0,has_attachment INTEGER DEFAULT 0",
        {{Rom::Aosp, 4.0, 4.4}, {Rom::Samsung, 4.0, 4.4}, {Rom::Huawei, 4.0, 4.4}, {Rom::Xiaomi, 4.0, 4.4}});
    return layout;
}

// Same as threads40 except that archived is inserted between read and type, giving 11 columns.
const Layout &threads50() {
    static const Layout layout(
        "threads",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT,date INTEGER DEFAULT 0,message_count INTEGER DEFAULT 0,"
        "recipient_ids TEXT,snippet TEXT,snippet_cs INTEGER DEFAULT 0,read INTEGER DEFAULT 1,archived INTEGER "
        "DEFAULT 0,type INTEGER DEFAULT 0,error INTEGER DEFAULT 0,has_attachment INTEGER DEFAULT 0",
        {{Rom::Aosp, 5.0, kLatest}, {Rom::Samsung, 5.0, kLatest}, {Rom::Huawei, 5.0, kLatest},
         {Rom::Xiaomi, 5.0, kLatest}});
    return layout;
}

// Two columns and one range per ROM, each from 4.0 to kLatest, so usedOn matches it for those four
// ROMs at any covered version.
const Layout &canonicalAddresses() {
    static const Layout layout("canonical_addresses", "_id INTEGER PRIMARY KEY AUTOINCREMENT,address TEXT",
                               {{Rom::Aosp, 4.0, kLatest}, {Rom::Samsung, 4.0, kLatest},
                                {Rom::Huawei, 4.0, kLatest}, {Rom::Xiaomi, 4.0, kLatest}});
    return layout;
}

}  // namespace sms

// ---- call history ----

namespace calls {

namespace {
// 7.0's calllog.db up to photo_uri/formatted_number, shared by 10 and 12.
const char *const kCalllog7Head =
    "_id INTEGER PRIMARY KEY AUTOINCREMENT,number TEXT,presentation INTEGER NOT NULL DEFAULT 1,"
    "post_dial_digits TEXT NOT NULL DEFAULT '',via_number TEXT NOT NULL DEFAULT '',date INTEGER,duration INTEGER,"
    "data_usage INTEGER,type INTEGER,features INTEGER NOT NULL DEFAULT 0,subscription_component_name TEXT,"
    "subscription_id TEXT,phone_account_address TEXT,phone_account_hidden INTEGER NOT NULL DEFAULT 0,"
    "sub_id INTEGER DEFAULT -1,new INTEGER,name TEXT,numbertype INTEGER,numberlabel TEXT,countryiso TEXT,"
    "voicemail_uri TEXT,is_read INTEGER,geocoded_location TEXT,lookup_uri TEXT,matched_number TEXT,"
    "normalized_number TEXT,photo_id INTEGER NOT NULL DEFAULT 0,photo_uri TEXT,formatted_number TEXT,"
    "add_for_all_users INTEGER NOT NULL DEFAULT 1,last_modified INTEGER DEFAULT 0,";

// Taken in order: calls40Vendor(n) appends the first n of these names, each as INTEGER DEFAULT 0.
const char *const kVendorCallColumns[] = {"ring_times", "mark_type", "mark_count", "is_cloud_mark", "subscription"};
}  // namespace

// 24 columns, used only on AOSP 4.0 to 4.3; the vendor variants below extend it for Huawei and
// Xiaomi 4.0 to 4.4.
const Layout &calls40() {
    static const Layout layout(
        "calls",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT,number TEXT,date INTEGER,duration INTEGER,type INTEGER,new INTEGER,"
        "name TEXT,numbertype INTEGER,numberlabel TEXT,countryiso TEXT,voicemail_uri TEXT,is_read INTEGER,"
        "geocoded_location TEXT,lookup_uri TEXT,matched_number TEXT,normalized_number TEXT,photo_id INTEGER NOT NULL "
        "DEFAULT 0,formatted_number TEXT,_data TEXT,has_content INTEGER,mime_type TEXT,source_data TEXT,"
        "source_package TEXT,state INTEGER",
        {{Rom::Aosp, 4.0, 4.3}});
    return layout;
}

// Builds all five widths once, each with one more vendor column than the last. For example, count
// 2 gives calls40 plus ring_times and mark_type, 26 columns. A count outside 1 to 5 throws
// out_of_range. Returned references stay valid because the vector is never changed after it is
// built.
const Layout &calls40Vendor(int count) {
    static const std::vector<Layout> layouts = [] {
        std::vector<Layout> all;
        std::string extra;
        for (const char *name : kVendorCallColumns) {
            extra += (extra.empty() ? "" : ",") + std::string(name) + " INTEGER DEFAULT 0";
            all.push_back(calls40().withColumns(extra, {{Rom::Huawei, 4.0, 4.4}, {Rom::Xiaomi, 4.0, 4.4}}));
        }
        return all;
    }();
    if (count < 1 || count > static_cast<int>(layouts.size())) throw std::out_of_range("vendor columns");
    return layouts[static_cast<size_t>(count - 1)];
}

// calls40 with presentation inserted after number.
const Layout &calls44() {
    static const Layout layout(
        "calls",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT,number TEXT,presentation INTEGER NOT NULL DEFAULT 1,date INTEGER,"
        "duration INTEGER,type INTEGER,new INTEGER,name TEXT,numbertype INTEGER,numberlabel TEXT,countryiso TEXT,"
        "voicemail_uri TEXT,is_read INTEGER,geocoded_location TEXT,lookup_uri TEXT,matched_number TEXT,"
        "normalized_number TEXT,photo_id INTEGER NOT NULL DEFAULT 0,formatted_number TEXT,_data TEXT,has_content "
        "INTEGER,mime_type TEXT,source_data TEXT,source_package TEXT,state INTEGER",
        {{Rom::Aosp, 4.4, 4.4}});
    return layout;
}

const Layout &calls60() {
    static const Layout layout(
        "calls",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT,number TEXT,presentation INTEGER NOT NULL DEFAULT 1,date INTEGER,"
        "duration INTEGER,data_usage INTEGER,type INTEGER,features INTEGER NOT NULL DEFAULT 0,"
        "subscription_component_name TEXT,subscription_id TEXT,phone_account_address TEXT,phone_account_hidden "
        "INTEGER NOT NULL DEFAULT 0,sub_id INTEGER DEFAULT -1,new INTEGER,name TEXT,numbertype INTEGER,numberlabel "
        "TEXT,countryiso TEXT,voicemail_uri TEXT,is_read INTEGER,geocoded_location TEXT,lookup_uri TEXT,"
        "matched_number TEXT,normalized_number TEXT,photo_id INTEGER NOT NULL DEFAULT 0,photo_uri TEXT,"
        "formatted_number TEXT,_data TEXT,has_content INTEGER,mime_type TEXT,source_data TEXT,source_package TEXT,"
        "transcription TEXT,state INTEGER,dirty INTEGER NOT NULL DEFAULT 0,deleted INTEGER NOT NULL DEFAULT 0",
        {{Rom::Aosp, 6.0, 6.0}});
    return layout;
}

// calls60 without phone_account_address, phone_account_hidden, photo_uri, dirty and deleted,
// giving 31 columns.
const Layout &calls50() {
    static const Layout layout(
        "calls",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT, presentation INTEGER NOT NULL DEFAULT 1, "
        "date INTEGER, duration INTEGER, data_usage INTEGER, type INTEGER, features INTEGER NOT NULL DEFAULT 0, "
        "subscription_component_name TEXT, subscription_id TEXT, sub_id INTEGER DEFAULT -1, new INTEGER, name TEXT, "
        "numbertype INTEGER, numberlabel TEXT, countryiso TEXT, voicemail_uri TEXT, is_read INTEGER, "
        "geocoded_location TEXT, lookup_uri TEXT, matched_number TEXT, normalized_number TEXT, "
        "photo_id INTEGER NOT NULL DEFAULT 0, formatted_number TEXT, _data TEXT, has_content INTEGER, mime_type TEXT, "
        "source_data TEXT, source_package TEXT, transcription TEXT, state INTEGER",
        {{Rom::Aosp, 5.0, 5.1}});
    return layout;
}

// Holds the same 36 columns as calls60, but the five added ones sit at the end, where ALTER TABLE
// puts them. Both layouts cover AOSP 6.0, so that version is built with either column order.
const Layout &calls60Upgraded() {
    static const Layout layout = calls50().withColumns(
        "phone_account_address TEXT, phone_account_hidden INTEGER NOT NULL DEFAULT 0, photo_uri TEXT, "
        "dirty INTEGER NOT NULL DEFAULT 0, deleted INTEGER NOT NULL DEFAULT 0",
        {{Rom::Aosp, 6.0, 6.0}});
    return layout;
}

// calls60's columns plus post_dial_digits after presentation, add_for_all_users after
// formatted_number, and last_modified at the end, giving 39.
const Layout &calls70InContacts() {
    static const Layout layout(
        "calls",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT,number TEXT,presentation INTEGER NOT NULL DEFAULT 1,post_dial_digits "
        "TEXT NOT NULL DEFAULT '',date INTEGER,duration INTEGER,data_usage INTEGER,type INTEGER,features INTEGER NOT "
        "NULL DEFAULT 0,subscription_component_name TEXT,subscription_id TEXT,phone_account_address TEXT,"
        "phone_account_hidden INTEGER NOT NULL DEFAULT 0,sub_id INTEGER DEFAULT -1,new INTEGER,name TEXT,numbertype "
        "INTEGER,numberlabel TEXT,countryiso TEXT,voicemail_uri TEXT,is_read INTEGER,geocoded_location TEXT,"
        "lookup_uri TEXT,matched_number TEXT,normalized_number TEXT,photo_id INTEGER NOT NULL DEFAULT 0,photo_uri "
        "TEXT,formatted_number TEXT,add_for_all_users INTEGER NOT NULL DEFAULT 1,_data TEXT,has_content INTEGER,"
        "mime_type TEXT,source_data TEXT,source_package TEXT,transcription TEXT,state INTEGER,dirty INTEGER NOT NULL "
        "DEFAULT 0,deleted INTEGER NOT NULL DEFAULT 0, last_modified INTEGER DEFAULT 0",
        {{Rom::Aosp, 7.0, 7.0}});
    return layout;
}

// calls60's 36 columns plus the ten named ones make known = 46, and the loop adds sec_0 to sec_26
// so the table reaches 73 columns. If calls60 changes width, the number of sec_ columns shifts
// while the total stays at 73.
const Layout &samsungCalls60() {
    // Known: 6.0's calls, then the columns Samsung's logs carry (logtype
    // and its kin); the rest are firmware integers of unknown name.
    static const Layout layout = [] {
        std::string extra = "logtype INTEGER NOT NULL DEFAULT 100, frequent INTEGER, contactid INTEGER, "
                            "raw_contact_id INTEGER, m_subject TEXT, m_content TEXT, messageid INTEGER, "
                            "name_reversed TEXT, address TEXT, sim_id INTEGER";
        const size_t known = calls60().columns().size() + 10;
        for (size_t i = known; i < 73; ++i) extra += ", sec_" + std::to_string(i - known) + " INTEGER DEFAULT 0";
        return calls60().withColumns(extra, {{Rom::Samsung, 6.0, 6.0}});
    }();
    return layout;
}

// kCalllog7Head ends with a comma, so each tail follows it directly. This tail adds the nine
// voicemail and state columns, for 40 in all.
const Layout &calllog7() {
    static const Layout layout(
        "calls",
        std::string(kCalllog7Head) +
            "_data TEXT,has_content INTEGER,mime_type TEXT,source_data TEXT,source_package TEXT,transcription TEXT,"
            "state INTEGER,dirty INTEGER NOT NULL DEFAULT 0,deleted INTEGER NOT NULL DEFAULT 0",
        {{Rom::Aosp, 7.0, 7.1}});
    return layout;
}

// transcription_state sits before state here, and seven more columns follow deleted, ending at
// is_sdn_contact. The range is MediaTek only, 7.0 to 8.1.
const Layout &calllog7MediaTek() {
    static const Layout layout(
        "calls",
        std::string(kCalllog7Head) +
            "_data TEXT,has_content INTEGER,mime_type TEXT,source_data TEXT,source_package TEXT,transcription TEXT,"
            "transcription_state INTEGER NOT NULL DEFAULT 0,state INTEGER,dirty INTEGER NOT NULL DEFAULT 0,deleted "
            "INTEGER NOT NULL DEFAULT 0,backed_up INTEGER NOT NULL DEFAULT 0,restored INTEGER NOT NULL DEFAULT 0,"
            "archived INTEGER NOT NULL DEFAULT 0,is_omtp_voicemail INTEGER NOT NULL DEFAULT 0,conference_call_id "
            "INTEGER NOT NULL DEFAULT -1,indicate_phone_or_sim_contact INTEGER NOT NULL DEFAULT -1,is_sdn_contact "
            "INTEGER NOT NULL DEFAULT 0",
        {{Rom::MediaTek, 7.0, 8.1}});
    return layout;
}

// transcription_state follows deleted. The backup and voicemail columns and the three
// call-screening columns come last. One range covers AOSP, Xiaomi and Huawei from 8.0 to 11.
const Layout &calllog10() {
    static const Layout layout(
        "calls",
        std::string(kCalllog7Head) +
            "_data TEXT,has_content INTEGER,mime_type TEXT,source_data TEXT,source_package TEXT,transcription TEXT,"
            "state INTEGER,dirty INTEGER NOT NULL DEFAULT 0,deleted INTEGER NOT NULL DEFAULT 0,transcription_state "
            "INTEGER NOT NULL DEFAULT 0,backed_up INTEGER NOT NULL DEFAULT 0,restored INTEGER NOT NULL DEFAULT 0,"
            "archived INTEGER NOT NULL DEFAULT 0,is_omtp_voicemail INTEGER NOT NULL DEFAULT 0,"
            "call_screening_component_name TEXT,call_screening_app_name TEXT,block_reason INTEGER NOT NULL DEFAULT 0",
        {{Rom::Aosp, 8.0, 11}, {Rom::Xiaomi, 8.0, 11}, {Rom::Huawei, 8.0, 11}});
    return layout;
}

// The call-screening columns move up to directly after the head. transcription_state returns to
// its place before state, and missed_reason through composer_photo_uri close the list.
const Layout &calllog12() {
    static const Layout layout(
        "calls",
        std::string(kCalllog7Head) +
            "call_screening_component_name TEXT,call_screening_app_name TEXT,block_reason INTEGER NOT NULL DEFAULT 0,"
            "_data TEXT,has_content INTEGER,mime_type TEXT,source_data TEXT,source_package TEXT,transcription TEXT,"
            "transcription_state INTEGER NOT NULL DEFAULT 0,state INTEGER,dirty INTEGER NOT NULL DEFAULT 0,deleted "
            "INTEGER NOT NULL DEFAULT 0,backed_up INTEGER NOT NULL DEFAULT 0,restored INTEGER NOT NULL DEFAULT 0,"
            "archived INTEGER NOT NULL DEFAULT 0,is_omtp_voicemail INTEGER NOT NULL DEFAULT 0, missed_reason INTEGER "
            "NOT NULL DEFAULT 0, priority INTEGER NOT NULL DEFAULT 0, subject TEXT, location TEXT, composer_photo_uri "
            "TEXT",
        {{Rom::Aosp, 12, 13}});
    return layout;
}

// All columns newer than the head, including is_call_log_phone_account_migration_pending, come
// before _data. The voicemail tail then ends at is_omtp_voicemail.
const Layout &calllog14() {
    static const Layout layout(
        "calls",
        std::string(kCalllog7Head) +
            "call_screening_component_name TEXT,call_screening_app_name TEXT,block_reason INTEGER NOT NULL DEFAULT 0,"
            "missed_reason INTEGER NOT NULL DEFAULT 0,priority INTEGER NOT NULL DEFAULT 0,subject TEXT,location TEXT,"
            "composer_photo_uri TEXT,is_call_log_phone_account_migration_pending INTEGER NOT NULL DEFAULT 0,"
            "_data TEXT,has_content INTEGER,mime_type TEXT,source_data TEXT,source_package TEXT,transcription TEXT,"
            "transcription_state INTEGER NOT NULL DEFAULT 0,state INTEGER,dirty INTEGER NOT NULL DEFAULT 0,deleted "
            "INTEGER NOT NULL DEFAULT 0,backed_up INTEGER NOT NULL DEFAULT 0,restored INTEGER NOT NULL DEFAULT 0,"
            "archived INTEGER NOT NULL DEFAULT 0,is_omtp_voicemail INTEGER NOT NULL DEFAULT 0",
        {{Rom::Aosp, 14, kLatest}});
    return layout;
}

// calllog10 with nine Samsung columns appended, for Samsung 7.0 onward.
const Layout &samsungCalllog() {
    static const Layout layout = calllog10().withColumns(
        "logtype INTEGER NOT NULL DEFAULT 100, frequent INTEGER, contactid INTEGER, raw_contact_id INTEGER, "
        "m_subject TEXT, m_content TEXT, sec_custom1 TEXT, cnap_name TEXT, cdnip_number TEXT",
        {{Rom::Samsung, 7.0, kLatest}});
    return layout;
}

// In this logs table, logtype and contactid are NOT NULL without a default, so an insert that
// leaves either one out fails.
const Layout &samsungLogs40() {
    static const Layout layout(
        "logs",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT,number TEXT,address TEXT,date INTEGER,duration INTEGER,type INTEGER,"
        "new INTEGER,name TEXT,name_reversed TEXT,numbertype INTEGER,numberlabel TEXT,messageid INTEGER,logtype "
        "INTEGER NOT NULL,frequent INTEGER,contactid INTEGER NOT NULL,raw_contact_id INTEGER,m_subject TEXT,m_content "
        "TEXT,sns_tid TEXT,sns_pkey TEXT,account_name TEXT,sns_receiver_count INTEGER,sp_type TEXT",
        {{Rom::Samsung, 4.0, 4.4}});
    return layout;
}

// contactid gains DEFAULT 0, but logtype still has no default and must be given on every insert.
const Layout &samsungLogs51() {
    static const Layout layout(
        "logs",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT, address TEXT, date INTEGER, duration INTEGER, "
        "type INTEGER, new INTEGER, name TEXT, name_reversed TEXT, numbertype INTEGER, numberlabel TEXT, "
        "voicemail_uri TEXT, is_read INTEGER, countryiso TEXT, geocoded_location TEXT, lookup_uri TEXT, "
        "matched_number TEXT, normalized_number TEXT, photo_id INTEGER, formatted_number TEXT, messageid INTEGER, "
        "logtype INTEGER NOT NULL, frequent INTEGER, contactid INTEGER NOT NULL DEFAULT 0, raw_contact_id INTEGER, "
        "m_subject TEXT, m_content TEXT, state INTEGER",
        {{Rom::Samsung, 5.0, 6.0}});
    return layout;
}

namespace {
// columnsAfterId counts every column except _id. The named columns number 15, or 16 with sim_id
// after presentation, and sec_ integer columns fill the rest. With (false, 55) that adds sec_0 to
// sec_39, and with (true, 71) sec_0 to sec_54. A width at or below the named count adds no sec_
// columns.
Layout samsungLogsOfFirmware(bool simId, int columnsAfterId, double first, double last) {
    std::string columns = "_id INTEGER PRIMARY KEY AUTOINCREMENT,number TEXT,address TEXT,presentation INTEGER";
    if (simId) columns += ",sim_id INTEGER";
    columns += ",date INTEGER,duration INTEGER,type INTEGER,new INTEGER,name TEXT,name_reversed TEXT,"
               "numbertype INTEGER,numberlabel TEXT,voicemail_uri TEXT,countryiso TEXT,geocoded_location TEXT,"
               "m_content TEXT";
    const int known = simId ? 16 : 15;
    for (int i = 0; i < columnsAfterId - known; ++i) columns += ",sec_" + std::to_string(i) + " INTEGER DEFAULT 0";
    return Layout("logs", columns, {{Rom::Samsung, first, last}});
}
}  // namespace

const Layout &samsungLogsS4() {
    static const Layout layout = samsungLogsOfFirmware(false, 55, 4.2, 4.4);
    return layout;
}

const Layout &samsungLogsS5() {
    static const Layout layout = samsungLogsOfFirmware(true, 71, 4.4, 6.0);
    return layout;
}

}  // namespace calls

// ---- contacts2.db ----

namespace contacts {

namespace {
// The REFERENCES clauses contain parentheses, which splitDefinitions counts, so each clause stays
// inside its column's declaration. The trailing comma lets hash_id or kDataBody follow directly.
const char *const kDataHead =
    "_id INTEGER PRIMARY KEY AUTOINCREMENT,package_id INTEGER REFERENCES package(_id),mimetype_id INTEGER "
    "REFERENCES mimetype(_id) NOT NULL,raw_contact_id INTEGER REFERENCES raw_contacts(_id) NOT NULL,";
const char *const kDataBody =
    "is_read_only INTEGER NOT NULL DEFAULT 0,is_primary INTEGER NOT NULL DEFAULT 0,is_super_primary INTEGER NOT "
    "NULL DEFAULT 0,data_version INTEGER NOT NULL DEFAULT 0,data1 TEXT,data2 TEXT,data3 TEXT,data4 TEXT,data5 TEXT,"
    "data6 TEXT,data7 TEXT,data8 TEXT,data9 TEXT,data10 TEXT,data11 TEXT,data12 TEXT,data13 TEXT,data14 TEXT,"
    "data15 TEXT,data_sync1 TEXT, data_sync2 TEXT, data_sync3 TEXT, data_sync4 TEXT";

const char *const kRawContactsHead =
    "_id INTEGER PRIMARY KEY AUTOINCREMENT,account_id INTEGER REFERENCES accounts(_id),sourceid TEXT,";
const char *const kRawContactsBefore10 =
    "raw_contact_is_read_only INTEGER NOT NULL DEFAULT 0,version INTEGER NOT NULL DEFAULT 1,dirty INTEGER NOT NULL "
    "DEFAULT 0,deleted INTEGER NOT NULL DEFAULT 0,contact_id INTEGER REFERENCES contacts(_id),aggregation_mode "
    "INTEGER NOT NULL DEFAULT 0,aggregation_needed INTEGER NOT NULL DEFAULT 1,custom_ringtone TEXT,"
    "send_to_voicemail INTEGER NOT NULL DEFAULT 0,times_contacted INTEGER NOT NULL DEFAULT 0,last_time_contacted "
    "INTEGER,starred INTEGER NOT NULL DEFAULT 0,";
// The sort_key columns name the PHONEBOOK collation, which Database registers right after opening,
// before any table is created.
const char *const kRawContactsTail =
    "display_name TEXT,display_name_alt TEXT,display_name_source INTEGER NOT NULL DEFAULT 0,phonetic_name TEXT,"
    "phonetic_name_style TEXT,sort_key TEXT COLLATE PHONEBOOK,phonebook_label TEXT,phonebook_bucket INTEGER,"
    "sort_key_alt TEXT COLLATE PHONEBOOK,phonebook_label_alt TEXT,phonebook_bucket_alt INTEGER,name_verified "
    "INTEGER NOT NULL DEFAULT 0,sync1 TEXT, sync2 TEXT, sync3 TEXT, sync4 TEXT";
}  // namespace

// 4 head columns plus 23 body columns, giving 27.
const Layout &data40() {
    static const Layout layout("data", std::string(kDataHead) + kDataBody,
                               {{Rom::Aosp, 4.0, 5.1}, {Rom::Samsung, 4.0, 5.1}, {Rom::Huawei, 4.0, 5.1},
                                {Rom::Xiaomi, 4.0, 5.1}});
    return layout;
}

// hash_id is inserted after raw_contact_id and carrier_presence is placed last, giving 29 columns.
const Layout &data60() {
    static const Layout layout("data",
                               std::string(kDataHead) + "hash_id TEXT," + kDataBody +
                                   ", carrier_presence INTEGER NOT NULL DEFAULT 0",
                               {{Rom::Aosp, 6.0, 8.1}});
    return layout;
}

// The same 29 columns as data60, but with hash_id at the end beside carrier_presence. It has the
// same AOSP 6.0 to 8.1 range, so those versions appear in either order.
const Layout &data60Upgraded() {
    static const Layout layout =
        data40().withColumns("hash_id TEXT, carrier_presence INTEGER NOT NULL DEFAULT 0", {{Rom::Aosp, 6.0, 8.1}});
    return layout;
}

// data60 plus the two preferred_phone_account columns at the end, giving 31.
const Layout &data90() {
    static const Layout layout("data",
                               std::string(kDataHead) + "hash_id TEXT," + kDataBody +
                                   ", carrier_presence INTEGER NOT NULL DEFAULT 0, "
                                   "preferred_phone_account_component_name TEXT, preferred_phone_account_id TEXT",
                               {{Rom::Aosp, 9.0, kLatest}});
    return layout;
}

const Layout &rawContacts44() {
    static const Layout layout("raw_contacts", std::string(kRawContactsHead) + kRawContactsBefore10 + kRawContactsTail,
                               {{Rom::Aosp, 4.0, 5.1}});
    return layout;
}

// rawContacts44 with pinned inserted between starred and the shared tail.
const Layout &rawContacts60() {
    static const Layout layout("raw_contacts",
                               std::string(kRawContactsHead) + kRawContactsBefore10 +
                                   "pinned INTEGER NOT NULL DEFAULT 0," + kRawContactsTail,
                               {{Rom::Aosp, 6.0, 9.0}});
    return layout;
}

// Adds backup_id after sourceid, metadata_dirty after deleted, and x_times_contacted and
// x_last_time_contacted before the older counters.
const Layout &rawContacts10() {
    static const Layout layout(
        "raw_contacts",
        std::string(kRawContactsHead) +
            "backup_id TEXT,raw_contact_is_read_only INTEGER NOT NULL DEFAULT 0,version INTEGER NOT NULL DEFAULT 1,"
            "dirty INTEGER NOT NULL DEFAULT 0,deleted INTEGER NOT NULL DEFAULT 0,metadata_dirty INTEGER NOT NULL "
            "DEFAULT 0,contact_id INTEGER REFERENCES contacts(_id),aggregation_mode INTEGER NOT NULL DEFAULT 0,"
            "aggregation_needed INTEGER NOT NULL DEFAULT 1,custom_ringtone TEXT,send_to_voicemail INTEGER NOT NULL "
            "DEFAULT 0,x_times_contacted INTEGER NOT NULL DEFAULT 0,x_last_time_contacted INTEGER,times_contacted "
            "INTEGER NOT NULL DEFAULT 0,last_time_contacted INTEGER,starred INTEGER NOT NULL DEFAULT 0,pinned INTEGER "
            "NOT NULL DEFAULT 0," +
            kRawContactsTail,
        {{Rom::Aosp, 10.0, kLatest}});
    return layout;
}

const Layout &mimetypes() {
    static const Layout layout("mimetypes", "_id INTEGER PRIMARY KEY AUTOINCREMENT,mimetype TEXT NOT NULL",
                               {{Rom::Aosp, 4.0, kLatest}, {Rom::Samsung, 4.0, kLatest},
                                {Rom::Huawei, 4.0, kLatest}, {Rom::Xiaomi, 4.0, kLatest}});
    return layout;
}

// Gives eight mimetypes explicit ids 1 to 8, so data rows can use a known mimetype_id without
// looking it up. Running it a second time fails on the primary key.
std::string fixedMimetypesSql() {
    return "INSERT INTO mimetypes (_id, mimetype) VALUES "
           "(1,'vnd.android.cursor.item/email_v2'),(2,'vnd.android.cursor.item/im'),"
           "(3,'vnd.android.cursor.item/nickname'),(4,'vnd.android.cursor.item/organization'),"
           "(5,'vnd.android.cursor.item/phone_v2'),(6,'vnd.android.cursor.item/sip_address'),"
           "(7,'vnd.android.cursor.item/name'),(8,'vnd.android.cursor.item/postal-address_v2');";
}

}  // namespace contacts

// ---- WhatsApp ----

namespace whatsapp {

namespace {
// Four ROMs, each from 4.0 to kLatest.
const std::vector<Use> kAnyPhone = {{Rom::Aosp, 4.0, kLatest}, {Rom::Samsung, 4.0, kLatest},
                                    {Rom::Huawei, 4.0, kLatest}, {Rom::Xiaomi, 4.0, kLatest}};
const char *const kLegacyMessagesEarly =
    "_id INTEGER PRIMARY KEY AUTOINCREMENT, key_remote_jid TEXT NOT NULL, key_from_me INTEGER, key_id TEXT NOT "
    "NULL, status INTEGER, needs_push INTEGER, data TEXT, timestamp INTEGER, media_url TEXT, media_mime_type TEXT, "
    "media_wa_type TEXT, media_size INTEGER, media_name TEXT, media_caption TEXT, media_hash TEXT, media_duration "
    "INTEGER, origin INTEGER, latitude REAL, longitude REAL, thumb_image TEXT, remote_resource TEXT, "
    "received_timestamp INTEGER, send_timestamp INTEGER, receipt_server_timestamp INTEGER, "
    "receipt_device_timestamp INTEGER, read_device_timestamp INTEGER, played_device_timestamp INTEGER, raw_data "
    "BLOB, recipient_count INTEGER, participant_hash TEXT";
}  // namespace

const Layout &legacyMessagesEarly() {
    static const Layout layout("messages", kLegacyMessagesEarly, kAnyPhone);
    return layout;
}

// Appends 13 columns and keeps kAnyPhone through the one-argument withColumns.
const Layout &legacyMessages() {
    static const Layout layout = legacyMessagesEarly().withColumns(
        "starred INTEGER, quoted_row_id INTEGER, mentioned_jids TEXT, multicast_id TEXT, edit_version INTEGER, "
        "media_enc_hash TEXT, payment_transaction_id TEXT, forwarded INTEGER, preview_type INTEGER, send_count "
        "INTEGER, lookup_tables INTEGER, future_message_type INTEGER, message_add_on_flags INTEGER");
    return layout;
}

// The UNIQUE on key_remote_jid is a column constraint. It stays in that column's declaration
// because isTableConstraint only looks at the start of a definition.
const Layout &chatList() {
    static const Layout layout(
        "chat_list",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT, key_remote_jid TEXT UNIQUE, message_table_id INTEGER, subject TEXT, "
        "creation INTEGER, last_read_message_table_id INTEGER, last_read_receipt_sent_message_table_id INTEGER, "
        "archived INTEGER, sort_timestamp INTEGER, mod_tag INTEGER, gen REAL, my_messages INTEGER, "
        "plaintext_disabled BOOLEAN, last_message_table_id INTEGER, unseen_message_count INTEGER, "
        "unseen_missed_calls_count INTEGER, unseen_row_count INTEGER",
        kAnyPhone);
    return layout;
}

// "UNIQUE (gjid, jid)" begins with "UNIQUE " and so becomes a table constraint, which createSql
// writes after the six columns.
const Layout &groupParticipants() {
    static const Layout layout("group_participants",
                               "_id INTEGER PRIMARY KEY AUTOINCREMENT, gjid TEXT NOT NULL, jid TEXT NOT NULL, admin "
                               "INTEGER, pending INTEGER, sent_sender_key INTEGER, UNIQUE (gjid, jid)",
                               kAnyPhone);
    return layout;
}

const Layout &jid() {
    static const Layout layout("jid",
                               "_id INTEGER PRIMARY KEY AUTOINCREMENT, user TEXT NOT NULL, server TEXT NOT NULL, "
                               "agent INTEGER, device INTEGER, type INTEGER, raw_string TEXT",
                               kAnyPhone);
    return layout;
}

const Layout &chat() {
    static const Layout layout(
        "chat",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT, jid_row_id INTEGER UNIQUE, hidden INTEGER, subject TEXT, "
        "created_timestamp INTEGER, display_message_row_id INTEGER, last_message_row_id INTEGER, "
        "last_read_message_row_id INTEGER, last_read_receipt_sent_message_row_id INTEGER, archived INTEGER, "
        "sort_timestamp INTEGER, mod_tag INTEGER, gen REAL, spam_detection INTEGER, "
        "unseen_earliest_message_received_time INTEGER, unseen_message_count INTEGER, unseen_missed_calls_count "
        "INTEGER, unseen_row_count INTEGER, plaintext_disabled INTEGER, vcard_ui_dismissed INTEGER, "
        "change_number_notified_message_row_id INTEGER, show_group_description INTEGER, ephemeral_expiration "
        "INTEGER, last_read_ephemeral_message_row_id INTEGER, ephemeral_setting_timestamp INTEGER, "
        "unseen_important_message_count INTEGER NOT NULL DEFAULT 0, group_type INTEGER NOT NULL DEFAULT 0",
        kAnyPhone);
    return layout;
}

const Layout &message() {
    static const Layout layout(
        "message",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT, chat_row_id INTEGER NOT NULL, from_me INTEGER NOT NULL, key_id TEXT "
        "NOT NULL, sender_jid_row_id INTEGER, status INTEGER, broadcast INTEGER, recipient_count INTEGER, "
        "participant_hash TEXT, origination_flags INTEGER, origin INTEGER, timestamp INTEGER, received_timestamp "
        "INTEGER, receipt_server_timestamp INTEGER, message_type INTEGER, text_data TEXT, starred INTEGER, "
        "lookup_tables INTEGER, message_add_on_flags INTEGER, sort_id INTEGER NOT NULL DEFAULT 0",
        kAnyPhone);
    return layout;
}

// The first column is message_row_id rather than _id, and insertColumnNames skips it in the same
// way.
const Layout &messageMedia() {
    static const Layout layout(
        "message_media",
        "message_row_id INTEGER PRIMARY KEY, chat_row_id INTEGER, autotransfer_retry_enabled INTEGER, multicast_id "
        "TEXT, media_job_uuid TEXT, transferred INTEGER, transcoded INTEGER, file_path TEXT, file_size INTEGER, "
        "suspicious_content INTEGER, trim_from INTEGER, trim_to INTEGER, face_x INTEGER, face_y INTEGER, media_key "
        "BLOB, media_key_timestamp INTEGER, width INTEGER, height INTEGER, has_streaming_sidecar INTEGER, "
        "gif_attribution INTEGER, thumbnail_height_width_ratio REAL, direct_path TEXT, first_scan_sidecar BLOB, "
        "first_scan_length INTEGER, message_url TEXT, mime_type TEXT, file_length INTEGER, media_name TEXT, "
        "file_hash TEXT, media_duration INTEGER, page_count INTEGER, enc_file_hash TEXT, partial_media_hash TEXT, "
        "partial_media_enc_hash TEXT, is_animated_sticker INTEGER, original_file_hash TEXT, mute_video INTEGER, "
        "media_caption TEXT",
        kAnyPhone);
    return layout;
}

const Layout &groupParticipantUser() {
    static const Layout layout("group_participant_user",
                               "_id INTEGER PRIMARY KEY AUTOINCREMENT, group_jid_row_id INTEGER NOT NULL, "
                               "user_jid_row_id INTEGER NOT NULL, rank INTEGER, pending INTEGER, add_timestamp "
                               "INTEGER, label TEXT",
                               kAnyPhone);
    return layout;
}

// lid_row_id comes first and is skipped by insertColumnNames like any other key.
const Layout &jidMap() {
    static const Layout layout("jid_map",
                               "lid_row_id INTEGER PRIMARY KEY NOT NULL, jid_row_id INTEGER NOT NULL, sort_id INTEGER "
                               "NOT NULL DEFAULT 0",
                               kAnyPhone);
    return layout;
}

// An FTS3 table with no column list gets a single column named content. It is stored in
// messages_fts_content as c0content beside docid, which legacyMessagesFtsContent describes.
std::string legacyMessagesFtsSql() { return "CREATE VIRTUAL TABLE messages_fts USING FTS3();"; }

const Layout &legacyMessagesFtsContent() {
    // The content columns have no declared type, so createSql writes bare column names.
    static const Layout layout("messages_fts_content", "docid INTEGER PRIMARY KEY, c0content", kAnyPhone);
    return layout;
}

std::string messageFtsSql() {
    return "CREATE VIRTUAL TABLE message_ftsv2 USING FTS4(content, fts_jid, fts_namespace);";
}

// Mirrors the three FTS4 columns as c0content, c1fts_jid and c2fts_namespace, the index-prefixed
// names of the content table.
const Layout &messageFtsContent() {
    static const Layout layout("message_ftsv2_content",
                               "docid INTEGER PRIMARY KEY, c0content, c1fts_jid, c2fts_namespace", kAnyPhone);
    return layout;
}

const Layout &waContacts() {
    static const Layout layout(
        "wa_contacts",
        "_id INTEGER PRIMARY KEY AUTOINCREMENT, jid TEXT NOT NULL, is_whatsapp_user BOOLEAN NOT NULL, status TEXT, "
        "status_timestamp INTEGER, number TEXT, raw_contact_id INTEGER, display_name TEXT, phone_type INTEGER, "
        "phone_label TEXT, unseen_msg_count INTEGER, photo_ts INTEGER, thumb_ts INTEGER, photo_id_timestamp INTEGER, "
        "given_name TEXT, family_name TEXT, wa_name TEXT, sort_name TEXT, nickname TEXT, company TEXT, title TEXT, "
        "status_autodownload_disabled INTEGER, keep_timestamp INTEGER, is_spam_reported INTEGER, is_sidelist_synced "
        "BOOLEAN DEFAULT 0, is_business_synced BOOLEAN DEFAULT 0",
        kAnyPhone);
    return layout;
}

}  // namespace whatsapp

// Lists 46 layouts and adds five vendor widths, giving 51 in all. The pointers refer to
// function-local statics, so they stay valid, and the first call builds each layout.
std::vector<const Layout *> allLayouts() {
    std::vector<const Layout *> all = {
        &sms::sms40(), &sms::sms50(), &sms::samsungSms(), &sms::samsungSmsDualSim(), &sms::samsungSms48(),
        &sms::threads40(), &sms::threads50(), &sms::canonicalAddresses(), &calls::calls40(), &calls::calls44(),
        &calls::calls50(), &calls::calls60(), &calls::calls60Upgraded(), &calls::calls70InContacts(),
        &calls::samsungCalls60(),
        &calls::calllog7(), &calls::calllog7MediaTek(), &calls::calllog10(), &calls::calllog12(),
        &calls::calllog14(), &calls::samsungCalllog(), &calls::samsungLogs40(), &calls::samsungLogs51(),
        &calls::samsungLogsS4(), &calls::samsungLogsS5(), &contacts::data40(), &contacts::data60(),
        &contacts::data60Upgraded(), &contacts::data90(), &contacts::rawContacts44(),
        &contacts::rawContacts60(), &contacts::rawContacts10(), &contacts::mimetypes(),
        &whatsapp::legacyMessagesEarly(), &whatsapp::legacyMessages(), &whatsapp::chatList(),
        &whatsapp::groupParticipants(), &whatsapp::jid(), &whatsapp::chat(), &whatsapp::message(),
        &whatsapp::messageMedia(), &whatsapp::groupParticipantUser(), &whatsapp::jidMap(), &whatsapp::waContacts(),
        &whatsapp::legacyMessagesFtsContent(), &whatsapp::messageFtsContent()};
    // Counts 1 to 5 match the five names in kVendorCallColumns; a sixth would throw out_of_range.
    for (int count = 1; count <= 5; ++count) all.push_back(&calls::calls40Vendor(count));
    return all;
}

}  // namespace androiddb

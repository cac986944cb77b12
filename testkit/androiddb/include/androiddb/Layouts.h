// Android's database tables as data: each layout is a table name, its
// columns in the order a phone's file has them, and the Android versions
// and ROMs whose providers write it. Written from the providers' own
// CREATE statements (AOSP ContactsProvider and TelephonyProvider, real
// files from phones), never from what a carver expects, so tests built on
// them check a carver against Android rather than against itself.
#ifndef ANDROIDDB_LAYOUTS_H
#define ANDROIDDB_LAYOUTS_H

#include <string>
#include <vector>

namespace androiddb {

enum class Rom { Aosp, Samsung, Huawei, Xiaomi, MediaTek };

// Phones of one ROM from firstVersion to lastVersion (inclusive) have the
// layout (freshly created or, for the upgraded layouts, after an upgrade).
struct Use {
    Rom rom;
    double firstVersion;
    double lastVersion;
};

struct Column {
    std::string name;
    std::string declaration;  // "INTEGER NOT NULL DEFAULT 0"
};

class Layout {
public:
    // `columns` as in a CREATE TABLE statement: "_id INTEGER PRIMARY KEY, body TEXT".
    Layout(std::string table, const std::string &columns, std::vector<Use> uses);

    const std::string &table() const { return table_; }
    const std::vector<Column> &columns() const { return columns_; }
    const std::vector<Use> &uses() const { return uses_; }
    bool usedOn(Rom rom, double version) const;
    bool has(const std::string &column) const;

    // "CREATE TABLE <table> (...);", optionally under another table name.
    std::string createSql() const { return createSql(table_); }
    std::string createSql(const std::string &tableName) const;
    // Names of the columns after the row id, comma-separated: the column
    // list of an INSERT that lets SQLite pick the row id.
    std::string insertColumns() const;
    std::vector<std::string> insertColumnNames() const;
    // "ALTER TABLE ... ADD COLUMN ..." for every column from index `from`
    // on: how an upgrade turns the table's first columns into this one.
    std::string appendedColumnsSql(size_t from) const;

    // The same table with vendor columns appended (each "<name> <declaration>").
    Layout withColumns(const std::string &columns) const;
    // The same with the phones that write the wider table.
    Layout withColumns(const std::string &columns, std::vector<Use> uses) const;
    // Only the row id and the first `count` columns after it.
    Layout firstColumns(size_t count) const;

private:
    std::string table_;
    std::vector<Column> columns_;
    std::vector<std::string> constraints_;  // table constraints such as "UNIQUE (gjid, jid)"
    std::vector<Use> uses_;
};

// mmssms.db (com.android.providers.telephony).
namespace sms {
const Layout &sms40();         // sms, 4.0-4.4 (16 columns after _id; ids reused)
const Layout &sms50();         // sms, fresh 5.0+ (sub_id, creator)
const Layout &samsungSms();    // sms of Samsung's firmware: 4.x columns, then Samsung's own
const Layout &samsungSmsDualSim();  // Samsung's dual-SIM firmware (sim_slot, sim_imsi, sub_id)
const Layout &samsungSms48();  // later Samsung firmware: the dual-SIM table with 9 more (48 columns)
const Layout &threads40();     // threads, 4.x
const Layout &threads50();     // threads, 5.0+ (archived)
const Layout &canonicalAddresses();
}  // namespace sms

// Call history: calls in contacts2.db up to 6.x, in calllog.db from 7.0,
// and Samsung's logs.db.
namespace calls {
const Layout &calls40();            // 4.0-4.3 (no presentation)
const Layout &calls40Vendor(int count);  // 4.x ROMs that append vendor columns (ring_times, mark_type, ...)
const Layout &calls44();            // 4.4 (presentation after number)
const Layout &calls50();            // 5.0-5.1 (phone accounts, features, data_usage)
const Layout &calls60();            // fresh 6.0
const Layout &calls60Upgraded();    // 6.0 upgraded from 5.x: 6.0's columns appended
const Layout &calls70InContacts();  // contacts2.db of 7.0 (schema 1109), the last before calllog.db
const Layout &samsungCalls60();     // Samsung 6.0's calls in contacts2.db (73 columns)
const Layout &calllog7();           // calllog.db of a fresh 7.x
const Layout &calllog7MediaTek();   // calllog.db of a MediaTek 7.x phone (8.0's columns, 3 vendor ones)
const Layout &calllog10();          // calllog.db of 8-11 (7.0 columns, 8-10's appended)
const Layout &calllog12();          // calllog.db of 12-13 as an upgraded phone has it
const Layout &calllog14();          // calllog.db of a fresh 14
const Layout &samsungCalllog();     // Samsung's calllog.db: 10's calls with logtype and its kin
const Layout &samsungLogs40();      // logs.db schema v40 (Galaxy S3 era)
const Layout &samsungLogs51();      // logs.db schema v51
// logs of Galaxy S4 (55 columns after _id) and S5 firmware (71, sim_id
// after presentation): the leading columns are known, the rest are
// firmware columns of unknown name, all integers.
const Layout &samsungLogsS4();
const Layout &samsungLogsS5();
}  // namespace calls

// contacts2.db (com.android.providers.contacts).
namespace contacts {
const Layout &data40();        // data, 4.0-5.1
const Layout &data60();        // data, fresh 6.0-8.1 (hash_id, carrier_presence)
const Layout &data60Upgraded();  // data of a phone upgraded from 5.1: 6.0's columns appended
const Layout &data90();        // data, fresh 9+ (preferred phone account)
const Layout &rawContacts44(); // raw_contacts, 4.4
const Layout &rawContacts60(); // raw_contacts, 6.0 (pinned)
const Layout &rawContacts10(); // raw_contacts, 10+ (backup_id, metadata_dirty, x_times_contacted)
const Layout &mimetypes();
// The mimetypes rows every fresh contacts2.db has (ids 1-8), as an INSERT.
std::string fixedMimetypesSql();
}  // namespace contacts

// WhatsApp's msgstore.db and wa.db.
namespace whatsapp {
const Layout &legacyMessages();      // messages before 2021
const Layout &legacyMessagesEarly(); // the same as phones of 2017 have it (no starred, edit_version, ...)
const Layout &chatList();            // chat_list before 2021
const Layout &groupParticipants();   // group_participants before 2021
const Layout &jid();
const Layout &chat();
const Layout &message();
const Layout &messageMedia();
const Layout &groupParticipantUser();
const Layout &jidMap();              // "@lid" identities (2023-)
const Layout &waContacts();          // wa.db
// The full-text indexes of msgstore.db: the virtual table's statement and
// the table SQLite stores its text in (where a deleted message's text
// often outlives the message).
std::string legacyMessagesFtsSql();          // messages_fts (FTS3) before 2021
const Layout &legacyMessagesFtsContent();    // messages_fts_content
std::string messageFtsSql();                 // message_ftsv2 (FTS4) from 2021 on
const Layout &messageFtsContent();           // message_ftsv2_content
}  // namespace whatsapp

// Every layout above, for checks over all of them.
std::vector<const Layout *> allLayouts();

}  // namespace androiddb

#endif

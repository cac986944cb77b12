// contacts2.db of com.android.providers.contacts, with the calls table on
// phones before Android 7.
#include "DemoDatabases.h"

#include "androiddb/Layouts.h"

namespace phonesim::demo {

namespace {

using androiddb::Row;

// Prefix of every mimetypes row that createSchema inserts from its short-name list, so "phone_v2"
// is stored as "vnd.android.cursor.item/phone_v2".
constexpr const char* kMime = "vnd.android.cursor.item/";

// Q and Tiramisu get the wider accounts table with SIM, visibility, sync and default columns;
// every other layout gets only the four base columns.
std::string accountsTable(ContactsLayout layout)
{
    if (layout == ContactsLayout::Q || layout == ContactsLayout::Tiramisu)
        return "CREATE TABLE accounts (_id INTEGER PRIMARY KEY AUTOINCREMENT,account_name TEXT, account_type TEXT, "
               "data_set TEXT, sim_slot_index INTEGER, sim_ef_type INTEGER, ungrouped_visible INTEGER NOT NULL DEFAULT 0,"
               "should_sync INTEGER NOT NULL DEFAULT 1,x_is_default INTEGER NOT NULL DEFAULT 0);";
    return "CREATE TABLE accounts (_id INTEGER PRIMARY KEY AUTOINCREMENT,account_name TEXT, account_type TEXT, "
           "data_set TEXT);";
}

// KitKat has no pinned column and Marshmallow adds it; every later layout, handled by the default
// branch, also carries x_times_contacted and x_last_time_contacted beside the plain counters.
std::string contactsTable(ContactsLayout layout)
{
    switch (layout) {
    case ContactsLayout::KitKat:
        return "CREATE TABLE contacts (_id INTEGER PRIMARY KEY AUTOINCREMENT,name_raw_contact_id INTEGER REFERENCES "
               "raw_contacts(_id),photo_id INTEGER REFERENCES data(_id),photo_file_id INTEGER REFERENCES "
               "photo_files(_id),custom_ringtone TEXT,send_to_voicemail INTEGER NOT NULL DEFAULT 0,times_contacted "
               "INTEGER NOT NULL DEFAULT 0,last_time_contacted INTEGER,starred INTEGER NOT NULL DEFAULT "
               "0,has_phone_number INTEGER NOT NULL DEFAULT 0,lookup TEXT,status_update_id INTEGER REFERENCES "
               "data(_id),contact_last_updated_timestamp INTEGER);";
    case ContactsLayout::Marshmallow:
        return "CREATE TABLE contacts (_id INTEGER PRIMARY KEY AUTOINCREMENT,name_raw_contact_id INTEGER REFERENCES "
               "raw_contacts(_id),photo_id INTEGER REFERENCES data(_id),photo_file_id INTEGER REFERENCES "
               "photo_files(_id),custom_ringtone TEXT,send_to_voicemail INTEGER NOT NULL DEFAULT 0,times_contacted "
               "INTEGER NOT NULL DEFAULT 0,last_time_contacted INTEGER,starred INTEGER NOT NULL DEFAULT 0,pinned "
               "INTEGER NOT NULL DEFAULT 0,has_phone_number INTEGER NOT NULL DEFAULT 0,lookup TEXT,status_update_id "
               "INTEGER REFERENCES data(_id),contact_last_updated_timestamp INTEGER);";
    default:
        return "CREATE TABLE contacts (_id INTEGER PRIMARY KEY AUTOINCREMENT,name_raw_contact_id INTEGER REFERENCES "
               "raw_contacts(_id),photo_id INTEGER REFERENCES data(_id),photo_file_id INTEGER REFERENCES "
               "photo_files(_id),custom_ringtone TEXT,send_to_voicemail INTEGER NOT NULL DEFAULT 0,x_times_contacted "
               "INTEGER NOT NULL DEFAULT 0,x_last_time_contacted INTEGER,times_contacted INTEGER NOT NULL DEFAULT "
               "0,last_time_contacted INTEGER,starred INTEGER NOT NULL DEFAULT 0,pinned INTEGER NOT NULL DEFAULT "
               "0,has_phone_number INTEGER NOT NULL DEFAULT 0,lookup TEXT,status_update_id INTEGER REFERENCES "
               "data(_id),contact_last_updated_timestamp INTEGER);";
    }
}

// Only KitKat and Marshmallow have their own raw_contacts layout; every other value shares the
// default one, and dataLayout below makes the same three-way choice for the data table.
const androiddb::Layout& rawContactsLayout(ContactsLayout layout)
{
    switch (layout) {
    case ContactsLayout::KitKat: return androiddb::contacts::rawContacts44();
    case ContactsLayout::Marshmallow: return androiddb::contacts::rawContacts60();
    default: return androiddb::contacts::rawContacts10();
    }
}

const androiddb::Layout& dataLayout(ContactsLayout layout)
{
    switch (layout) {
    case ContactsLayout::KitKat: return androiddb::contacts::data40();
    case ContactsLayout::Marshmallow: return androiddb::contacts::data60();
    default: return androiddb::contacts::data90();
    }
}

// Builds the empty provider schema for the profile's layout, then seeds the mimetypes, one
// accounts row and two properties rows. Tables whose columns differ per layout come from the
// helpers above; the rest are fixed SQL. insertPerson depends on both the account id and the
// mimetype ids created here.
void createSchema(androiddb::Database& db, const DemoProfile& profile)
{
    const ContactsLayout layout = profile.contacts;
    db.exec("CREATE TABLE _sync_state (_id INTEGER PRIMARY KEY,account_name TEXT NOT NULL,account_type TEXT NOT "
            "NULL,data TEXT,UNIQUE(account_name, account_type));"
            "CREATE TABLE _sync_state_metadata (version INTEGER);"
            "CREATE TABLE properties (property_key TEXT PRIMARY KEY, property_value TEXT );");
    db.exec(accountsTable(layout));
    db.exec(contactsTable(layout));
    db.exec("CREATE TABLE deleted_contacts (contact_id INTEGER PRIMARY KEY,contact_deleted_timestamp INTEGER NOT "
            "NULL default 0);");
    db.create(rawContactsLayout(layout));
    db.exec("CREATE TABLE photo_files (_id INTEGER PRIMARY KEY AUTOINCREMENT, height INTEGER NOT NULL, width "
            "INTEGER NOT NULL, filesize INTEGER NOT NULL);"
            "CREATE TABLE packages (_id INTEGER PRIMARY KEY AUTOINCREMENT,package TEXT NOT NULL);");
    db.create(androiddb::contacts::mimetypes());
    // Because of this unique index, inserting the same mimetype string twice would make the
    // inserts below fail.
    db.exec("CREATE UNIQUE INDEX mime_type ON mimetypes (mimetype);");
    db.create(dataLayout(layout));
    db.exec("CREATE TABLE phone_lookup (data_id INTEGER REFERENCES data(_id) NOT NULL,raw_contact_id INTEGER "
            "REFERENCES raw_contacts(_id) NOT NULL,normalized_number TEXT NOT NULL,min_match TEXT NOT NULL);"
            "CREATE TABLE name_lookup (data_id INTEGER REFERENCES data(_id) NOT NULL,raw_contact_id INTEGER "
            "REFERENCES raw_contacts(_id) NOT NULL,normalized_name TEXT NOT NULL,name_type INTEGER NOT "
            "NULL,PRIMARY KEY (data_id, normalized_name, name_type));"
            "CREATE TABLE groups (_id INTEGER PRIMARY KEY AUTOINCREMENT,package_id INTEGER REFERENCES "
            "package(_id),account_id INTEGER REFERENCES accounts(_id),sourceid TEXT,version INTEGER NOT NULL "
            "DEFAULT 1,dirty INTEGER NOT NULL DEFAULT 0,title TEXT,title_res INTEGER,notes TEXT,system_id "
            "TEXT,deleted INTEGER NOT NULL DEFAULT 0,group_visible INTEGER NOT NULL DEFAULT 0,should_sync INTEGER "
            "NOT NULL DEFAULT 1,auto_add INTEGER NOT NULL DEFAULT 0,favorites INTEGER NOT NULL DEFAULT "
            "0,group_is_read_only INTEGER NOT NULL DEFAULT 0,sync1 TEXT, sync2 TEXT, sync3 TEXT, sync4 TEXT );"
            "CREATE TABLE agg_exceptions (_id INTEGER PRIMARY KEY AUTOINCREMENT,type INTEGER NOT NULL, "
            "raw_contact_id1 INTEGER REFERENCES raw_contacts(_id), raw_contact_id2 INTEGER REFERENCES "
            "raw_contacts(_id));"
            "CREATE TABLE visible_contacts (_id INTEGER PRIMARY KEY);"
            "CREATE TABLE default_directory (_id INTEGER PRIMARY KEY);"
            "CREATE TABLE status_updates (status_update_data_id INTEGER PRIMARY KEY REFERENCES data(_id),status "
            "TEXT,status_ts INTEGER,status_res_package TEXT, status_label INTEGER, status_icon INTEGER);"
            "CREATE INDEX data_raw_contact_id ON data (raw_contact_id);"
            "CREATE INDEX raw_contacts_contact_id_index ON raw_contacts (contact_id);"
            "CREATE INDEX phone_lookup_index ON phone_lookup (normalized_number,raw_contact_id,data_id);"
            "CREATE INDEX phone_lookup_min_match_index ON phone_lookup (min_match,raw_contact_id,data_id);");

    // Ids 1-8 are the same on every Android; 8.0+ also fixes 9-15, older
    // phones add the rest as they first meet them.
    std::vector<std::string> mimetypes = {"email_v2", "im", "nickname", "organization", "phone_v2", "sip_address",
                                          "name", "postal-address_v2"};
    // Only the first eight ids are read back by mimetypeId; the order of the rest decides the ids
    // that later types get. For example, group_membership is 9 on older layouts but 11 on Q and
    // Tiramisu.
    if (layout == ContactsLayout::Q || layout == ContactsLayout::Tiramisu) {
        for (const char* more : {"identity", "photo", "group_membership", "note", "contact_event", "website", "relation"})
            mimetypes.push_back(more);
    } else {
        for (const char* more : {"group_membership", "photo", "note"})
            mimetypes.push_back(more);
    }
    // Inserted in list order so that, in the freshly created table, the eight fixed names receive
    // the ids 1 to 8 that mimetypeId returns.
    for (const std::string& type : mimetypes)
        db.insert("mimetypes", Row{{"mimetype", std::string(kMime) + type}});
    if (layout == ContactsLayout::Tiramisu)
        db.insert("mimetypes", Row{{"mimetype", "vnd.com.google.cursor.item/contact_misc"}});
    // This is the first row of a new accounts table, so it gets id 1, which is the account_id that
    // insertPerson writes on every raw contact.
    db.insert("accounts", Row{{"account_name", nullptr}, {"account_type", nullptr}});
    // The creation time is 900 days (86400000 ms each) before profile.nowMs, earlier than the
    // 400-day start of the contact timestamps that writeContactsDb assigns.
    db.insert("properties", Row{{"property_key", "database_time_created"}, {"property_value", std::to_string(profile.nowMs - 900LL * 86400000)}});
    db.insert("properties", Row{{"property_key", "known_accounts"}, {"property_value", ""}});
}

// Returns the position in the same eight-name list that createSchema inserts first, plus one, so
// "phone_v2" gives 5. Any other name gives 0; addData only passes names from this list.
int mimetypeId(const std::string& type)
{
    static const char* fixed[] = {"email_v2", "im", "nickname", "organization", "phone_v2", "sip_address", "name",
                                  "postal-address_v2"};
    for (int i = 0; i < 8; ++i)
        if (type == fixed[i])
            return i + 1;
    return 0;
}

// Drops spaces, upper-cases ASCII lower-case letters and writes each remaining byte as two
// upper-case hex digits. For example, "Al B" becomes the bytes 0x41 0x4C 0x42 and so "414C42".
// Non-ASCII bytes are encoded as they are.
std::string hexName(const std::string& name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : name) {
        if (c == ' ')
            continue;
        unsigned char upper = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
        hex += digits[upper >> 4];
        hex += digits[upper & 15];
    }
    return hex;
}

// Reads the number from its end and keeps decimal digits only, stopping at seven, so the result is
// reversed: "+1 555-123-4567" gives "7654321". A number with fewer digits gives all of them
// reversed, and one with none gives an empty string.
std::string minMatch(const std::string& number)
{
    std::string digits;
    for (auto it = number.rbegin(); it != number.rend() && digits.size() < 7; ++it)
        if (*it >= '0' && *it <= '9')
            digits += *it;
    return digits;
}

// Ids of one person's rows, kept so that writeContactsDb can later delete exactly those rows and
// their lookup rows.
struct InsertedPerson {
    std::int64_t contactId = 0;
    std::int64_t rawId = 0;
    // Every data row that addData inserted: always name and phone, plus email or organization when
    // the person has them.
    std::vector<std::int64_t> dataIds;
};

// Writes the raw contact first with no contact, then the contact pointing at it, then the back
// link, then the data rows with their lookup rows. `when` is used only as
// contact_last_updated_timestamp.
InsertedPerson insertPerson(androiddb::Database& db, const DemoProfile& profile, const Person& person, std::int64_t when)
{
    // hash_id is written on data rows for every layout except KitKat.
    const bool hashId = profile.contacts != ContactsLayout::KitKat;
    InsertedPerson ids;
    // Phonebook buckets count the first letter from 'A' as 1, so an initial of 'C' gives 3. The
    // alt name and sort key both hold "Last, First".
    ids.rawId = db.insert("raw_contacts",
                          Row{{"account_id", 1},
                           {"contact_id", nullptr},
                           {"aggregation_needed", 0},
                           {"display_name", person.displayName()},
                           {"display_name_alt", person.last + ", " + person.first},
                           {"display_name_source", 40},
                           {"sort_key", person.displayName()},
                           {"phonebook_label", person.first.substr(0, 1)},
                           {"phonebook_bucket", person.first[0] - 'A' + 1},
                           {"sort_key_alt", person.last + ", " + person.first},
                           {"phonebook_label_alt", person.last.substr(0, 1)},
                           {"phonebook_bucket_alt", person.last[0] - 'A' + 1}});
    // The lookup key is "0r", the raw id, "-" and hexName of the last name, so raw id 5 with last
    // name "Li" gives "0r5-4C49".
    ids.contactId = db.insert("contacts", Row{{"name_raw_contact_id", ids.rawId},
                                           {"has_phone_number", 1},
                                           {"lookup", "0r" + std::to_string(ids.rawId) + "-" + hexName(person.last)},
                                           {"contact_last_updated_timestamp", when}});
    // contact_id was left null at insert because the contact row did not exist yet; this update
    // completes the two-way link.
    db.exec("UPDATE raw_contacts SET contact_id=" + std::to_string(ids.contactId) +
            " WHERE _id=" + std::to_string(ids.rawId));
    // Sets mimetype_id, raw_contact_id and, unless the layout is KitKat, hash_id first. Then it
    // copies `values` over them, records the new id in ids.dataIds and returns it.
    auto addData = [&](const std::string& type, const Row& values) {
        Row row = {{"mimetype_id", mimetypeId(type)}, {"raw_contact_id", ids.rawId}};
        // This is the first 15 hex characters of the display name plus the type, so one person
        // gets a different hash_id for each mimetype.
        if (hashId)
            row.set("hash_id", hexName(person.displayName() + type).substr(0, 15));
        for (const auto& [column, value] : values.cells())
            row.set(column, value);
        std::int64_t id = db.insert("data", row);
        ids.dataIds.push_back(id);
        return id;
    };
    std::int64_t nameId = addData("name", Row{{"data1", person.displayName()}, {"data2", person.first}, {"data3", person.last},
                                           {"data10", 1}, {"data11", 0}});
    // This name_lookup row references the name data row by data_id; the delete pass removes it by
    // that id before the data row.
    db.insert("name_lookup", Row{{"data_id", nameId}, {"raw_contact_id", ids.rawId},
                              {"normalized_name", hexName(person.displayName())}, {"name_type", 0}});
    std::int64_t phoneId = addData("phone_v2", Row{{"is_primary", 1}, {"data1", person.national}, {"data2", 2},
                                                {"data4", person.number}});
    // normalized_number is stored as given, and min_match holds its reversed last seven digits
    // from minMatch.
    db.insert("phone_lookup", Row{{"data_id", phoneId}, {"raw_contact_id", ids.rawId},
                               {"normalized_number", person.number}, {"min_match", minMatch(person.number)}});
    if (!person.email.empty())
        addData("email_v2", Row{{"data1", person.email}, {"data2", 1}});
    if (!person.company.empty())
        addData("organization", Row{{"data1", person.company}, {"data2", 1}});
    return ids;
}

}  // namespace

// Writes contacts2.db in three transactions. The first writes the schema and every person not
// marked WalOnly; the second removes the Deleted ones; the third adds the WalOnly people, which
// land in "-wal" when the profile keeps WAL. The calls table is created and filled here only when
// profile.callsInContacts is set, with its tail in the last transaction.
bool writeContactsDb(const DemoContext& context, std::string* error)
{
    const DemoProfile& profile = context.profile;
    const bool wal = profile.systemWal;
    return detail::writeDb(context, contactsDbPath(), profile.contactsUserVersion, wal, [&](androiddb::Database& db) {
        db.begin();
        createSchema(db, profile);
        if (profile.callsInContacts)
            detail::createCallsTable(db, profile);
        std::vector<InsertedPerson> deleted;
        // The clock starts 400 days before now and gains one hour per person before the WalOnly
        // check, so each timestamp follows from the person's list position: the third person gets
        // now minus 400 days plus 3 hours.
        std::int64_t when = profile.nowMs - 400LL * 86400000;
        for (const Person& person : context.records.people) {
            when += 3600000;
            if (person.fate == Fate::WalOnly)
                continue;
            // Deleted people are written exactly like live ones; only their ids are kept for the
            // second transaction.
            InsertedPerson ids = insertPerson(db, profile, person, when);
            if (person.fate == Fate::Deleted)
                deleted.push_back(ids);
        }
        if (profile.callsInContacts)
            detail::fillCalls(db, context, false);
        db.commit();

        // Later the owner deletes some contacts.
        db.begin();
        std::vector<std::int64_t> dataIds, rawIds, contactIds;
        // deleted_contacts gets one row per removed contact, stamped 30 days before now.
        for (const InsertedPerson& ids : deleted) {
            dataIds.insert(dataIds.end(), ids.dataIds.begin(), ids.dataIds.end());
            rawIds.push_back(ids.rawId);
            contactIds.push_back(ids.contactId);
            db.insert("deleted_contacts", Row{{"contact_id", ids.contactId},
                                            {"contact_deleted_timestamp", profile.nowMs - 30LL * 86400000}});
        }
        // Child rows go first, following the REFERENCES: lookup rows and data by data id, then raw
        // contacts, then contacts. With no Deleted people every list is empty and nothing is
        // removed.
        detail::deleteRows(db, "phone_lookup", "data_id", dataIds);
        detail::deleteRows(db, "name_lookup", "data_id", dataIds);
        detail::deleteRows(db, "data", "_id", dataIds);
        detail::deleteRows(db, "raw_contacts", "_id", rawIds);
        detail::deleteRows(db, "contacts", "_id", contactIds);
        db.commit();

        // The newest records: only in "-wal" on a phone in WAL mode.
        if (wal)
            db.startWalTail();
        // Without WAL, startWalTail is skipped and this transaction goes to the main file like the
        // others.
        db.begin();
        // WalOnly people are stamped ten minutes before now, later than any contact written in the
        // first transaction.
        for (const Person& person : context.records.people)
            if (person.fate == Fate::WalOnly)
                insertPerson(db, profile, person, profile.nowMs - 600000);
        if (profile.callsInContacts)
            detail::fillCalls(db, context, true);
        db.commit();
    }, error);
}

}  // namespace phonesim::demo

// Call history: the calls table (contacts2.db up to 6.x, calllog.db from 7)
// and Samsung's logs.db.
#include "DemoDatabases.h"
#include "DemoSqlite.h"

namespace phonesim::demo {

namespace {

const char* kCallsKitKat =
    "CREATE TABLE calls (_id INTEGER PRIMARY KEY AUTOINCREMENT,number TEXT,presentation INTEGER NOT NULL DEFAULT "
    "1,date INTEGER,duration INTEGER,type INTEGER,new INTEGER,name TEXT,numbertype INTEGER,numberlabel "
    "TEXT,countryiso TEXT,voicemail_uri TEXT,is_read INTEGER,geocoded_location TEXT,lookup_uri TEXT,matched_number "
    "TEXT,normalized_number TEXT,photo_id INTEGER NOT NULL DEFAULT 0,formatted_number TEXT,_data TEXT,has_content "
    "INTEGER,mime_type TEXT,source_data TEXT,source_package TEXT,state INTEGER);";

const char* kCallsMarshmallow =
    "CREATE TABLE calls (_id INTEGER PRIMARY KEY AUTOINCREMENT,number TEXT,presentation INTEGER NOT NULL DEFAULT "
    "1,date INTEGER,duration INTEGER,data_usage INTEGER,type INTEGER,features INTEGER NOT NULL DEFAULT "
    "0,subscription_component_name TEXT,subscription_id TEXT,phone_account_address TEXT,phone_account_hidden "
    "INTEGER NOT NULL DEFAULT 0,sub_id INTEGER DEFAULT -1,new INTEGER,name TEXT,numbertype INTEGER,numberlabel "
    "TEXT,countryiso TEXT,voicemail_uri TEXT,is_read INTEGER,geocoded_location TEXT,lookup_uri TEXT,matched_number "
    "TEXT,normalized_number TEXT,photo_id INTEGER NOT NULL DEFAULT 0,photo_uri TEXT,formatted_number TEXT,_data "
    "TEXT,has_content INTEGER,mime_type TEXT,source_data TEXT,source_package TEXT,transcription TEXT,state "
    "INTEGER,dirty INTEGER NOT NULL DEFAULT 0,deleted INTEGER NOT NULL DEFAULT 0);";

// calllog.db of Android 10: the 7.0 layout with 8-10's columns appended.
const char* kCallsQ =
    "CREATE TABLE calls (_id INTEGER PRIMARY KEY AUTOINCREMENT,number TEXT,presentation INTEGER NOT NULL DEFAULT "
    "1,post_dial_digits TEXT NOT NULL DEFAULT '',via_number TEXT NOT NULL DEFAULT '',date INTEGER,duration "
    "INTEGER,data_usage INTEGER,type INTEGER,features INTEGER NOT NULL DEFAULT 0,subscription_component_name "
    "TEXT,subscription_id TEXT,phone_account_address TEXT,phone_account_hidden INTEGER NOT NULL DEFAULT 0,sub_id "
    "INTEGER DEFAULT -1,new INTEGER,name TEXT,numbertype INTEGER,numberlabel TEXT,countryiso TEXT,voicemail_uri "
    "TEXT,is_read INTEGER,geocoded_location TEXT,lookup_uri TEXT,matched_number TEXT,normalized_number "
    "TEXT,photo_id INTEGER NOT NULL DEFAULT 0,photo_uri TEXT,formatted_number TEXT,add_for_all_users INTEGER NOT "
    "NULL DEFAULT 1,last_modified INTEGER DEFAULT 0,_data TEXT,has_content INTEGER,mime_type TEXT,source_data "
    "TEXT,source_package TEXT,transcription TEXT,state INTEGER,dirty INTEGER NOT NULL DEFAULT 0,deleted INTEGER NOT "
    "NULL DEFAULT 0,transcription_state INTEGER NOT NULL DEFAULT 0,backed_up INTEGER NOT NULL DEFAULT 0,restored "
    "INTEGER NOT NULL DEFAULT 0,archived INTEGER NOT NULL DEFAULT 0,is_omtp_voicemail INTEGER NOT NULL DEFAULT "
    "0,call_screening_component_name TEXT,call_screening_app_name TEXT,block_reason INTEGER NOT NULL DEFAULT 0);";

// calllog.db of Android 12-13, as a real phone's file has it.
const char* kCallsTiramisu =
    "CREATE TABLE calls (_id INTEGER PRIMARY KEY AUTOINCREMENT,number TEXT,presentation INTEGER NOT NULL DEFAULT "
    "1,post_dial_digits TEXT NOT NULL DEFAULT '',via_number TEXT NOT NULL DEFAULT '',date INTEGER,duration "
    "INTEGER,data_usage INTEGER,type INTEGER,features INTEGER NOT NULL DEFAULT 0,subscription_component_name "
    "TEXT,subscription_id TEXT,phone_account_address TEXT,phone_account_hidden INTEGER NOT NULL DEFAULT 0,sub_id "
    "INTEGER DEFAULT -1,new INTEGER,name TEXT,numbertype INTEGER,numberlabel TEXT,countryiso TEXT,voicemail_uri "
    "TEXT,is_read INTEGER,geocoded_location TEXT,lookup_uri TEXT,matched_number TEXT,normalized_number "
    "TEXT,photo_id INTEGER NOT NULL DEFAULT 0,photo_uri TEXT,formatted_number TEXT,add_for_all_users INTEGER NOT "
    "NULL DEFAULT 1,last_modified INTEGER DEFAULT 0,call_screening_component_name TEXT,call_screening_app_name "
    "TEXT,block_reason INTEGER NOT NULL DEFAULT 0,_data TEXT,has_content INTEGER,mime_type TEXT,source_data "
    "TEXT,source_package TEXT,transcription TEXT,transcription_state INTEGER NOT NULL DEFAULT 0,state INTEGER,dirty "
    "INTEGER NOT NULL DEFAULT 0,deleted INTEGER NOT NULL DEFAULT 0,backed_up INTEGER NOT NULL DEFAULT 0,restored "
    "INTEGER NOT NULL DEFAULT 0,archived INTEGER NOT NULL DEFAULT 0,is_omtp_voicemail INTEGER NOT NULL DEFAULT 0, "
    "missed_reason INTEGER NOT NULL DEFAULT 0, priority INTEGER NOT NULL DEFAULT 0, subject TEXT, location TEXT, "
    "composer_photo_uri TEXT);";

SqlRow callRow(const DemoContext& context, const Call& call)
{
    const DemoProfile& profile = context.profile;
    SqlRow row = {{"number", call.number}, {"presentation", 1}, {"date", call.dateMs}, {"duration", call.durationSec},
                  {"type", call.type}, {"new", call.type == 3 ? 1 : 0}, {"countryiso", "GB"},
                  {"is_read", 1}, {"normalized_number", call.number}};
    if (call.person >= 0) {
        const Person& person = context.records.people[static_cast<std::size_t>(call.person)];
        row.push_back({"name", person.displayName()});
        row.push_back({"numbertype", 2});
        row.push_back({"numberlabel", nullptr});
        row.push_back({"matched_number", person.national});
        row.push_back({"formatted_number", person.national});
    } else {
        row.push_back({"geocoded_location", "United Kingdom"});
        row.push_back({"formatted_number", call.number});
    }
    if (profile.contacts != ContactsLayout::KitKat) {
        row.push_back({"features", 0});
        row.push_back({"subscription_component_name",
                       "com.android.phone/com.android.services.telephony.TelephonyConnectionService"});
        row.push_back({"subscription_id", "89441000301234567890"});
        row.push_back({"phone_account_address", ""});
        row.push_back({"sub_id", 1});
    }
    if (profile.callLogDb)
        row.push_back({"last_modified", call.dateMs + 1000});
    return row;
}

}  // namespace

namespace detail {

void createCallsTable(DemoDb& db, const DemoProfile& profile)
{
    switch (profile.contacts) {
    case ContactsLayout::KitKat: db.exec(kCallsKitKat); break;
    case ContactsLayout::Marshmallow: db.exec(kCallsMarshmallow); break;
    case ContactsLayout::Q: db.exec(kCallsQ); break;
    case ContactsLayout::Tiramisu: db.exec(kCallsTiramisu); break;
    }
    db.exec("CREATE TABLE voicemail_status (_id INTEGER PRIMARY KEY AUTOINCREMENT,source_package TEXT UNIQUE NOT "
            "NULL,settings_uri TEXT,voicemail_access_uri TEXT,configuration_state INTEGER,data_channel_state "
            "INTEGER,notification_channel_state INTEGER);");
}

// Writes the calls of the main file and deletes those the owner deleted;
// with `walTail` only the newest calls, which came after the deletion.
void fillCalls(DemoDb& db, const DemoContext& context, bool walTail)
{
    std::vector<std::int64_t> deleted;
    for (const Call& call : context.records.calls) {
        bool wanted = walTail == (call.fate == Fate::WalOnly);
        if (!wanted)
            continue;
        std::int64_t id = db.insert("calls", callRow(context, call));
        if (call.fate == Fate::Deleted)
            deleted.push_back(id);
    }
    deleteRows(db, "calls", "_id", deleted);
}

}  // namespace detail

bool writeCallLogDb(const DemoContext& context, std::string* error)
{
    const DemoProfile& profile = context.profile;
    std::string path;
    if (!detail::prepareDbFolder(context, callLogDbPath(), &path, error))
        return false;
    std::unique_ptr<DemoDb> db = DemoDb::create(path, profile.callLogUserVersion, error);
    if (!db)
        return false;
    db->begin();
    db->exec("CREATE TABLE properties (property_key TEXT PRIMARY KEY, property_value TEXT );");
    detail::createCallsTable(*db, profile);
    db->commit();
    db->begin();
    detail::fillCalls(*db, context, false);
    db->commit();
    if (profile.systemWal)
        db->startWalTail();
    db->begin();
    detail::fillCalls(*db, context, true);
    db->commit();
    return db->finish(profile.systemWal, detail::kDbFileMode, error);
}

bool writeSamsungLogsDb(const DemoContext& context, std::string* error)
{
    std::string path;
    if (!detail::prepareDbFolder(context, samsungLogsDbPath(), &path, error))
        return false;
    std::unique_ptr<DemoDb> db = DemoDb::create(path, 40, error);
    if (!db)
        return false;
    db->begin();
    db->exec("CREATE TABLE logs (_id INTEGER PRIMARY KEY AUTOINCREMENT,number TEXT,address TEXT,date INTEGER,duration "
             "INTEGER,type INTEGER,new INTEGER,name TEXT,name_reversed TEXT,numbertype INTEGER,numberlabel "
             "TEXT,messageid INTEGER,logtype INTEGER NOT NULL,frequent INTEGER,contactid INTEGER NOT "
             "NULL,raw_contact_id INTEGER,m_subject TEXT,m_content TEXT,sns_tid TEXT,sns_pkey TEXT,account_name "
             "TEXT,sns_receiver_count INTEGER,sp_type TEXT);");
    std::vector<std::int64_t> deleted;
    // Voice calls (logtype 100) and the SMS snippets Samsung logs beside
    // them (300), in time order.
    std::size_t smsIndex = 0;
    const auto& allSms = context.records.sms;
    for (const Call& call : context.records.calls) {
        while (smsIndex < allSms.size() && allSms[smsIndex].dateMs < call.dateMs) {
            const Sms& sms = allSms[smsIndex++];
            if (sms.person < 0 || sms.fate == Fate::Deleted)
                continue;
            const Person& person = context.records.people[static_cast<std::size_t>(sms.person)];
            db->insert("logs", {{"number", person.number}, {"date", sms.dateMs}, {"duration", 0},
                                {"type", sms.type}, {"new", 0}, {"name", person.displayName()},
                                {"messageid", static_cast<long long>(smsIndex)}, {"logtype", 300}, {"frequent", 0},
                                {"contactid", sms.person + 1}, {"m_content", sms.body}});
        }
        SqlRow row = {{"number", call.number}, {"date", call.dateMs}, {"duration", call.durationSec},
                      {"type", call.type}, {"new", call.type == 3 ? 1 : 0}, {"logtype", 100}, {"frequent", 0}};
        if (call.person >= 0) {
            const Person& person = context.records.people[static_cast<std::size_t>(call.person)];
            row.push_back({"name", person.displayName()});
            row.push_back({"name_reversed", person.last + ", " + person.first});
            row.push_back({"numbertype", 2});
            row.push_back({"contactid", call.person + 1});
            row.push_back({"raw_contact_id", call.person + 1});
        } else {
            row.push_back({"contactid", 0});
        }
        std::int64_t id = db->insert("logs", row);
        if (call.fate == Fate::Deleted)
            deleted.push_back(id);
    }
    db->commit();
    db->begin();
    detail::deleteRows(*db, "logs", "_id", deleted);
    db->commit();
    return db->finish(false, detail::kDbFileMode, error);
}

}  // namespace phonesim::demo

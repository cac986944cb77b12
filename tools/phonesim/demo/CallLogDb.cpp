// Call history: the calls table (contacts2.db up to 6.x, calllog.db from 7)
// and Samsung's logs.db.
#include "DemoDatabases.h"

#include "androiddb/Layouts.h"

namespace phonesim::demo {

namespace {

using androiddb::Row;
using androiddb::Value;

// Builds one calls row from a Call: first the columns every layout has, then the columns that
// depend on whether a contact is known and on the profile.
Row callRow(const DemoContext& context, const Call& call)
{
    const DemoProfile& profile = context.profile;
    // "new" is 1 only for type 3 calls, and the raw number is also stored as normalized_number.
    Row row = {{"number", call.number}, {"presentation", 1}, {"date", call.dateMs}, {"duration", call.durationSec},
                  {"type", call.type}, {"new", call.type == 3 ? 1 : 0}, {"countryiso", "GB"},
                  {"is_read", 1}, {"normalized_number", call.number}};
    // A non-negative person indexes context.records.people. Without a contact, the row instead
    // gets a geocoded location and the raw number as its formatted number.
    if (call.person >= 0) {
        const Person& person = context.records.people[static_cast<std::size_t>(call.person)];
        row.set("name", person.displayName());
        row.set("numbertype", 2);
        row.set("numberlabel", nullptr);
        row.set("matched_number", person.national);
        row.set("formatted_number", person.national);
    } else {
        row.set("geocoded_location", "United Kingdom");
        row.set("formatted_number", call.number);
    }
    // createCallsTable uses calls44 for KitKat and newer layouts otherwise; these columns are set
    // only for the newer ones.
    if (profile.contacts != ContactsLayout::KitKat) {
        row.set("features", 0);
        row.set("subscription_component_name", "com.android.phone/com.android.services.telephony.TelephonyConnectionService");
        row.set("subscription_id", "89441000301234567890");
        row.set("phone_account_address", "");
        row.set("sub_id", 1);
    }
    // last_modified is set one second after the call's date, and only for profiles with callLogDb.
    if (profile.callLogDb)
        row.set("last_modified", call.dateMs + 1000);
    return row;
}

}  // namespace

namespace detail {

void createCallsTable(androiddb::Database& db, const DemoProfile& profile)
{
    // Each of the four ContactsLayout values picks its own calls layout, and voicemail_status is
    // created beside it in every case.
    switch (profile.contacts) {
    case ContactsLayout::KitKat: db.create(androiddb::calls::calls44()); break;
    case ContactsLayout::Marshmallow: db.create(androiddb::calls::calls60()); break;
    case ContactsLayout::Q: db.create(androiddb::calls::calllog10()); break;
    case ContactsLayout::Tiramisu: db.create(androiddb::calls::calllog12()); break;
    }
    db.exec("CREATE TABLE voicemail_status (_id INTEGER PRIMARY KEY AUTOINCREMENT,source_package TEXT UNIQUE NOT "
            "NULL,settings_uri TEXT,voicemail_access_uri TEXT,configuration_state INTEGER,data_channel_state "
            "INTEGER,notification_channel_state INTEGER);");
}

// Writes the calls of the main file and deletes those the owner deleted;
// with `walTail` only the newest calls, which came after the deletion.
void fillCalls(androiddb::Database& db, const DemoContext& context, bool walTail)
{
    // Rowids to delete are gathered while inserting, so a deleted call is first written and then
    // removed after the whole pass.
    std::vector<std::int64_t> deleted;
    for (const Call& call : context.records.calls) {
        // The main pass (walTail false) writes every call but the WalOnly ones, and the tail pass
        // writes only the WalOnly ones. A Deleted call is therefore written and removed in the
        // main pass.
        bool wanted = walTail == (call.fate == Fate::WalOnly);
        if (!wanted)
            continue;
        std::int64_t id = db.insert("calls", callRow(context, call));
        if (call.fate == Fate::Deleted)
            deleted.push_back(id);
    }
    // The deletion runs only after every insert of this pass.
    deleteRows(db, "calls", "_id", deleted);
}

}  // namespace detail

bool writeCallLogDb(const DemoContext& context, std::string* error)
{
    const DemoProfile& profile = context.profile;
    // writeDb gets the path, the user version, the systemWal flag and a callback that fills the
    // database; failures are reported through error.
    return detail::writeDb(context, callLogDbPath(), profile.callLogUserVersion, profile.systemWal,
                           [&](androiddb::Database& db) {
                               // The schema, the main calls and the WalOnly calls each go in their
                               // own transaction, in that order.
                               db.begin();
                               db.exec("CREATE TABLE properties (property_key TEXT PRIMARY KEY, property_value TEXT );");
                               detail::createCallsTable(db, profile);
                               db.commit();
                               db.begin();
                               detail::fillCalls(db, context, false);
                               db.commit();
                               // With systemWal, startWalTail comes before the last transaction,
                               // so the WalOnly calls are written after the deletions; the
                               // Database tests expect such rows to stay in the "-wal".
                               if (profile.systemWal)
                                   db.startWalTail();
                               db.begin();
                               detail::fillCalls(db, context, true);
                               db.commit();
                           },
                           error);
}

bool writeSamsungLogsDb(const DemoContext& context, std::string* error)
{
    // The Samsung file uses user version 40 and no WAL tail.
    return detail::writeDb(context, samsungLogsDbPath(), 40, false, [&](androiddb::Database& db) {
        db.begin();
        db.create(androiddb::calls::samsungLogs40());
        std::vector<std::int64_t> deleted;
        // Voice calls (logtype 100) and the SMS snippets Samsung logs beside
        // them (300), in time order.
        std::size_t smsIndex = 0;
        const auto& allSms = context.records.sms;
        for (const Call& call : context.records.calls) {
            // SMS dated before each call are inserted just ahead of it. An SMS dated at or after
            // the last call is never reached, so it is not written.
            while (smsIndex < allSms.size() && allSms[smsIndex].dateMs < call.dateMs) {
                const Sms& sms = allSms[smsIndex++];
                // SMS without a contact, and deleted SMS, are skipped, but smsIndex still advances
                // past them.
                if (sms.person < 0 || sms.fate == Fate::Deleted)
                    continue;
                const Person& person = context.records.people[static_cast<std::size_t>(sms.person)];
                // smsIndex has already been incremented, so messageid is the message's position
                // counted from 1.
                db.insert("logs", Row{{"number", person.number}, {"date", sms.dateMs}, {"duration", 0},
                                      {"type", sms.type}, {"new", 0}, {"name", person.displayName()},
                                      {"messageid", static_cast<long long>(smsIndex)}, {"logtype", 300},
                                      {"frequent", 0}, {"contactid", sms.person + 1}, {"m_content", sms.body}});
            }
            Row row = {{"number", call.number}, {"date", call.dateMs}, {"duration", call.durationSec},
                       {"type", call.type}, {"new", call.type == 3 ? 1 : 0}, {"logtype", 100}, {"frequent", 0}};
            if (call.person >= 0) {
                const Person& person = context.records.people[static_cast<std::size_t>(call.person)];
                row.set("name", person.displayName());
                row.set("name_reversed", person.last + ", " + person.first);
                row.set("numbertype", 2);
                // Contact ids are the person index plus 1; calls from unknown numbers get
                // contactid 0.
                row.set("contactid", call.person + 1);
                row.set("raw_contact_id", call.person + 1);
            } else {
                row.set("contactid", 0);
            }
            std::int64_t id = db.insert("logs", row);
            if (call.fate == Fate::Deleted)
                deleted.push_back(id);
        }
        db.commit();
        db.begin();
        // The deletion runs in its own transaction after the inserts have committed.
        detail::deleteRows(db, "logs", "_id", deleted);
        db.commit();
    }, error);
}

}  // namespace phonesim::demo

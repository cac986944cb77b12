// mmssms.db of com.android.providers.telephony: sms, threads,
// canonical_addresses (and the empty MMS tables a real file has).
#include "DemoDatabases.h"

#include "androiddb/Layouts.h"

#include <map>

namespace phonesim::demo {

namespace {

using androiddb::Row;
using androiddb::Value;

// Samsung's firmware of 4.4 stops after favorite.
constexpr std::size_t kSamsungKitKatColumns = 35;

// The MMS tables a real file has beside sms and threads, empty here.
const char* kMmsTables =
    "CREATE TABLE pdu (_id INTEGER PRIMARY KEY AUTOINCREMENT,thread_id INTEGER,date INTEGER,date_sent INTEGER "
    "DEFAULT 0,msg_box INTEGER,read INTEGER DEFAULT 0,m_id TEXT,sub TEXT,sub_cs INTEGER,ct_t TEXT,ct_l TEXT,exp "
    "INTEGER,m_cls TEXT,m_type INTEGER,v INTEGER,m_size INTEGER,pri INTEGER,rr INTEGER,rpt_a INTEGER,resp_st "
    "INTEGER,st INTEGER,tr_id TEXT,retr_st INTEGER,retr_txt TEXT,retr_txt_cs INTEGER,read_status INTEGER,ct_cls "
    "INTEGER,resp_txt TEXT,d_tm INTEGER,d_rpt INTEGER,locked INTEGER DEFAULT 0,seen INTEGER DEFAULT 0);"
    "CREATE TABLE addr (_id INTEGER PRIMARY KEY,msg_id INTEGER,contact_id INTEGER,address TEXT,type "
    "INTEGER,charset INTEGER);"
    "CREATE TABLE part (_id INTEGER PRIMARY KEY AUTOINCREMENT,mid INTEGER,seq INTEGER DEFAULT 0,ct TEXT,name "
    "TEXT,chset INTEGER,cd TEXT,fn TEXT,cid TEXT,cl TEXT,ctt_s INTEGER,ctt_t TEXT,_data TEXT,text TEXT);"
    "CREATE TABLE pending_msgs (_id INTEGER PRIMARY KEY,proto_type INTEGER,msg_id INTEGER,msg_type INTEGER,err_type "
    "INTEGER,err_code INTEGER,retry_index INTEGER NOT NULL DEFAULT 0,due_time INTEGER,last_try INTEGER);"
    "CREATE TABLE raw (_id INTEGER PRIMARY KEY,date INTEGER,reference_number INTEGER,count INTEGER,sequence "
    "INTEGER,destination_port INTEGER,address TEXT,pdu TEXT);"
    "CREATE TABLE sr_pending (reference_number INTEGER,action TEXT,data TEXT);"
    "CREATE INDEX typeThreadIdIndex ON sms (type, thread_id);";

// Fills mmssms.db in the passes writeMessagesDb drives: schema, live and deleted messages, their
// deletion, then the WAL-only messages. threads_ persists across all passes of one writer.
class MessagesWriter {
public:
    MessagesWriter(const DemoContext& context, androiddb::Database& db) : context_(context), db_(db) {}

    void createSchema()
    {
        // KitKatSamsung gets the samsungSms table cut to its first 35 columns plus threads40;
        // every other layout gets sms50 and threads50.
        const bool samsung = context_.profile.sms == SmsLayout::KitKatSamsung;
        db_.create(samsung ? androiddb::sms::samsungSms().firstColumns(kSamsungKitKatColumns) : androiddb::sms::sms50());
        db_.create(samsung ? androiddb::sms::threads40() : androiddb::sms::threads50());
        db_.create(androiddb::sms::canonicalAddresses());
        // kMmsTables ends with an index on sms, so it must run after the sms table exists.
        db_.exec(kMmsTables);
    }

    // Writes the messages whose fate matches; returns the ids of those that
    // the owner deleted.
    std::vector<std::int64_t> write(bool walTail)
    {
        std::vector<std::int64_t> deleted;
        for (const Sms& sms : context_.records.sms) {
            // A pass with walTail false writes Live and Deleted messages; a pass with true writes
            // only WalOnly ones. For example, a Deleted message gives false == false and is
            // written in the first pass.
            bool wanted = walTail == (sms.fate == Fate::WalOnly);
            if (!wanted)
                continue;
            std::int64_t id = db_.insert("sms", row(sms));
            // Deleted messages are inserted like live ones, so their bytes reach file pages before
            // the delete frees them.
            if (sms.fate == Fate::Deleted)
                deleted.push_back(id);
        }
        return deleted;
    }

    // Threads whose every message was deleted go too, with their addresses.
    void deleteMessages(const std::vector<std::int64_t>& ids)
    {
        detail::deleteRows(db_, "sms", "_id", ids);
        // recipient_ids holds a single address id as text (see threadFor), so CAST matches it
        // against canonical_addresses._id.
        db_.exec("DELETE FROM threads WHERE _id NOT IN (SELECT DISTINCT thread_id FROM sms);"
                 "DELETE FROM canonical_addresses WHERE _id NOT IN (SELECT CAST(recipient_ids AS INTEGER) FROM "
                 "threads);");
    }

    void updateThreads()
    {
        // Inserts do not maintain these columns, so they are recomputed after every pass from the
        // rows that remain.
        db_.exec("UPDATE threads SET message_count=(SELECT COUNT(*) FROM sms WHERE sms.thread_id=threads._id),"
                 "date=(SELECT MAX(date) FROM sms WHERE sms.thread_id=threads._id),"
                 "snippet=(SELECT body FROM sms WHERE sms.thread_id=threads._id ORDER BY date DESC LIMIT 1);");
    }

private:
    std::int64_t threadFor(const std::string& address)
    {
        auto found = threads_.find(address);
        if (found != threads_.end())
            return found->second;
        // The first message for an address creates its canonical address and a thread whose
        // recipient_ids is that row's id as text, e.g. id 3 gives "3".
        std::int64_t addressId = db_.insert("canonical_addresses", Row{{"address", address}});
        std::int64_t threadId = db_.insert("threads", Row{{"recipient_ids", std::to_string(addressId)}});
        threads_.emplace(address, threadId);
        return threadId;
    }

    Row row(const Sms& sms)
    {
        std::string address = sms.address;
        // A message from a contact uses the contact's number; person -1 keeps the message's own
        // address.
        if (sms.person >= 0) {
            const Person& person = context_.records.people[static_cast<std::size_t>(sms.person)];
            address = person.number;
        }
        const bool inbox = sms.type == 1;
        // Inbox rows (type 1) get a date_sent 4000 ms before date, plus protocol,
        // reply_path_present and a service centre; for example, date 1000000 gives date_sent
        // 996000. Sent rows get 0 and nulls.
        Row values = {{"thread_id", threadFor(address)},
                         {"address", address},
                         {"person", nullptr},
                         {"date", sms.dateMs},
                         {"date_sent", inbox ? sms.dateMs - 4000 : 0},
                         {"protocol", inbox ? Value(0) : Value()},
                         {"read", 1},
                         {"status", -1},
                         {"type", sms.type},
                         {"reply_path_present", inbox ? Value(0) : Value()},
                         {"subject", nullptr},
                         {"body", sms.body},
                         {"service_center", inbox ? Value("+447785016005") : Value()},
                         {"locked", 0},
                         {"error_code", 0},
                         {"seen", 1}};
        // Lollipop rows add a subscription and creator package; any other layout sets its flag
        // columns to 0.
        if (context_.profile.sms == SmsLayout::Lollipop) {
            values.set("sub_id", 1);
            values.set("creator", inbox ? "com.android.phone" : "com.google.android.apps.messaging");
        } else {
            // Samsung's own flags, all clear.
            for (const char* flag : {"deletable", "hidden", "app_id", "msg_id", "reserved", "pri", "teleservice_id", "svc_cmd", "roam_pending", "spam_report", "secret_mode", "safe_message", "favorite"})
                values.set(flag, 0);
        }
        return values;
    }

    const DemoContext& context_;
    androiddb::Database& db_;
    std::map<std::string, std::int64_t> threads_;
};

}  // namespace

bool writeMessagesDb(const DemoContext& context, std::string* error)
{
    const DemoProfile& profile = context.profile;
    // writeDb is given the profile's database path, user version and systemWal flag; the lambda
    // below does all writing.
    return detail::writeDb(context, messagesDbPath(profile), profile.smsUserVersion, profile.systemWal,
                           [&](androiddb::Database& db) {
                               MessagesWriter writer(context, db);
                               // The first transaction commits the schema with the live and
                               // deleted rows, so all of them reach the file.
                               db.begin();
                               writer.createSchema();
                               std::vector<std::int64_t> deleted = writer.write(false);
                               writer.updateThreads();
                               db.commit();

                               // Deleting in a later transaction frees pages that already hold the
                               // messages' bytes.
                               db.begin();
                               writer.deleteMessages(deleted);
                               writer.updateThreads();
                               db.commit();

                               // The newest messages came after the deletion: only in "-wal" on a
                               // phone in WAL mode.
                               if (profile.systemWal)
                                   db.startWalTail();
                               // This pass always runs; without systemWal the WalOnly messages
                               // land in the main file as live rows.
                               db.begin();
                               writer.write(true);
                               writer.updateThreads();
                               db.commit();
                           },
                           error);
}

}  // namespace phonesim::demo

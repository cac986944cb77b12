// mmssms.db of com.android.providers.telephony: sms, threads,
// canonical_addresses (and the empty MMS tables a real file has).
#include "DemoDatabases.h"
#include "DemoSqlite.h"

#include <map>

namespace phonesim::demo {

namespace {

const char* kSmsKitKatSamsung =
    "CREATE TABLE sms (_id INTEGER PRIMARY KEY AUTOINCREMENT,thread_id INTEGER,address TEXT,person INTEGER,date "
    "INTEGER,date_sent INTEGER DEFAULT 0,protocol INTEGER,read INTEGER DEFAULT 0,status INTEGER DEFAULT -1,type "
    "INTEGER,reply_path_present INTEGER,subject TEXT,body TEXT,service_center TEXT,locked INTEGER DEFAULT "
    "0,error_code INTEGER DEFAULT 0,seen INTEGER DEFAULT 0,deletable INTEGER DEFAULT 0,hidden INTEGER DEFAULT "
    "0,group_id INTEGER,group_type INTEGER,delivery_date INTEGER,app_id INTEGER DEFAULT 0,msg_id INTEGER DEFAULT "
    "0,callback_number TEXT,reserved INTEGER DEFAULT 0,pri INTEGER DEFAULT 0,teleservice_id INTEGER DEFAULT "
    "0,link_url TEXT,svc_cmd INTEGER DEFAULT 0,svc_cmd_content TEXT,roam_pending INTEGER DEFAULT 0,spam_report "
    "INTEGER DEFAULT 0,secret_mode INTEGER DEFAULT 0,safe_message INTEGER DEFAULT 0,favorite INTEGER DEFAULT 0);";

const char* kSmsLollipop =
    "CREATE TABLE sms (_id INTEGER PRIMARY KEY,thread_id INTEGER,address TEXT,person INTEGER,date INTEGER,date_sent "
    "INTEGER DEFAULT 0,protocol INTEGER,read INTEGER DEFAULT 0,status INTEGER DEFAULT -1,type "
    "INTEGER,reply_path_present INTEGER,subject TEXT,body TEXT,service_center TEXT,locked INTEGER DEFAULT "
    "0,sub_id INTEGER DEFAULT -1, error_code INTEGER DEFAULT 0,creator TEXT,seen INTEGER DEFAULT 0);";

const char* kThreadsKitKat =
    "CREATE TABLE threads (_id INTEGER PRIMARY KEY AUTOINCREMENT,date INTEGER DEFAULT 0,message_count INTEGER "
    "DEFAULT 0,recipient_ids TEXT,snippet TEXT,snippet_cs INTEGER DEFAULT 0,read INTEGER DEFAULT 1,type INTEGER "
    "DEFAULT 0,error INTEGER DEFAULT 0,has_attachment INTEGER DEFAULT 0);";

const char* kThreadsLollipop =
    "CREATE TABLE threads (_id INTEGER PRIMARY KEY AUTOINCREMENT,date INTEGER DEFAULT 0,message_count INTEGER "
    "DEFAULT 0,recipient_ids TEXT,snippet TEXT,snippet_cs INTEGER DEFAULT 0,read INTEGER DEFAULT 1,archived "
    "INTEGER DEFAULT 0,type INTEGER DEFAULT 0,error INTEGER DEFAULT 0,has_attachment INTEGER DEFAULT 0);";

const char* kCommonTables =
    "CREATE TABLE canonical_addresses (_id INTEGER PRIMARY KEY AUTOINCREMENT,address TEXT);"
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

class MessagesWriter {
public:
    MessagesWriter(const DemoContext& context, DemoDb& db) : context_(context), db_(db) {}

    void createSchema()
    {
        const bool samsung = context_.profile.sms == SmsLayout::KitKatSamsung;
        db_.exec(samsung ? kSmsKitKatSamsung : kSmsLollipop);
        db_.exec(samsung ? kThreadsKitKat : kThreadsLollipop);
        db_.exec(kCommonTables);
    }

    // Writes the messages whose fate matches; returns the ids of those that
    // the owner deleted.
    std::vector<std::int64_t> write(bool walTail)
    {
        std::vector<std::int64_t> deleted;
        for (const Sms& sms : context_.records.sms) {
            bool wanted = walTail == (sms.fate == Fate::WalOnly);
            if (!wanted)
                continue;
            std::int64_t id = db_.insert("sms", row(sms));
            if (sms.fate == Fate::Deleted)
                deleted.push_back(id);
        }
        return deleted;
    }

    // Threads whose every message was deleted go too, with their addresses.
    void deleteMessages(const std::vector<std::int64_t>& ids)
    {
        detail::deleteRows(db_, "sms", "_id", ids);
        db_.exec("DELETE FROM threads WHERE _id NOT IN (SELECT DISTINCT thread_id FROM sms);"
                 "DELETE FROM canonical_addresses WHERE _id NOT IN (SELECT CAST(recipient_ids AS INTEGER) FROM "
                 "threads);");
    }

    void updateThreads()
    {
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
        std::int64_t addressId = db_.insert("canonical_addresses", {{"address", address}});
        std::int64_t threadId = db_.insert("threads", {{"recipient_ids", std::to_string(addressId)}});
        threads_.emplace(address, threadId);
        return threadId;
    }

    SqlRow row(const Sms& sms)
    {
        std::string address = sms.address;
        if (sms.person >= 0) {
            const Person& person = context_.records.people[static_cast<std::size_t>(sms.person)];
            address = person.number;
        }
        const bool inbox = sms.type == 1;
        SqlRow values = {{"thread_id", threadFor(address)},
                         {"address", address},
                         {"person", nullptr},
                         {"date", sms.dateMs},
                         {"date_sent", inbox ? sms.dateMs - 4000 : 0},
                         {"protocol", inbox ? SqlValue(0) : SqlValue()},
                         {"read", 1},
                         {"status", -1},
                         {"type", sms.type},
                         {"reply_path_present", inbox ? SqlValue(0) : SqlValue()},
                         {"subject", nullptr},
                         {"body", sms.body},
                         {"service_center", inbox ? SqlValue("+447785016005") : SqlValue()},
                         {"locked", 0},
                         {"error_code", 0},
                         {"seen", 1}};
        if (context_.profile.sms == SmsLayout::Lollipop) {
            values.push_back({"sub_id", 1});
            values.push_back({"creator", inbox ? "com.android.phone" : "com.google.android.apps.messaging"});
        } else {
            values.push_back({"deletable", 0});
            values.push_back({"hidden", 0});
            values.push_back({"app_id", 0});
            values.push_back({"msg_id", 0});
            values.push_back({"reserved", 0});
            values.push_back({"pri", 0});
            values.push_back({"teleservice_id", 0});
            values.push_back({"svc_cmd", 0});
            values.push_back({"roam_pending", 0});
            values.push_back({"spam_report", 0});
            values.push_back({"secret_mode", 0});
            values.push_back({"safe_message", 0});
            values.push_back({"favorite", 0});
        }
        return values;
    }

    const DemoContext& context_;
    DemoDb& db_;
    std::map<std::string, std::int64_t> threads_;
};

}  // namespace

bool writeMessagesDb(const DemoContext& context, std::string* error)
{
    const DemoProfile& profile = context.profile;
    std::string path;
    if (!detail::prepareDbFolder(context, messagesDbPath(profile), &path, error))
        return false;
    std::unique_ptr<DemoDb> db = DemoDb::create(path, profile.smsUserVersion, error);
    if (!db)
        return false;
    MessagesWriter writer(context, *db);
    db->begin();
    writer.createSchema();
    std::vector<std::int64_t> deleted = writer.write(false);
    writer.updateThreads();
    db->commit();

    db->begin();
    writer.deleteMessages(deleted);
    writer.updateThreads();
    db->commit();

    // The newest messages came after the deletion: only in "-wal" on a
    // phone in WAL mode.
    if (profile.systemWal)
        db->startWalTail();
    db->begin();
    writer.write(true);
    writer.updateThreads();
    db->commit();
    return db->finish(profile.systemWal, detail::kDbFileMode, error);
}

}  // namespace phonesim::demo

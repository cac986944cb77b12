// The analysis classes: AnalysisBridge (threading, datas, callback)
// <- sqliteAnalysis (SQL driver) <- the four analyses.
#ifndef DBSIFT_ANALYSISBRIDGE_H
#define DBSIFT_ANALYSISBRIDGE_H

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <set>
#include <functional>
#include <optional>
#include <vector>

#include <sqlite3.h>
#include <rowcarve/rowcarve.h>

#include "dbsift/analysis.h"
#include "dbsift/carvedRows.h"
#include "dbsift/handlekeeper.h"

namespace dbsift {

class WorkingCopy;

class DBSIFT_API AnalysisBridge : public AnalysisBase, public std::enable_shared_from_this<AnalysisBridge> {
public:
    AnalysisBridge();
    ~AnalysisBridge() override;

    int type() const override { return type_; }
    void parse(const PathList &files, CallbackPtr callback, const PathList &additional) override;
    void reset() override;
    bool isParsed() const override { return isParsed_; }
    void setAndroidRomType(int rom) override { androidRomType_ = rom; }
    int androidRomType() const override { return androidRomType_; }
    void setAndroidVersion(double version) override { androidVersion_ = version; }
    double androidVersion() const override { return androidVersion_; }
    size_t getItemCount() const override;
    ChunkPtr getItem(size_t index) const override;
    bool isAnalysing() const override { return running_; }
    void cancelAnalysis() override { cancelled_ = true; }

    // Waits up to timeout for the worker to finish; true when it has.
    bool waitUntilFinished(std::chrono::milliseconds timeout);
    // The ROM as the carver gets it: values outside 0..16 become 17.
    static AndroidROM converterEnumRom(int rom);
    bool isCancelled() const { return cancelled_; }
    // Set once, before parse (the factory does).
    void setOptions(AnalysisOptions options) { options_ = std::move(options); }
    const AnalysisOptions &options() const { return options_; }
    const ChunkList &datas() const { return datas_; }
    const PathList &files() const { return files_; }
    const PathList &extfiles() const { return extfiles_; }

protected:
    // Runs on the worker thread between onBegin and onEnd.
    virtual void onExecute() = 0;
    // Worker-thread helpers for the subclasses.
    void addData(const ChunkPtr &chunk);
    void clearData();
    // Asks the callback's filter about a deleted chunk (true without one).
    bool acceptDeleted(const ChunkPtr &chunk);
    // Sends onReceive with the count of datas and the total.
    void receiveData(const ChunkPtr &chunk);
    virtual uint64_t progressTotal() const { return 0; }
    // The carver entry points the deleted-data passes call.
    const CarverFunctions &carver() const;

    int type_ = -1;
    CallbackPtr callback_;

private:
    void threadFun();
    // Queues task on the main thread (see AnalysisOptions::mainThread).
    void dispatchToMain(MainThreadTask task) const;

    bool isParsed_ = false;
    PathList files_;
    PathList extfiles_;
    ChunkList datas_;
    mutable std::mutex datasLock_;  // getItem may be called from other threads
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancelled_{false};
    std::mutex stateLock_;
    std::condition_variable stateChanged_;
    bool started_ = false;
    bool finished_ = false;
    int androidRomType_ = ROM_OTHER;
    double androidVersion_ = 0;
    AnalysisOptions options_;
};

// Runs the SQL of the analysis over each file, then its deleted-data pass.
class DBSIFT_API sqliteAnalysis : public AnalysisBridge {
public:
    using RowCallback = int (*)(void *context, int count, char **values, char **columns);

    sqliteAnalysis();
    ~sqliteAnalysis() override;

    // Count query: the first column of the first row read with "%u"; 0 when
    // the query fails or gives no value.
    static uint32_t sqliteCalcCount(sqlite3 *db, const std::string &sql);
    // Opens the database at path read-write without creating it, so that
    // SQLite applies a "-wal" or rolls back a hot "-journal" beside it;
    // nullptr when it cannot be opened. The analyses open working copies
    // only, never the pulled files, whose bytes the carver reads.
    static sqlite3 *openDatabase(const std::string &path);

    uint32_t total() const { return total_; }
    const std::vector<std::string> &dbAnalyse() const { return dbAnalyse_; }
    const std::vector<std::string> &calcCount() const { return calcCount_; }
    // For tests and tools: replaces the query lists.
    void setQueries(std::vector<std::string> calc, std::vector<std::string> analysis);

protected:
    void onExecute() override;
    virtual void AnalysisPrepare() {}
    virtual void AnalysisDBData();
    virtual void AnalysisDeletedData() {}
    uint64_t progressTotal() const override { return total_; }
    // Sets total to the chunks so far plus the found records.
    void raiseTotalForCarved(int found);
    // A deleted message and the party of its conversation (nullopt: a
    // conversation of its own without parties).
    struct DeletedMessage {
        std::optional<std::string> party;
        std::optional<std::string> name;
        MessageContext message;
    };
    using ConversationMaker = std::function<MessageChunkPtr(const std::string &party)>;
    // Gathers deleted messages per party into conversations (made by
    // makeConversation, marked deleted) and delivers each message the
    // filter keeps, judged alone under its conversation's parties.
    void deliverDeletedMessages(std::vector<DeletedMessage> &deleted, const ConversationMaker &makeConversation);
    // SQL's handle on a working copy of the pulled file, made on first use
    // and kept until the SQL steps of the run are done; nullptr when it
    // cannot be made.
    sqlite3 *database(const std::string &pulled);

    std::vector<std::string> dbAnalyse_;
    std::vector<std::string> calcCount_;
    uint32_t total_ = 0;
    RowCallback sqlCallback_ = nullptr;

private:
    std::unordered_map<std::string, std::unique_ptr<WorkingCopy>> workingCopies_;
};

class DBSIFT_API ContactAnalysis : public sqliteAnalysis {
public:
    ContactAnalysis();
    void reset() override;
    // Names of the contacts with an address equal to number (whole text,
    // case ignored), in delivery order, once per contact.
    std::vector<std::string> pairContactNames(const std::string &number);
    static int rowCallback(void *context, int count, char **values, char **columns);
    const std::unordered_map<std::string, ContactChunkPtr> &link() const { return link_; }

protected:
    void onExecute() override;
    void AnalysisDBData() override;
    void AnalysisDeletedData() override;

private:
    // Raw contacts Android only marks deleted (kept until the account's
    // next sync), read with SQL and delivered as deleted contacts.
    void AnalysisMarkedDeleted(sqlite3 *db);
    // What the deleted pass needs from a file's live tables, read while
    // SQL runs.
    struct LiveFacts {
        ContactMimetypes mimetypes;  // empty: the table could not be read
        // Raw contacts not deleted, with their display names.
        std::unordered_map<int64_t, std::optional<std::string>> rawContacts;
        bool rawContactsRead = false;
    };
    void readLiveFacts(const std::string &path, sqlite3 *db);
    // The deleted data rows of one file gathered into contacts; returns
    // the contacts made.
    // carvedNames: display names of deleted raw contacts, for those whose
    // name row is gone.
    std::vector<ContactChunkPtr> contactsOfDeletedData(const std::vector<CarvedContactDataRow> &rows,
                                                       const LiveFacts &live,
                                                       const std::map<int64_t, std::string> &carvedNames = {}) const;
    // The fixed-column carver's contacts of path (files whose schema cannot
    // be read).
    void addFixedColumnContacts(const std::string &path);
    void buildNameIndex();

    std::vector<std::string> markedDeleted_;
    std::vector<std::string> mimetypesSql_;
    std::vector<std::string> liveRawContactsSql_;
    std::unordered_map<std::string, LiveFacts> liveFacts_;

    std::unordered_map<std::string, ContactChunkPtr> link_;
    std::unordered_map<std::string, std::vector<ContactChunk *>> nameIndex_;
    bool nameIndexBuilt_ = false;
};

class DBSIFT_API CallAnalysis : public sqliteAnalysis {
public:
    CallAnalysis();
    static int ExplainGenre(const char *text);
    static int rowCallback(void *context, int count, char **values, char **columns);

protected:
    void AnalysisDeletedData() override;
};

class DBSIFT_API MessageAnalysis : public sqliteAnalysis {
public:
    MessageAnalysis();
    void reset() override;
    void setAndroidRomType(int rom) override;
    void setAndroidVersion(double version) override;
    static int ExplainGenre(int64_t type);
    static int rowCallback(void *context, int count, char **values, char **columns);
    const std::shared_ptr<ContactAnalysis> &contactAnalysis() const { return contactAnalysis_; }
    const std::unordered_map<std::string, MessageChunkPtr> &link() const { return link_; }

protected:
    void AnalysisPrepare() override;
    void AnalysisDeletedData() override;

private:
    // Adds the fixed-column carver's messages of path that deleted does not
    // hold yet; returns how many records the carver returned.
    int addFixedColumnMessages(const std::string &path, std::vector<DeletedMessage> &deleted);

    std::shared_ptr<ContactAnalysis> contactAnalysis_;
    std::unordered_map<std::string, MessageChunkPtr> link_;
};

class DBSIFT_API WhatsappAnalysis : public sqliteAnalysis {
public:
    WhatsappAnalysis();
    void reset() override;
    // media_wa_type → "key_message_context_type".
    static int ContextTypeOf(int64_t mediaWaType);
    static int rowCallback(void *context, int count, char **values, char **columns);
    const std::unordered_map<std::string, std::vector<std::string>> &group() const { return group_; }
    const std::unordered_map<std::string, MessageChunkPtr> &link() const { return link_; }
    const std::unordered_map<std::string, std::string> &nameMap() const { return nameMap_; }
    void setGroupQueries(std::vector<std::string> group, std::vector<std::string> name);

protected:
    void AnalysisPrepare() override;
    void AnalysisDeletedData() override;

private:
    // What the deleted pass needs from a file's live tables, read while
    // SQL runs.
    struct LiveFacts {
        std::unordered_map<int64_t, int64_t> chatJidRows;  // chat id → jid row id
        std::unordered_map<int64_t, std::string> jids;     // jid row id → jid
        // One-to-one jids no chat or group refers to: a deleted chat's.
        std::set<int64_t> unreferencedJidRows;
        std::vector<int64_t> messageIds;                   // message (2021 layout), sorted
        std::vector<int64_t> legacyMessageIds;             // messages, sorted
        std::vector<CarvedWhatsappRow> orphanTexts;        // index texts whose message row is gone
    };
    void readLiveFacts(const std::string &path);
    // The deleted messages of one file, each under its chat's jid.
    std::vector<DeletedMessage> deletedMessagesOf(const std::string &path, const LiveFacts &live) const;
    // Adds the chat's parties (the jid, or a group's members) and names.
    void fillParties(MessageChunk &chunk, const std::string &jid) const;
    // Runs the first query of sqls that prepares over each existing path,
    // handing each row's two named columns to take.
    void forEachPair(const PathList &paths, const std::vector<std::string> &sqls, const char *first,
                     const char *second, const std::function<void(const char *, const char *)> &take);

    std::unordered_map<std::string, std::vector<std::string>> group_;
    std::unordered_map<std::string, MessageChunkPtr> link_;
    std::vector<std::string> groupAnalyse_;
    std::vector<std::string> nameAnalyse_;
    std::unordered_map<std::string, std::string> nameMap_;
    std::unordered_map<std::string, LiveFacts> liveFacts_;
};

// The carver entry points the deleted-data passes call (librowcarve's
// unless AnalysisOptions name others).
struct CarverFunctions {
    int (*searchContact)(double, AndroidROM, const char *, ContactInfo **, int *);
    void (*freeContact)(ContactInfo *, int);
    int (*searchCallHistory)(double, AndroidROM, const char *, CallHistoryInfo **, int *);
    void (*freeCallHistory)(CallHistoryInfo *, int);
    int (*searchSms)(double, AndroidROM, const char *, SmsInfo **, int *);
    void (*freeSms)(SmsInfo *, int);
    // The schema-aware carver, read by column name where the file's schema
    // names the table (the entry points above serve the other files).
    TableCarver tables;
};

}  // namespace dbsift

#endif

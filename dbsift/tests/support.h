// Shared by the dbsift tests: temporary folders, databases in Android's
// layouts (from the androiddb kit), a recording callback and a stand-in main
// thread.
#ifndef DBSIFT_TESTS_SUPPORT_H
#define DBSIFT_TESTS_SUPPORT_H

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "androiddb/Database.h"
#include "androiddb/Files.h"
#include "dbsift/analysisBridge.h"

namespace dbsift::test {

using androiddb::deleteRows;
using androiddb::execSql;
using androiddb::Fifo;

// A temporary folder for the analyses' databases.
class TempDir : public androiddb::TempFolder {
public:
    TempDir() : androiddb::TempFolder("dbsift-test") {}
    std::string path(const std::string &name) const { return file(name); }
};

// The tables of whole databases, from the androiddb kit's layouts; the
// builders insert nothing.
namespace layout {
std::string contacts44();      // contacts2.db of 4.4 with its calls table
std::string contacts60();      // contacts2.db of 6.0 (hash_id; calls upgraded from 5.x)
std::string contacts10();      // contacts2.db of 10 (no calls table)
std::string calllog10();       // calllog.db of 10
std::string samsungCalllog();  // Samsung's calllog.db (calls with logtype)
std::string samsungLogs();     // Samsung's logs.db
std::string callsCarvable();   // calls with the 4.0-4.3 columns and three vendor columns
std::string sms44();           // mmssms.db of 4.4
std::string sms50();           // mmssms.db of a fresh 5.0+
std::string smsSamsung();      // mmssms.db of a Samsung dual-SIM phone (38 columns after _id)
std::string waLegacy();        // msgstore.db before 2021
std::string waNew();           // msgstore.db from 2021 on (jid, chat, message)
std::string waNewLid();        // the same with jid_map
std::string waContacts();      // wa.db
}  // namespace layout

// Inserts a contact (raw contact, name row, phone rows, e-mail rows) into a
// contacts2.db of any layout. Returns the raw contact id.
int64_t addContact(const std::string &path, const std::string &name, const std::vector<std::string> &phones,
                   const std::vector<std::string> &emails = {}, bool markedDeleted = false);
void addMimetypes(const std::string &path);

// Deep copy of a chunk as it was at one moment.
ChunkPtr snapshot(const ChunkPtr &chunk);

// A queue standing in for the application's main thread.
class MainThread {
public:
    MainThread();
    ~MainThread();
    void post(MainThreadTask task);
    // Runs queued tasks on the calling thread until stop() returns true
    // or the timeout passes; false on timeout.
    bool runUntil(const std::function<bool()> &stop, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    std::thread::id id() const { return id_; }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<MainThreadTask> tasks_;
    std::thread::id id_;
};

// Records every call with its thread and a snapshot of the chunk.
class RecordingCallback : public AnalysisCallback {
public:
    struct Event {
        std::string what;  // "begin", "end", "receive", "filter"
        std::thread::id thread;
        int type = -1;
        ChunkPtr chunk;     // the object delivered
        ChunkPtr state;     // its state at that moment
        uint64_t process = 0, total = 0;
        size_t existing = 0;  // size of exisData for "filter"
    };
    void onBegin() override;
    void onEnd() override;
    bool deletedDataFilter(int type, const ChunkPtr &data, const ChunkList &exisData) override;
    void onReceive(int type, const ChunkPtr &data, uint64_t process, uint64_t total) override;

    // Decides the filter's answers; default keeps all.
    std::function<bool(const ChunkPtr &)> keep = [](const ChunkPtr &) { return true; };
    // Called on every receive (e.g. to cancel).
    std::function<void()> onEachReceive;

    bool ended() const;
    std::vector<Event> events() const;
    std::vector<Event> received() const;  // only "receive"
    std::vector<std::string> sequence() const;

private:
    void add(Event event);
    mutable std::mutex lock_;
    std::vector<Event> events_;
};

// Runs an analysis to its end with a stand-in main thread installed.
std::shared_ptr<RecordingCallback> run(const AnalysisPtr &analysis, const PathList &files,
                                       const PathList &extra = {},
                                       std::shared_ptr<RecordingCallback> callback = nullptr);

// Options that give an analysis these carver entry points (which must
// outlive it).
inline AnalysisOptions withCarver(const CarverFunctions &functions) {
    AnalysisOptions options;
    options.carver = &functions;
    return options;
}

// librowcarve's own entry points, to replace one of them.
inline CarverFunctions carverDefaults() {
    return {searchContactDeleteData, freeContactAnalysisData, searchCallHistoryDeleteData,
            freeCallHistoryAnalysisData, searchSmsDeleteData, freeSmsAnalysisData, TableCarver{}};
}

// One database layout for the tests of the deleted-row pass: whether the
// carver reaches a row deleted from it with this ROM and version.
struct DeletedLayoutCase {
    const char *name;
    std::string (*tables)();
    int rom;
    double version;
    bool carverReachesIt;
};

// Heap text for a stand-in carver's records.
char *carvedText(const char *text);

// Releases a stand-in carver's array: the named text fields of the first
// count records, then the array. (The library's free functions take only
// arrays the library made.)
template <typename Record, typename... Texts>
void releaseStandIn(Record *array, int count, Texts Record::*...texts) {
    for (int i = 0; array != nullptr && i < count; ++i) (free(array[i].*texts), ...);
    free(array);
}

// The chunks of one kind delivered (last state of each distinct object).
template <typename T>
std::vector<std::shared_ptr<T>> distinctChunks(const std::vector<RecordingCallback::Event> &events, bool deleted) {
    std::vector<std::shared_ptr<T>> out;
    for (const auto &event : events) {
        auto chunk = std::dynamic_pointer_cast<T>(event.chunk);
        if (!chunk || chunk->isDeleted != deleted) continue;
        bool seen = false;
        for (const auto &known : out) seen = seen || known == chunk;
        if (!seen) out.push_back(chunk);
    }
    return out;
}

std::string testdata(const std::string &name);

}  // namespace dbsift::test

#endif

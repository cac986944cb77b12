// dbsift: turns pulled Android databases into contact, call, message and
// WhatsApp records. The application asks AnalysisFactory for an analysis,
// calls parse() with the local file paths and a callback, and receives the
// records (chunks) one by one from the analysis's worker thread.
#ifndef DBSIFT_ANALYSIS_H
#define DBSIFT_ANALYSIS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbsift/chunks.h"
#include "dbsift/export.h"

namespace dbsift {

// Analysis type numbers: the first argument of the callbacks.
enum AnalysisType { kAnalysisCalls = 0, kAnalysisContacts = 1, kAnalysisMessages = 2, kAnalysisWhatsapp = 3 };

// Implemented by the application. Every operation has a default, so a
// callback implements only what it needs; the default filter keeps all.
class DBSIFT_API AnalysisCallback {
public:
    virtual ~AnalysisCallback();
    // On the main thread (through the dispatcher), without waiting.
    virtual void onBegin() {}
    virtual void onEnd() {}
    // On the worker thread: true keeps the deleted chunk, false drops it.
    // exisData holds the chunks delivered so far.
    virtual bool deletedDataFilter(int type, const ChunkPtr &data, const ChunkList &exisData);
    // On the worker thread: a chunk was added or grew. process is the
    // number of chunks delivered so far, total the expected number.
    virtual void onReceive(int type, const ChunkPtr &data, uint64_t process, uint64_t total);
    // Part of the protocol; the analyses never send it.
    virtual void onError(const std::string &error);
};
using CallbackPtr = std::shared_ptr<AnalysisCallback>;

using PathList = std::vector<std::string>;

class DBSIFT_API AnalysisBase {
public:
    virtual ~AnalysisBase();
    virtual int type() const = 0;
    // Starts the worker thread and returns once it runs (or has finished).
    virtual void parse(const PathList &files, CallbackPtr callback, const PathList &additional) = 0;
    virtual void reset() = 0;
    virtual bool isParsed() const = 0;
    virtual void setAndroidRomType(int rom) = 0;
    virtual int androidRomType() const = 0;
    virtual void setAndroidVersion(double version) = 0;
    virtual double androidVersion() const = 0;
    virtual size_t getItemCount() const = 0;
    virtual ChunkPtr getItem(size_t index) const = 0;
    virtual bool isAnalysing() const = 0;
    virtual void cancelAnalysis() = 0;
};
using AnalysisPtr = std::shared_ptr<AnalysisBase>;

// How onBegin and onEnd reach the main thread: the host installs a function
// that queues a task on its main thread and returns without waiting (the
// application passes Qt's). Without one the task runs at once on the
// calling (worker) thread. Pass an empty function to remove it.
using MainThreadTask = std::function<void()>;
using MainThreadDispatcher = std::function<void(MainThreadTask)>;
DBSIFT_API void setMainThreadDispatcher(MainThreadDispatcher dispatcher);

struct CarverFunctions;

// How one analysis runs. The defaults are the application's: onBegin and
// onEnd go through the installed dispatcher, the deleted-data passes call
// librowcarve.
struct AnalysisOptions {
    // Empty: the installed dispatcher (see setMainThreadDispatcher).
    MainThreadDispatcher mainThread;
    // nullptr: librowcarve's entry points. Must outlive the analysis.
    const CarverFunctions *carver = nullptr;
};

class DBSIFT_API AnalysisFactory {
public:
    // type 0 calls, 1 contacts, 2 messages, 3 WhatsApp; any other: nullptr.
    static AnalysisPtr CreateAnalysisObj(int type, int androidRomType, double androidVersion,
                                         const AnalysisOptions &options = AnalysisOptions());
};


}  // namespace dbsift

#endif

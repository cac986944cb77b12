// AnalysisBridge: the worker thread, the delivered chunks and the callback.
// sqliteAnalysis: the SQL driver shared by the four analyses.
#include <cstdio>
#include <filesystem>

#include "internal.h"
#include "workingCopy.h"

namespace dbsift {

// The defaults accept every deleted chunk and ignore receipts and errors, so a callback overrides
// only what it needs.
AnalysisCallback::~AnalysisCallback() = default;
bool AnalysisCallback::deletedDataFilter(int, const ChunkPtr &, const ChunkList &) { return true; }
void AnalysisCallback::onReceive(int, const ChunkPtr &, uint64_t, uint64_t) {}
void AnalysisCallback::onError(const std::string &) {}

AnalysisBase::~AnalysisBase() = default;

AnalysisBridge::AnalysisBridge() = default;

AnalysisBridge::~AnalysisBridge() {
    // The flag is set before the join, so a run that checks it can stop instead of keeping the
    // destructor waiting.
    cancelled_ = true;
    if (thread_.joinable()) {
        // The worker owns a reference while it runs, so the last release
        // may happen on the worker itself.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
}

// Returns at once while a run is active; otherwise it joins the finished thread, stores the
// inputs, starts a worker and blocks until that worker has started.
void AnalysisBridge::parse(const PathList &files, CallbackPtr callback, const PathList &additional) {
    if (running_) return;  // one run at a time
    if (thread_.joinable()) thread_.join();
    files_ = files;
    extfiles_ = additional;
    callback_ = std::move(callback);
    cancelled_ = false;
    {
        std::lock_guard guard(stateLock_);
        started_ = false;
        finished_ = false;
    }
    running_ = true;
    // The worker's lambda holds this shared pointer, so the object lives until threadFun returns.
    // shared_from_this requires the bridge to already be owned by a shared_ptr.
    auto self = shared_from_this();
    thread_ = std::thread([self] { self->threadFun(); });
    std::unique_lock lock(stateLock_);
    // Waiting for started_ means running_ is true and the worker exists when parse returns, which
    // a polling caller relies on.
    stateChanged_.wait(lock, [this] { return started_ || finished_; });
}

const CarverFunctions &AnalysisBridge::carver() const {
    // Uses the carver from the options when one is set, else the default rowcarve functions.
    return options_.carver != nullptr ? *options_.carver : rowcarveFunctions();
}

void AnalysisBridge::dispatchToMain(MainThreadTask task) const {
    if (options_.mainThread)
        options_.mainThread(std::move(task));
    else
        dispatchToInstalledMain(std::move(task));
}

void AnalysisBridge::threadFun() {
    {
        std::lock_guard guard(stateLock_);
        started_ = true;
    }
    stateChanged_.notify_all();
    // A local copy keeps the callback alive for both dispatched tasks, even if callback_ is reset
    // meanwhile.
    CallbackPtr callback = callback_;
    if (callback) dispatchToMain([callback] { callback->onBegin(); });
    onExecute();
    if (callback) dispatchToMain([callback] { callback->onEnd(); });
    // running_ is cleared before finished_ is set; waitUntilFinished accepts either.
    running_ = false;
    {
        std::lock_guard guard(stateLock_);
        finished_ = true;
    }
    stateChanged_.notify_all();
}

// Returns true once the run has ended, false if the timeout passes first. A caller polling every
// 300 ms loops until true.
bool AnalysisBridge::waitUntilFinished(std::chrono::milliseconds timeout) {
    std::unique_lock lock(stateLock_);
    return stateChanged_.wait_for(lock, timeout, [this] { return finished_ || !running_; });
}

// extfiles_ is not cleared here; the next parse overwrites it.
void AnalysisBridge::reset() {
    type_ = -1;
    isParsed_ = false;
    files_.clear();
    callback_.reset();
    clearData();
}

size_t AnalysisBridge::getItemCount() const {
    std::lock_guard guard(datasLock_);
    return datas_.size();
}

ChunkPtr AnalysisBridge::getItem(size_t index) const {
    std::lock_guard guard(datasLock_);
    // An out-of-range index yields null instead of throwing.
    return index < datas_.size() ? datas_[index] : nullptr;
}

AndroidROM AnalysisBridge::converterEnumRom(int rom) {
    // The unsigned cast maps negatives out of range: -1 becomes 4294967295 and gives ROM_OTHER, as
    // does 17 or more; 0 to 16 pass through.
    return static_cast<unsigned>(rom) < 17u ? static_cast<AndroidROM>(rom) : ROM_OTHER;
}

void AnalysisBridge::addData(const ChunkPtr &chunk) {
    std::lock_guard guard(datasLock_);
    datas_.push_back(chunk);
}

void AnalysisBridge::clearData() {
    std::lock_guard guard(datasLock_);
    datas_.clear();
}

bool AnalysisBridge::acceptDeleted(const ChunkPtr &chunk) {
    return !callback_ || callback_->deletedDataFilter(type_, chunk, datas_);
}

void AnalysisBridge::receiveData(const ChunkPtr &chunk) {
    // Reports the number of chunks delivered so far against progressTotal().
    if (callback_) callback_->onReceive(type_, chunk, datas_.size(), progressTotal());
}

// ---- sqliteAnalysis ----

sqliteAnalysis::sqliteAnalysis() = default;
sqliteAnalysis::~sqliteAnalysis() = default;

void sqliteAnalysis::setQueries(std::vector<std::string> calc, std::vector<std::string> analysis) {
    calcCount_ = std::move(calc);
    dbAnalyse_ = std::move(analysis);
}

// The data is cleared on every run, but an empty file list returns before total_ is reset. The
// steps run in order, each skipped once cancelled.
void sqliteAnalysis::onExecute() {
    clearData();
    if (files().empty()) return;
    total_ = 0;
    if (!isCancelled()) AnalysisPrepare();
    if (!isCancelled()) AnalysisDBData();
    // SQL is done: the copies go before the carve.
    workingCopies_.clear();
    if (!isCancelled()) AnalysisDeletedData();
}

// Messages sharing a party go into one conversation, made once per run by makeConversation; a
// message without a party gets a chunk of its own.
void sqliteAnalysis::deliverDeletedMessages(std::vector<DeletedMessage> &deleted,
                                           const ConversationMaker &makeConversation) {
    std::unordered_map<std::string, MessageChunkPtr> conversations;
    for (DeletedMessage &one : deleted) {
        if (isCancelled()) return;
        MessageChunkPtr conversation;
        if (one.party) {
            auto &slot = conversations[*one.party];
            if (!slot) slot = makeConversation(*one.party);
            conversation = slot;
        } else {
            conversation = std::make_shared<MessageChunk>();
        }
        conversation->isDeleted = true;
        // Only the first name seen is kept; later ones are ignored once the conversation has a
        // name.
        if (one.name && conversation->names.empty()) conversation->names.push_back(*one.name);

        if (callback_) {
            // The filter judges this one message, under the conversation's
            // parties.
            auto probe = std::make_shared<MessageChunk>();
            probe->isDeleted = true;
            probe->numbers = conversation->numbers;
            probe->names = conversation->names;
            probe->title = conversation->title;
            probe->sessionID = conversation->sessionID;
            probe->contexts.push_back(one.message);
            if (!acceptDeleted(probe)) continue;
        }
        conversation->contexts.push_back(std::move(one.message));
        addData(conversation);
        receiveData(conversation);
    }
}

// One WorkingCopy per pulled path, made on first use and reused until onExecute clears them after
// the SQL step.
sqlite3 *sqliteAnalysis::database(const std::string &pulled) {
    if (!isExistingFile(pulled)) return nullptr;
    auto &copy = workingCopies_[pulled];
    if (!copy) copy = std::make_unique<WorkingCopy>(pulled);
    return copy->database();
}

sqlite3 *sqliteAnalysis::openDatabase(const std::string &path) {
    if (!isExistingFile(path)) return nullptr;
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a vanished file is not created.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure, so it is closed here.
        sqlite3_close(db);
        return nullptr;
    }
    // A checkpoint on close would only rewrite a copy that is thrown away.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The file comes from the phone: no schema-defined functions with side
    // effects, no writes to the schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Defensive mode turns off features that could corrupt the file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return db;
}

uint32_t sqliteAnalysis::sqliteCalcCount(sqlite3 *db, const std::string &sql) {
    if (!db || sql.empty()) return 0;
    TableKeeper table;
    ErrorTextKeeper errorText;
    int rows = 0, columns = 0;
    if (sqlite3_get_table(db, sql.c_str(), table.out(), &rows, &columns, errorText.out()) != SQLITE_OK)
        return 0;
    // sqlite3_get_table puts the column headers first, so table[columns] is the first data cell:
    // with one column, table[1].
    if (rows < 1 || columns < 1 || !table.get()[columns]) return 0;
    unsigned count = 0;
    // A value that is not an unsigned number counts as 0.
    if (std::sscanf(table.get()[columns], "%u", &count) != 1) return 0;
    return count;
}

void sqliteAnalysis::AnalysisDBData() {
    for (const auto &path : files()) {
        if (isCancelled()) return;
        sqlite3 *db = database(path);
        if (!db) continue;
        for (const auto &sql : calcCount_) {
            // The first count query giving a nonzero count is used; a zero or failure tries the
            // next.
            if (uint32_t count = sqliteCalcCount(db, sql)) {
                total_ += count;
                break;
            }
        }
        for (const auto &sql : dbAnalyse_) {
            ErrorTextKeeper errorText;
            int result = sqlite3_exec(db, sql.c_str(), sqlCallback_, static_cast<void *>(this), errorText.out());
            // Later analysis queries run only when earlier ones fail. SQLITE_ABORT, from a
            // callback returning 1 on cancel, also stops the loop.
            if (result == SQLITE_OK || result == SQLITE_ABORT) break;
        }
    }
}

void sqliteAnalysis::raiseTotalForCarved(int found) {
    // Replaces the total rather than adding to it: 40 chunks delivered and 12 carved give 52. A
    // zero or negative count leaves it as it was.
    if (found > 0) total_ = static_cast<uint32_t>(datas().size() + static_cast<size_t>(found));
}

}  // namespace dbsift

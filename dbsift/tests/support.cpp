/*
 * Builds the fixtures the tests share: each layout function joins the androiddb kit's CREATE
 * statements into one SQL script, and addContact writes rows with literal SQL. run drives an
 * analysis against a RecordingCallback. It installs a dispatcher that posts into a MainThread on
 * its own stack, then pumps that queue on the calling thread until the callback has recorded
 * "end". It waits for the worker and only then removes the dispatcher. The recorder can be called
 * from the worker and from the pumping thread, so every read or write of its event list goes
 * through its mutex.
 */
#include "support.h"

#include <cstring>
#include <stdexcept>

namespace dbsift::test {

namespace layout {

using namespace androiddb;

std::string contacts44() {
    // The index on data (raw_contact_id) is added by hand here; the other builders use only the
    // kit's table definitions.
    return contacts::rawContacts44().createSql() + contacts::mimetypes().createSql() + contacts::data40().createSql() +
           "CREATE INDEX data_raw_contact_id ON data (raw_contact_id);" + calls::calls44().createSql();
}
std::string contacts60() {
    return contacts::rawContacts60().createSql() + contacts::mimetypes().createSql() + contacts::data60().createSql() +
           calls::calls60Upgraded().createSql();
}
std::string contacts10() {
    return contacts::rawContacts10().createSql() + contacts::mimetypes().createSql() + contacts::data90().createSql();
}
std::string calllog10() { return calls::calllog10().createSql(); }
std::string samsungCalllog() { return calls::samsungCalllog().createSql(); }
std::string samsungLogs() { return calls::samsungLogs51().createSql(); }
std::string callsCarvable() { return calls::calls40Vendor(3).createSql(); }
std::string sms44() {
    return sms::threads40().createSql() + sms::canonicalAddresses().createSql() + sms::sms40().createSql();
}
std::string sms50() {
    return sms::threads50().createSql() + sms::canonicalAddresses().createSql() + sms::sms50().createSql();
}
std::string smsSamsung() {
    return sms::threads40().createSql() + sms::canonicalAddresses().createSql() + sms::samsungSmsDualSim().createSql();
}
std::string waLegacy() {
    return whatsapp::legacyMessagesEarly().createSql() + whatsapp::groupParticipants().createSql();
}
std::string waNew() {
    return whatsapp::jid().createSql() + whatsapp::chat().createSql() + whatsapp::message().createSql() +
           whatsapp::messageMedia().createSql() + whatsapp::groupParticipantUser().createSql();
}
std::string waNewLid() { return waNew() + whatsapp::jidMap().createSql(); }
std::string waContacts() { return whatsapp::waContacts().createSql(); }

}  // namespace layout

void addMimetypes(const std::string &path) { execSql(path, androiddb::contacts::fixedMimetypesSql()); }

namespace {
// Wraps text as an SQL string literal and doubles each single quote, so O'Neil becomes 'O''Neil'.
std::string quoted(const std::string &text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

int64_t lastRowId(const std::string &path, const std::string &table) {
    return androiddb::Database(path).scalar("SELECT MAX(_id) FROM " + table);
}
}  // namespace

int64_t addContact(const std::string &path, const std::string &name, const std::vector<std::string> &phones,
                   const std::vector<std::string> &emails, bool markedDeleted) {
    // The raw contact goes in first and alone, because its id is read back straight after and keys
    // every data row.
    execSql(path, "INSERT INTO raw_contacts (display_name, deleted) VALUES (" + quoted(name) + ", " +
                      (markedDeleted ? "1" : "0") + ");");
    const int64_t id = lastRowId(path, "raw_contacts");
    const std::string raw = std::to_string(id);
    // Mimetype ids are literals: 7 for the name row, 5 for each phone and 1 for each e-mail. They
    // name those kinds only in a mimetypes table that gives them those ids. All the data rows go
    // in as one script.
    std::string sql = "INSERT INTO data (package_id, mimetype_id, raw_contact_id, data1, data2) VALUES (NULL, 7, " +
                      raw + ", " + quoted(name) + ", " + quoted(name) + ");";
    for (const auto &phone : phones)
        sql += "INSERT INTO data (package_id, mimetype_id, raw_contact_id, data1, data2) VALUES (NULL, 5, " + raw +
               ", " + quoted(phone) + ", '2');";
    for (const auto &email : emails)
        sql += "INSERT INTO data (package_id, mimetype_id, raw_contact_id, data1, data2) VALUES (NULL, 1, " + raw +
               ", " + quoted(email) + ", '1');";
    execSql(path, sql);
    return id;
}

// Copies the chunk through its concrete type, so later changes to the delivered object do not
// reach the copy. Any other chunk type gives nullptr, which leaves the event's state empty.
ChunkPtr snapshot(const ChunkPtr &chunk) {
    if (auto contact = std::dynamic_pointer_cast<ContactChunk>(chunk)) return std::make_shared<ContactChunk>(*contact);
    if (auto call = std::dynamic_pointer_cast<callChunk>(chunk)) return std::make_shared<callChunk>(*call);
    if (auto conversation = std::dynamic_pointer_cast<MessageChunk>(chunk))
        return std::make_shared<MessageChunk>(*conversation);
    return nullptr;
}

MainThread::MainThread() : id_(std::this_thread::get_id()) {}
MainThread::~MainThread() = default;

void MainThread::post(MainThreadTask task) {
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
}

// The deadline is fixed once for the whole call, not per task. Each task runs outside the lock, so
// it can post further tasks without blocking. stop() is checked after every task and once more
// when the queue stays empty until the deadline.
bool MainThread::runUntil(const std::function<bool()> &stop, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MainThreadTask task;
        {
            std::unique_lock lock(lock_);
            changed_.wait_until(lock, deadline, [this] { return !tasks_.empty(); });
            if (tasks_.empty()) return stop();
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        if (stop()) return true;
    }
}

void RecordingCallback::add(Event event) {
    std::lock_guard guard(lock_);
    events_.push_back(std::move(event));
}

void RecordingCallback::onBegin() {
    Event event;
    event.what = "begin";
    event.thread = std::this_thread::get_id();
    add(event);
}

void RecordingCallback::onEnd() {
    Event event;
    event.what = "end";
    event.thread = std::this_thread::get_id();
    add(event);
}

bool RecordingCallback::deletedDataFilter(int type, const ChunkPtr &data, const ChunkList &exisData) {
    // Both the object and a snapshot are kept, so a test can compare the chunk's state at the
    // filter with its state when it is delivered later.
    Event event{"filter", std::this_thread::get_id(), type, data, snapshot(data)};
    event.existing = exisData.size();
    add(event);
    return keep(data);
}

void RecordingCallback::onReceive(int type, const ChunkPtr &data, uint64_t process, uint64_t total) {
    add({"receive", std::this_thread::get_id(), type, data, snapshot(data), process, total});
    // onEachReceive runs after the event is recorded and outside the lock, so it may call back
    // into the recorder or cancel the analysis.
    if (onEachReceive) onEachReceive();
}

bool RecordingCallback::ended() const {
    std::lock_guard guard(lock_);
    for (const auto &event : events_)
        if (event.what == "end") return true;
    return false;
}

// Returns a copy taken under the lock, so callers can walk it while events keep arriving.
std::vector<RecordingCallback::Event> RecordingCallback::events() const {
    std::lock_guard guard(lock_);
    return events_;
}

std::vector<RecordingCallback::Event> RecordingCallback::received() const {
    std::vector<Event> out;
    for (auto &event : events())
        if (event.what == "receive") out.push_back(event);
    return out;
}

// Collapses runs of the same event: begin, receive, receive, end gives begin, receive, end.
std::vector<std::string> RecordingCallback::sequence() const {
    std::vector<std::string> out;
    for (auto &event : events())
        if (out.empty() || out.back() != event.what) out.push_back(event.what);
    return out;
}

std::shared_ptr<RecordingCallback> run(const AnalysisPtr &analysis, const PathList &files, const PathList &extra,
                                       std::shared_ptr<RecordingCallback> callback) {
    // A caller passes its own callback when it must set keep or onEachReceive before the run
    // starts.
    if (!callback) callback = std::make_shared<RecordingCallback>();
    MainThread mainThread;
    // The lambda holds mainThread by reference, so the dispatcher has to be cleared before this
    // function returns.
    setMainThreadDispatcher([&mainThread](MainThreadTask task) { mainThread.post(std::move(task)); });
    analysis->parse(files, callback, extra);
    bool ended = mainThread.runUntil([&] { return callback->ended(); });
    // Let the worker finish before the stand-in main thread goes away.
    auto bridge = std::dynamic_pointer_cast<AnalysisBridge>(analysis);
    while (bridge && !bridge->waitUntilFinished(std::chrono::milliseconds(100))) {
    }
    setMainThreadDispatcher(nullptr);
    // The throw comes only after the dispatcher is cleared, so no reference to the dead mainThread
    // stays installed.
    if (!ended) throw std::runtime_error("the analysis did not end");
    return callback;
}

// strdup puts the copy on the heap so releaseStandIn can free it; null stays null.
char *carvedText(const char *text) { return text ? strdup(text) : nullptr; }

std::string testdata(const std::string &name) {
    // Test data is looked up under PS_SOURCE_DIR, or under the working directory when that
    // variable is unset.
    const char *source = std::getenv("PS_SOURCE_DIR");
    return std::string(source ? source : ".") + "/testdata/android/" + name;
}

}  // namespace dbsift::test

// The framework shared by all analyses: factory, threads and callbacks, the
// count and row query alternatives, cancel, and how files are opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "support.h"

using namespace dbsift;
using namespace dbsift::test;

namespace {

// Reads in binary so that byte comparisons in sameFiles and CarverBytes are exact.
std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A calls database with the given number of calls.
std::string callsDb(const TempDir &dir, int calls, const std::string &name = "calls.db") {
    const std::string path = dir.path(name);
    // Creates the call log schema first; call i gets number '555' followed by i, so i = 12 gives
    // '55512', all with the same millisecond date.
    execSql(path, layout::calllog10());
    for (int i = 0; i < calls; ++i)
        execSql(path, "INSERT INTO calls (number, date, duration, type) VALUES ('555" + std::to_string(i) +
                          "', 1600000000000, 10, 1);");
    return path;
}

// Carver stand-in that records the ROM and version it was given.
struct CarverLog {
    static inline std::vector<int> roms;
    static inline std::vector<double> versions;
    static inline int calls = 0;
    // Each entry reports success with no records, so only the ROM and version it was called with
    // matter.
    static int contact(double version, AndroidROM rom, const char *, ContactInfo **records, int *count) {
        roms.push_back(rom), versions.push_back(version), ++calls;
        *records = nullptr, *count = 0;
        return 0;
    }
    static int callHistory(double version, AndroidROM rom, const char *, CallHistoryInfo **records, int *count) {
        roms.push_back(rom), versions.push_back(version), ++calls;
        *records = nullptr, *count = 0;
        return 0;
    }
    static int sms(double version, AndroidROM rom, const char *, SmsInfo **records, int *count) {
        roms.push_back(rom), versions.push_back(version), ++calls;
        *records = nullptr, *count = 0;
        return 0;
    }
    static void freeContact(ContactInfo *, int) {}
    static void freeCall(CallHistoryInfo *, int) {}
    static void freeSms(SmsInfo *, int) {}
    // Clears the logs, so call it before each run; the fields go in the order contact, its free,
    // call history, its free, sms, its free, then an empty TableCarver.
    static CarverFunctions functions() {
        roms.clear(), versions.clear(), calls = 0;
        return {contact, freeContact, callHistory, freeCall, sms, freeSms, TableCarver{}};
    }
};

// Types 0 to 3 make an object and every other value gives null; each new object keeps the ROM and
// version it was given and is neither analysing nor parsed.
TEST(Factory, CreatesEachTypeAndNothingElse) {
    struct Case {
        int type;
        bool made;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {-1, false}, {100, false}};
    for (const auto &c : cases) {
        auto analysis = AnalysisFactory::CreateAnalysisObj(c.type, 14, 6.0);
        ASSERT_EQ(analysis != nullptr, c.made) << "type " << c.type;
        if (!analysis) continue;
        EXPECT_EQ(analysis->type(), c.type);
        EXPECT_EQ(analysis->androidRomType(), 14);
        EXPECT_DOUBLE_EQ(analysis->androidVersion(), 6.0);
        EXPECT_FALSE(analysis->isAnalysing());
        EXPECT_FALSE(analysis->isParsed());
    }
    // Type 0 maps to calls, 1 to contacts, 2 to messages and 3 to WhatsApp.
    EXPECT_NE(dynamic_cast<CallAnalysis *>(AnalysisFactory::CreateAnalysisObj(0, 17, 4.4).get()), nullptr);
    EXPECT_NE(dynamic_cast<ContactAnalysis *>(AnalysisFactory::CreateAnalysisObj(1, 17, 4.4).get()), nullptr);
    EXPECT_NE(dynamic_cast<MessageAnalysis *>(AnalysisFactory::CreateAnalysisObj(2, 17, 4.4).get()), nullptr);
    EXPECT_NE(dynamic_cast<WhatsappAnalysis *>(AnalysisFactory::CreateAnalysisObj(3, 17, 4.4).get()), nullptr);
}

TEST(Factory, TheSqlResourceIsFoundBesideTheLibrary) {
    for (int type = 0; type < 4; ++type) {
        // The cast assumes all four types derive from sqliteAnalysis; non-empty row and count
        // query lists show their SQL was loaded.
        auto analysis = std::dynamic_pointer_cast<sqliteAnalysis>(AnalysisFactory::CreateAnalysisObj(type, 17, 6.0));
        EXPECT_FALSE(analysis->dbAnalyse().empty()) << "type " << type;
        EXPECT_FALSE(analysis->calcCount().empty()) << "type " << type;
    }
}

// 30, -1 and 17 all reach the carver as ROM_OTHER, 14, 0 and 2 map to their named ROMs, and 16
// passes through as 16. Only types 0 to 2 are run here.
TEST(Rom, ValuesOutsideTheRangeReachTheCarverAs17) {
    TempDir dir;
    const std::string file = dir.path("any.db");
    // The file is not a database, so the SQL pass finds nothing, yet the carver is still called
    // exactly once per run.
    std::ofstream(file) << "not a database";
    struct Case {
        int given;
        AndroidROM carved;
    } cases[] = {{30, ROM_OTHER}, {-1, ROM_OTHER}, {17, ROM_OTHER}, {14, ROM_SAMSUNG}, {0, ROM_XIAOMI},
                 {2, ROM_HUAWEI}, {16, static_cast<AndroidROM>(16)}};
    auto functions = CarverLog::functions();
    for (int type : {0, 1, 2}) {
        for (const auto &c : cases) {
            // Only roms is cleared per case, so the version check reads the last entry of
            // versions.
            CarverLog::roms.clear();
            auto analysis = AnalysisFactory::CreateAnalysisObj(type, c.given, 4.4, withCarver(functions));
            run(analysis, {file});
            ASSERT_EQ(CarverLog::roms.size(), 1u) << "type " << type;
            EXPECT_EQ(CarverLog::roms[0], c.carved) << "type " << type << " rom " << c.given;
            EXPECT_DOUBLE_EQ(CarverLog::versions.back(), 4.4);
        }
    }
}

// With no files, no rows are delivered, but begin and end still are.
TEST(Callbacks, EmptyFileListGivesOnlyBeginAndEnd) {
    for (int type = 0; type < 4; ++type) {
        auto callback = run(AnalysisFactory::CreateAnalysisObj(type, 17, 6.0), {});
        EXPECT_EQ(callback->sequence(), (std::vector<std::string>{"begin", "end"})) << "type " << type;
    }
}

TEST(Callbacks, BeginAndEndOnTheMainThreadRowsOnTheWorker) {
    TempDir dir;
    const std::string db = callsDb(dir, 3);
    auto analysis = AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 6.0);
    auto callback = run(analysis, {db});
    const auto events = callback->events();
    // At least begin, three rows and end.
    ASSERT_GE(events.size(), 5u);
    // onBegin is queued without waiting, so rows may arrive before the main
    // thread runs it; onEnd is queued after the last row.
    const auto sequence = callback->sequence();
    EXPECT_EQ(std::count(sequence.begin(), sequence.end(), "begin"), 1);
    EXPECT_EQ(events.back().what, "end");
    const auto mainThread = std::this_thread::get_id();
    for (const auto &event : events) {
        if (event.what == "begin" || event.what == "end")
            EXPECT_EQ(event.thread, mainThread);
        else
            EXPECT_NE(event.thread, mainThread) << event.what;
    }
    // process counts the chunks delivered so far
    auto received = callback->received();
    ASSERT_EQ(received.size(), 3u);
    for (size_t i = 0; i < received.size(); ++i) {
        // process numbers the chunks 1, 2, 3, while total stays 3, the value of the count query.
        EXPECT_EQ(received[i].process, i + 1);
        EXPECT_EQ(received[i].total, 3u);
        EXPECT_EQ(received[i].type, kAnalysisCalls);
    }
    // The analysis keeps the delivered chunks, so item 0 is the first chunk received and index 3,
    // one past the end, gives null.
    EXPECT_EQ(analysis->getItemCount(), 3u);
    EXPECT_EQ(analysis->getItem(0), received[0].chunk);
    EXPECT_EQ(analysis->getItem(3), nullptr);
}

// sqliteCalcCount takes the first column of the first row. "SELECT 42, 7" gives 42, while a
// failing query, text, NULL, no row or empty SQL gives 0, as does a null handle.
TEST(Queries, CountQueryValues) {
    TempDir dir;
    const std::string path = callsDb(dir, 2);
    DatabaseKeeper db(sqliteAnalysis::openDatabase(path));
    ASSERT_NE(db.get(), nullptr);
    struct Case {
        const char *sql;
        uint32_t count;
    } cases[] = {{"SELECT COUNT(*) FROM calls", 2}, {"SELECT 0", 0}, {"SELECT COUNT(*) FROM nosuch", 0},
                 {"SELECT 'x'", 0},   {"SELECT NULL", 0},  {"SELECT 5 WHERE 0", 0},
                 {"SELECT 42, 7", 42}, {"", 0}};
    for (const auto &c : cases) EXPECT_EQ(sqliteAnalysis::sqliteCalcCount(db.get(), c.sql), c.count) << c.sql;
    EXPECT_EQ(sqliteAnalysis::sqliteCalcCount(nullptr, "SELECT 1"), 0u);
}

// setQueries supplies the count alternatives and the row alternatives. The first non-zero count
// wins, and failing queries are skipped. A row query that succeeds with no rows stops the list, so
// the case with "WHERE 0" delivers nothing even though the next query would give two rows.
TEST(Queries, AlternativesAreTriedInOrder) {
    TempDir dir;
    const std::string db = callsDb(dir, 2);
    // The dates are in milliseconds, so dividing by 1000 gives seconds under the name datatime.
    const std::string rows = "SELECT date/1000 AS datatime, duration, name, number, type FROM calls";
    struct Case {
        const char *name;
        std::vector<std::string> calc, analysis;
        size_t calls;
        uint64_t total;
    } cases[] = {
        {"zero count then failing count then the next", {"SELECT 0", "SELECT x FROM nosuch", "SELECT 7"}, {rows}, 2, 7},
        {"first non-zero count wins", {"SELECT 5", "SELECT 9"}, {rows}, 2, 5},
        {"failing row query then the next", {"SELECT 1"}, {"SELECT * FROM nosuch", rows}, 2, 1},
        {"an empty success ends the list", {"SELECT 1"}, {"SELECT * FROM calls WHERE 0", rows}, 0, 1},
        {"all fail: no records", {"SELECT 1"}, {"SELECT * FROM nosuch", "bad sql"}, 0, 1},
    };
    // total comes from the count query and not from the rows: the first case delivers two calls
    // with total 7.
    for (const auto &c : cases) {
        auto analysis = std::make_shared<CallAnalysis>();
        analysis->setQueries(c.calc, c.analysis);
        auto callback = run(analysis, {db});
        auto received = callback->received();
        EXPECT_EQ(received.size(), c.calls) << c.name;
        if (!received.empty()) {
            EXPECT_EQ(received.back().total, c.total) << c.name;
        }
        EXPECT_EQ(analysis->total(), c.total) << c.name;
    }
}

// Cancelling from the first row of a 50-row file given twice means exactly one row is delivered
// and the carver is never called. End is still sent, and the analysis is no longer analysing
// afterwards.
TEST(Cancel, DuringTheRowQueriesStopsAndSkipsTheDeletedPass) {
    TempDir dir;
    const std::string db = callsDb(dir, 50);
    auto functions = CarverLog::functions();
    auto analysis = AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 6.0, withCarver(functions));
    auto callback = std::make_shared<RecordingCallback>();
    // Captures analysis by reference; it outlives the run because it is declared in the test body.
    callback->onEachReceive = [&analysis] { analysis->cancelAnalysis(); };
    run(analysis, {db, db}, {}, callback);
    EXPECT_EQ(callback->received().size(), 1u);
    EXPECT_EQ(CarverLog::calls, 0);
    EXPECT_EQ(callback->sequence().back(), "end");
    EXPECT_FALSE(analysis->isAnalysing());
}

TEST(Cancel, MessageAnalysisCancelsItsInnerContactAnalysis) {
    TempDir dir;
    const std::string contacts = dir.path("contacts2.db");
    execSql(contacts, layout::contacts44());
    addMimetypes(contacts);
    for (int i = 0; i < 20; ++i) addContact(contacts, "N" + std::to_string(i), {"1" + std::to_string(i)});
    const std::string sms = dir.path("mmssms.db");
    execSql(sms, layout::sms44());
    execSql(sms, "INSERT INTO sms (thread_id, address, date, type, body) VALUES (1, '10', 1, 1, 'x');");
    auto analysis = std::make_shared<MessageAnalysis>();
    auto callback = std::make_shared<RecordingCallback>();
    setMainThreadDispatcher(nullptr);
    // parse takes the message files, the callback and the contact files that feed the inner
    // contact analysis.
    analysis->parse({sms}, callback, {contacts});
    // Cancels straight after parse, while the contact pass over 20 contacts may still be running;
    // the test then expects the inner analysis to have stopped too.
    analysis->cancelAnalysis();
    // Polls in 100 ms steps with no limit until the worker reports finished.
    while (!analysis->waitUntilFinished(std::chrono::milliseconds(100))) {
    }
    EXPECT_TRUE(callback->ended());
    EXPECT_FALSE(analysis->contactAnalysis()->isAnalysing());
}

// Both a missing path and an empty path are skipped without rows, and opening must not create the
// missing file.
TEST(Files, MissingPathIsSkippedAndNotCreated) {
    TempDir dir;
    const std::string missing = dir.path("absent.db");
    for (int type = 0; type < 4; ++type) {
        auto callback = run(AnalysisFactory::CreateAnalysisObj(type, 17, 6.0), {missing, ""}, {missing});
        EXPECT_EQ(callback->sequence(), (std::vector<std::string>{"begin", "end"}));
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
}

// 5000 identical bytes are neither a database nor carvable records, so no type delivers anything.
TEST(Files, GarbageFileGivesNoRecords) {
    TempDir dir;
    const std::string path = dir.path("garbage.db");
    std::ofstream(path) << std::string(5000, '\x5a');
    for (int type = 0; type < 4; ++type) {
        auto callback = run(AnalysisFactory::CreateAnalysisObj(type, 17, 6.0), {path}, {path});
        EXPECT_TRUE(callback->received().empty()) << "type " << type;
    }
}

// Every file in folder with its bytes.
using Files = std::map<std::string, std::string>;
// Maps each file name in the folder (not recursing) to its bytes.
Files filesIn(const std::string &folder) {
    Files files;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = readAll(entry.path().string());
    return files;
}

// Names the files that came, went or changed (whole files are too long to
// print).
testing::AssertionResult sameFiles(const Files &before, const Files &after) {
    // Collects entries such as " calllog.db-wal changed;" so a failure names only the files
    // involved.
    std::string differences;
    for (const auto &[name, bytes] : before)
        if (!after.count(name)) differences += " " + name + " went;";
        else if (after.at(name) != bytes) differences += " " + name + " changed;";
    for (const auto &[name, bytes] : after)
        if (!before.count(name)) differences += " " + name + " came;";
    if (differences.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << differences;
}

// Points the temporary directory at a folder of the test's own.
class TemporaryDirectory {
public:
    // Creates the folder and points TMPDIR at it; the destructor restores the old value, or unsets
    // TMPDIR if there was none.
    explicit TemporaryDirectory(std::string folder) : folder_(std::move(folder)) {
        std::filesystem::create_directory(folder_);
        if (const char *old = std::getenv("TMPDIR")) saved_ = old;
        setenv("TMPDIR", folder_.c_str(), 1);
    }
    ~TemporaryDirectory() {
        if (saved_)
            setenv("TMPDIR", saved_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    const std::string &folder() const { return folder_; }

private:
    std::string folder_;
    std::optional<std::string> saved_;
};

// The phone's call log with journal_mode mode and the calls 5551 and 5552,
// and a writer still open on it.
std::unique_ptr<androiddb::Database> phoneWithTwoCalls(const std::string &phone, const char *mode,
                                                   const char *writerSetup) {
    // The journal mode is set before the schema is created, so the log is built under that mode.
    execSql(phone, std::string("PRAGMA journal_mode=") + mode + ";" + layout::calllog10());
    androiddb::Settings sqliteDefaults;
    sqliteDefaults.keepDeletedBytes = false;
    // The returned writer keeps the connection open, so its -wal or -journal still exists while
    // the caller copies the files.
    auto writer = std::make_unique<androiddb::Database>(phone, sqliteDefaults);
    writer->exec(writerSetup);
    writer->exec("INSERT INTO calls (number, date, duration, type) VALUES ('5551', 1600000000000, 3, 2), "
                   "('5552', 1600000001000, 4, 1);");
    return writer;
}

// Pulled from a running phone: the recent rows are only in the -wal.
void pullWithWal(const std::string &phone, const std::string &pulled) {
    // Turning off automatic checkpoints keeps the two inserted calls in the -wal, out of the main
    // file.
    auto writer = phoneWithTwoCalls(phone, "WAL", "PRAGMA wal_autocheckpoint=0;");
    // The copies are taken while the writer is still open; it closes when this function returns.
    std::filesystem::copy_file(phone, pulled);
    std::filesystem::copy_file(phone + "-wal", pulled + "-wal");
}

// Pulled in the middle of a transaction: the database file already holds
// 2000 uncommitted calls in place of the two committed ones, and its
// -journal the pages as they were before.
void pullMidTransaction(const std::string &phone, const std::string &pulled) {
    // A ten-page cache forces the large transaction to spill its changed pages into the database
    // file before commit, leaving the originals in the -journal.
    auto writer = phoneWithTwoCalls(phone, "DELETE", "PRAGMA cache_size=10;");
    writer->exec("BEGIN; DELETE FROM calls; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                   "WHERE i < 2000) INSERT INTO calls (number, date, duration, type) "
                   "SELECT '777' || i, 1600000000000 + i, 5, 1 FROM n;");
    std::filesystem::copy_file(phone, pulled);
    std::filesystem::copy_file(phone + "-journal", pulled + "-journal");
    // Rolls back the phone's file only after copying, so the pulled pair still holds the hot
    // journal and its uncommitted rows.
    writer->exec("ROLLBACK;");
}

// Carver stand-in that keeps the bytes of every file it is given.
struct CarverBytes {
    static inline std::vector<std::string> seen;
    static int callHistory(double, AndroidROM, const char *path, CallHistoryInfo **records, int *count) {
        // Records the bytes at the exact path the carver was handed, to compare with the pulled
        // file.
        seen.push_back(readAll(path));
        *records = nullptr, *count = 0;
        return 0;
    }
    static void freeCall(CallHistoryInfo *, int) {}
    static bool carveTable(const char *path, const std::string &, std::vector<rowcarve::CarvedRecord> &,
                           std::string &) {
        seen.push_back(readAll(path));
        return true;
    }
    static CarverFunctions functions() {
        seen.clear();
        // Starts from the defaults and replaces only call-history carving and table carving; both
        // record what they read.
        CarverFunctions functions = carverDefaults();
        functions.searchCallHistory = callHistory;
        functions.freeCallHistory = freeCall;
        functions.tables.carveTable = carveTable;
        return functions;
    }
};

// SQL reads a working copy, where SQLite may apply the -wal or roll back
// the hot -journal; the pulled files keep their bytes (and gain no -shm)
// for the carver, which reads them as pulled. The copy is gone at the end.
TEST(Files, SqlSeesTheCommittedRowsAndThePulledFilesStayAsPulled) {
    struct Case {
        const char *name;
        void (*pull)(const std::string &phone, const std::string &pulled);
        const char *companion;
    } cases[] = {{"rows only in the -wal", pullWithWal, "-wal"},
                 {"a hot -journal", pullMidTransaction, "-journal"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directory(dir.path("pulled"));
        const std::string pulled = dir.path("pulled/calllog.db");
        c.pull(dir.path("phone.db"), pulled);
        const auto before = filesIn(dir.path("pulled"));
        // The pulled folder holds just the database and its companion file.
        ASSERT_EQ(before.size(), 2u);
        ASSERT_EQ(before.count(std::string("calllog.db") + c.companion), 1u);

        // TMPDIR points at the test's own folder, so the working copy lands there and the folder
        // can be checked empty at the end.
        const TemporaryDirectory temporary(dir.path("tmp"));
        auto functions = CarverBytes::functions();
        auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 6.0, withCarver(functions)), {pulled});
        std::vector<std::string> numbers;
        for (const auto &call : distinctChunks<callChunk>(callback->received(), false)) numbers.push_back(call->number.value_or(""));
        // Only the committed 5551 and 5552 appear: in the -wal case they exist only in the -wal,
        // and in the journal case the 2000 '777' rows in the main file are rolled back in the
        // copy.
        EXPECT_EQ(numbers, (std::vector<std::string>{"5551", "5552"}));
        EXPECT_TRUE(sameFiles(before, filesIn(dir.path("pulled"))));
        // Exactly one carver entry reads a file, and it reads the pulled bytes, not the working
        // copy.
        ASSERT_EQ(CarverBytes::seen.size(), 1u);
        EXPECT_TRUE(CarverBytes::seen[0] == before.at("calllog.db")) << "the carver read other bytes";
        EXPECT_TRUE(std::filesystem::is_empty(temporary.folder()));
    }
}

// A FIFO given as a database, or lying beside one as its -wal or
// -journal, is passed over without waiting for a writer.
TEST(Files, FifosArePassedOverWithoutWaiting) {
    TempDir dir;
    const Fifo fifo(dir.path("fifo.db"));
    const std::string calls = callsDb(dir, 2);
    // FIFOs named as the -wal and -journal of a real database, alongside a FIFO passed directly as
    // a database.
    const Fifo wal(calls + "-wal"), journal(calls + "-journal");
    for (int type = 0; type < 4; ++type) {
        auto callback = run(AnalysisFactory::CreateAnalysisObj(type, 17, 6.0), {fifo.path(), calls}, {fifo.path()});
        if (type == kAnalysisCalls) {
            // The real database still yields its two calls despite the FIFO companions.
            EXPECT_EQ(distinctChunks<callChunk>(callback->received(), false).size(), 2u);
        }
    }
    // None of the three FIFOs saw a reader wait for a writer.
    EXPECT_FALSE(fifo.readerWaited());
    EXPECT_FALSE(wal.readerWaited());
    EXPECT_FALSE(journal.readerWaited());
}

TEST(Lifecycle, ResetEmptiesTheAnalysis) {
    TempDir dir;
    const std::string db = callsDb(dir, 2);
    auto analysis = AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 6.0);
    run(analysis, {db});
    EXPECT_EQ(analysis->getItemCount(), 2u);
    analysis->reset();
    // After reset the type reads -1 and no items remain.
    EXPECT_EQ(analysis->type(), -1);
    EXPECT_EQ(analysis->getItemCount(), 0u);
    EXPECT_EQ(analysis->getItem(0), nullptr);
}

TEST(Lifecycle, DroppingTheAnalysisWhileItRunsIsSafe) {
    TempDir dir;
    const std::string db = callsDb(dir, 200);
    auto callback = std::make_shared<RecordingCallback>();
    setMainThreadDispatcher(nullptr);
    {
        // The analysis is destroyed at the end of this block while its worker may still be
        // running.
        auto analysis = AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 6.0);
        analysis->parse({db}, callback, {});
    }
    // Waits up to 600 × 50 ms, that is 30 s, for the end callback.
    for (int i = 0; i < 600 && !callback->ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(callback->ended());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the worker's last release
}

}  // namespace

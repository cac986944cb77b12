// The framework shared by all analyses: factory, threads and callbacks, the
// count and row query alternatives, cancel, and how files are opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "support.h"

using namespace dbsift;
using namespace dbsift::test;

namespace {

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A calls database with the given number of calls.
std::string callsDb(const TempDir &dir, int calls, const std::string &name = "calls.db") {
    const std::string path = dir.path(name);
    execSql(path, layout::kCalllog10);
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
    static CarverFunctions functions() {
        roms.clear(), versions.clear(), calls = 0;
        return {contact, freeContact, callHistory, freeCall, sms, freeSms};
    }
};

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
    EXPECT_NE(dynamic_cast<CallAnalysis *>(AnalysisFactory::CreateAnalysisObj(0, 17, 4.4).get()), nullptr);
    EXPECT_NE(dynamic_cast<ContactAnalysis *>(AnalysisFactory::CreateAnalysisObj(1, 17, 4.4).get()), nullptr);
    EXPECT_NE(dynamic_cast<MessageAnalysis *>(AnalysisFactory::CreateAnalysisObj(2, 17, 4.4).get()), nullptr);
    EXPECT_NE(dynamic_cast<WhatsappAnalysis *>(AnalysisFactory::CreateAnalysisObj(3, 17, 4.4).get()), nullptr);
}

TEST(Factory, TheSqlResourceIsFoundBesideTheLibrary) {
    for (int type = 0; type < 4; ++type) {
        auto analysis = std::dynamic_pointer_cast<sqliteAnalysis>(AnalysisFactory::CreateAnalysisObj(type, 17, 6.0));
        EXPECT_FALSE(analysis->dbAnalyse().empty()) << "type " << type;
        EXPECT_FALSE(analysis->calcCount().empty()) << "type " << type;
    }
}

TEST(Rom, ValuesOutsideTheRangeReachTheCarverAs17) {
    TempDir dir;
    const std::string file = dir.path("any.db");
    std::ofstream(file) << "not a database";
    struct Case {
        int given;
        AndroidROM carved;
    } cases[] = {{30, ROM_OTHER}, {-1, ROM_OTHER}, {17, ROM_OTHER}, {14, ROM_SAMSUNG}, {0, ROM_XIAOMI},
                 {2, ROM_HUAWEI}, {16, static_cast<AndroidROM>(16)}};
    auto functions = CarverLog::functions();
    CarverSeam seam(functions);
    for (int type : {0, 1, 2}) {
        for (const auto &c : cases) {
            CarverLog::roms.clear();
            auto analysis = AnalysisFactory::CreateAnalysisObj(type, c.given, 4.4);
            run(analysis, {file});
            ASSERT_EQ(CarverLog::roms.size(), 1u) << "type " << type;
            EXPECT_EQ(CarverLog::roms[0], c.carved) << "type " << type << " rom " << c.given;
            EXPECT_DOUBLE_EQ(CarverLog::versions.back(), 4.4);
        }
    }
}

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
        EXPECT_EQ(received[i].process, i + 1);
        EXPECT_EQ(received[i].total, 3u);
        EXPECT_EQ(received[i].type, kAnalysisCalls);
    }
    EXPECT_EQ(analysis->getItemCount(), 3u);
    EXPECT_EQ(analysis->getItem(0), received[0].chunk);
    EXPECT_EQ(analysis->getItem(3), nullptr);
}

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

TEST(Queries, AlternativesAreTriedInOrder) {
    TempDir dir;
    const std::string db = callsDb(dir, 2);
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

TEST(Cancel, DuringTheRowQueriesStopsAndSkipsTheDeletedPass) {
    TempDir dir;
    const std::string db = callsDb(dir, 50);
    auto functions = CarverLog::functions();
    CarverSeam seam(functions);
    auto analysis = AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 6.0);
    auto callback = std::make_shared<RecordingCallback>();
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
    execSql(contacts, layout::kContacts44);
    addMimetypes(contacts);
    for (int i = 0; i < 20; ++i) addContact(contacts, "N" + std::to_string(i), {"1" + std::to_string(i)});
    const std::string sms = dir.path("mmssms.db");
    execSql(sms, layout::kSms44);
    execSql(sms, "INSERT INTO sms (thread_id, address, date, type, body) VALUES (1, '10', 1, 1, 'x');");
    auto analysis = std::make_shared<MessageAnalysis>();
    auto callback = std::make_shared<RecordingCallback>();
    setMainThreadDispatcher(nullptr);
    analysis->parse({sms}, callback, {contacts});
    analysis->cancelAnalysis();
    while (!analysis->waitUntilFinished(std::chrono::milliseconds(100))) {
    }
    EXPECT_TRUE(callback->ended());
    EXPECT_FALSE(analysis->contactAnalysis()->isAnalysing());
}

TEST(Files, MissingPathIsSkippedAndNotCreated) {
    TempDir dir;
    const std::string missing = dir.path("absent.db");
    for (int type = 0; type < 4; ++type) {
        auto callback = run(AnalysisFactory::CreateAnalysisObj(type, 17, 6.0), {missing, ""}, {missing});
        EXPECT_EQ(callback->sequence(), (std::vector<std::string>{"begin", "end"}));
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
}

TEST(Files, GarbageFileGivesNoRecords) {
    TempDir dir;
    const std::string path = dir.path("garbage.db");
    std::ofstream(path) << std::string(5000, '\x5a');
    for (int type = 0; type < 4; ++type) {
        auto callback = run(AnalysisFactory::CreateAnalysisObj(type, 17, 6.0), {path}, {path});
        EXPECT_TRUE(callback->received().empty()) << "type " << type;
    }
}

TEST(Files, RowsOnlyInTheWalAreReadAndTheFileIsLeftAsPulled) {
    TempDir dir;
    const std::string phone = dir.path("phone.db");
    execSql(phone, std::string("PRAGMA journal_mode=WAL;") + layout::kCalllog10);
    // A writer that stays open keeps the recent rows in the -wal, as on a
    // running phone; the pull copies the three files.
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(phone.c_str(), &writer), SQLITE_OK);
    sqlite3_exec(writer, "PRAGMA wal_autocheckpoint=0; INSERT INTO calls (number, date, duration, type) "
                         "VALUES ('5551', 1600000000000, 3, 2), ('5552', 1600000001000, 4, 1);",
                 nullptr, nullptr, nullptr);
    const std::string pulled = dir.path("pulled.db");
    std::filesystem::copy_file(phone, pulled);
    std::filesystem::copy_file(phone + "-wal", pulled + "-wal");
    sqlite3_close(writer);
    const std::string before = readAll(pulled);

    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 6.0), {pulled});
    auto calls = distinctChunks<callChunk>(callback->received(), false);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]->number, "5551");
    EXPECT_EQ(calls[1]->number, "5552");
    EXPECT_EQ(readAll(pulled), before);
    EXPECT_TRUE(std::filesystem::exists(pulled + "-wal"));
}

TEST(Lifecycle, ResetEmptiesTheAnalysis) {
    TempDir dir;
    const std::string db = callsDb(dir, 2);
    auto analysis = AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 6.0);
    run(analysis, {db});
    EXPECT_EQ(analysis->getItemCount(), 2u);
    analysis->reset();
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
        auto analysis = AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 6.0);
        analysis->parse({db}, callback, {});
    }
    for (int i = 0; i < 600 && !callback->ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(callback->ended());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the worker's last release
}

}  // namespace

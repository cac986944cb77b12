// Call analysis over contacts2.db, calllog.db and Samsung's logs.db, with
// existing and deleted calls.
#include <gtest/gtest.h>

#include <ctime>

#include "support.h"

using namespace dbsift;
using namespace dbsift::test;

namespace {

// One call as the analysis should deliver it: the date in whole seconds since the epoch, the
// duration in milliseconds, and the flags as the kCall constants.
struct Call {
    std::string number;
    int64_t seconds;
    uint64_t ms;
    int flags;
    std::vector<std::string> names;
};

void expectCalls(const std::vector<CallChunkPtr> &calls, const std::vector<Call> &expected, const std::string &what) {
    ASSERT_EQ(calls.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(what + " call " + std::to_string(i));
        EXPECT_EQ(calls[i]->number.value_or("<none>"), expected[i].number);
        ASSERT_TRUE(calls[i]->date.has_value());
        EXPECT_EQ(calls[i]->date->time_since_epoch().count(), expected[i].seconds);
        EXPECT_EQ(calls[i]->duration, expected[i].ms);
        EXPECT_EQ(calls[i]->callFlags, expected[i].flags);
        EXPECT_EQ(calls[i]->names, expected[i].names);
    }
}

// Four calls: incoming, outgoing with +86, missed with a name, a voicemail.
const char *kInsertCalls =
    "INSERT INTO calls (number, date, duration, type, name, countryiso) VALUES "
    "('5551000', 1500000000000, 75, 1, NULL, 'US'), ('+8613812345678', 1500000100000, 0, 2, NULL, 'CN'), "
    "('5552000', 1500000200000, 0, 3, 'Carl', 'US'), ('5553000', 1500000300000, 20, 4, NULL, 'US');";

// Derived from kInsertCalls. The millisecond date is divided by 1000 (1500000000000 gives
// 1500000000) and the duration in seconds is multiplied by 1000 (75 gives 75000). The +86 prefix
// of the CN number is dropped. Types 1 to 4 become incoming, outgoing, missed and other, and only
// the row that has a name gets one.
const std::vector<Call> kExpected = {{"5551000", 1500000000, 75000, kCallIncoming, {}},
                                     {"13812345678", 1500000100, 0, kCallOutgoing, {}},
                                     {"5552000", 1500000200, 0, kCallMissed, {"Carl"}},
                                     {"5553000", 1500000300, 20000, kCallOther, {}}};

struct LayoutCase {
    const char *name;
    std::string (*tables)();
    const char *extraRows;  // rows that are not calls, e.g. Samsung's message log entries
};

class CallLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CallLayouts, ExistingCalls) {
    TempDir dir;
    const std::string db = dir.path("calls.db");
    execSql(db, GetParam().tables());
    execSql(db, kInsertCalls);
    // An empty extraRows adds nothing. The Samsung case adds a logtype 300 row that must not
    // count, since four calls are still expected.
    if (*GetParam().extraRows) execSql(db, GetParam().extraRows);
    // Every layout gets the same ROM code and version, so the analysis has to tell the layouts
    // apart from the files themselves.
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 6.0), {db});
    expectCalls(distinctChunks<callChunk>(callback->received(), false), kExpected, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CallLayouts,
    ::testing::Values(LayoutCase{"contacts2_android44", layout::contacts44, ""},
                      LayoutCase{"contacts2_android60", layout::contacts60, ""},
                      LayoutCase{"calllog_android10", layout::calllog10, ""},
                      LayoutCase{"calllog_samsung", layout::samsungCalllog,
                                 "INSERT INTO calls (number, date, duration, type, logtype) VALUES "
                                 "('5559999', 1500000400000, 0, 1, 300);"},
                      LayoutCase{"carvable_common_layout", layout::callsCarvable, ""}),
    [](const auto &info) { return info.param.name; });

TEST(CallSamsungLogs, OnlyVoiceCallsOfLogsDb) {
    TempDir dir;
    const std::string db = dir.path("logs.db");
    execSql(db, layout::samsungLogs());
    // Only the logtype 100 rows count as voice calls here; the rows with 300 and 1000 are left
    // out, which leaves two.
    execSql(db, "INSERT INTO logs (number, date, duration, type, name, logtype) VALUES "
                "('5551000', 1500000000000, 75, 1, NULL, 100), ('5552000', 1500000100000, 0, 2, 'Dee', 100), "
                "('5553000', 1500000200000, 0, 1, NULL, 300), ('5554000', 1500000300000, 0, 1, NULL, 1000);");
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, ROM_SAMSUNG, 4.4), {db});
    expectCalls(distinctChunks<callChunk>(callback->received(), false),
                {{"5551000", 1500000000, 75000, kCallIncoming, {}}, {"5552000", 1500000100, 0, kCallOutgoing, {"Dee"}}},
                "logs.db");
}

TEST(CallFiles, BothFilesAreReadAndTheSameCallCountsTwice) {
    TempDir dir;
    const std::string contacts = dir.path("contacts2.db"), calllog = dir.path("calllog.db");
    execSql(contacts, layout::contacts10());  // no calls table any more
    execSql(calllog, layout::calllog10());
    execSql(calllog, "INSERT INTO calls (number, date, duration, type) VALUES ('5551', 1500000000000, 1, 1);");
    const std::string copy = dir.path("calllog-copy.db");
    std::filesystem::copy_file(calllog, copy);
    // calllog.db and its byte-for-byte copy each give the one call, and contacts2.db gives none.
    // The result is two calls, because equal calls from different files are not merged.
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 10.0), {contacts, calllog, copy});
    auto calls = distinctChunks<callChunk>(callback->received(), false);
    EXPECT_EQ(calls.size(), 2u);
}

TEST(CallRealFiles, AospCallLogDatabases) {
    TempDir dir;
    const std::string calllog = dir.path("calllog.db"), contacts = dir.path("contacts2.db");
    std::filesystem::copy_file(testdata("calllog-v10.db"), calllog);
    std::filesystem::copy_file(testdata("contacts2-v1109-calls.db"), contacts);
    // The first run is given only calllog.db and the second only contacts2.db. The counts and the
    // first call's fields are those of the two testdata files.
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 12.0), {calllog});
    auto calls = distinctChunks<callChunk>(callback->received(), false);
    EXPECT_EQ(calls.size(), 66u);
    callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 6.0), {contacts});
    calls = distinctChunks<callChunk>(callback->received(), false);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0]->number, "5502651111");
    // The duration is in milliseconds, so 18000 is an 18-second call.
    EXPECT_EQ(calls[0]->duration, 18000u);
}

TEST(CallRows, TypeMapping) {
    struct Case {
        const char *text;
        int flags;
    } cases[] = {{"1", 0}, {"2", 1}, {"3", 2}, {"4", -1}, {"10", -1}, {"", -1}, {"01", -1}, {"2 ", -1}};
    // Only the exact texts 1, 2 and 3 map, to 0, 1 and 2. Leading zeros, a trailing space, other
    // codes, the empty text and null all give -1.
    for (const auto &c : cases) EXPECT_EQ(CallAnalysis::ExplainGenre(c.text), c.flags) << c.text;
    EXPECT_EQ(CallAnalysis::ExplainGenre(nullptr), -1);
}

// Formats seconds in the local time zone as Y-m-d H:M:S, the form the carved date strings take
// below. Reading that text back must give the same seconds whatever the machine's zone.
std::string localText(int64_t seconds) {
    std::time_t t = seconds;
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

TEST(CallDeleted, CarvedCallsOfTheCommonLayoutAreDeliveredAsDeleted) {
    TempDir dir;
    const std::string db = dir.path("contacts2.db");
    execSql(db, layout::callsCarvable());
    execSql(db, kInsertCalls);
    // SQL returns only the other three rows afterwards, so the deleted call can reach the callback
    // only through the deleted-row pass.
    deleteRows(db, "DELETE FROM calls WHERE number = '5552000';");
    auto callback = std::make_shared<RecordingCallback>();
    // keep only calls that SQL did not deliver
    callback->keep = [](const ChunkPtr &chunk) {
        return std::dynamic_pointer_cast<callChunk>(chunk)->number == "5552000";
    };
    run(AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 4.2), {db}, {}, callback);
    auto existing = distinctChunks<callChunk>(callback->received(), false);
    EXPECT_EQ(existing.size(), 3u);
    auto deleted = distinctChunks<callChunk>(callback->received(), true);
    // At least one deleted call is required, not exactly one, and only the first is checked field
    // by field.
    ASSERT_GE(deleted.size(), 1u);
    expectCalls({deleted[0]}, {{"5552000", 1500000200, 0, kCallMissed, {"Carl"}}}, "carved");
    // Every filter call must carry the call analysis type, whichever chunk it is about.
    for (const auto &event : callback->events()) {
        if (event.what == "filter") {
            EXPECT_EQ(event.type, kAnalysisCalls);
        }
    }
}

// Replaces the library's call search with one fed from the static records, which each test sets
// before its run.
struct FakeCalls {
    struct Record {
        const char *number, *date, *duration, *name;
        int32_t type;
    };
    static inline std::vector<Record> records;
    static int search(double, AndroidROM, const char *, CallHistoryInfo **out, int *count) {
        // One extra zeroed slot means the allocation is never of size zero, even with no records.
        // count is raised by the number of records rather than set, and location stays null.
        auto *array = static_cast<CallHistoryInfo *>(calloc(records.size() + 1, sizeof(CallHistoryInfo)));
        for (size_t i = 0; i < records.size(); ++i)
            array[i] = {carvedText(records[i].number), carvedText(records[i].date), carvedText(records[i].duration),
                        carvedText(records[i].name), nullptr, records[i].type};
        *out = array;
        *count += static_cast<int>(records.size());
        return 0;
    }
    static void release(CallHistoryInfo *array, int count) {
        // location is freed too; it is null here, and freeing null does nothing.
        releaseStandIn(array, count, &CallHistoryInfo::number, &CallHistoryInfo::date, &CallHistoryInfo::duration,
                       &CallHistoryInfo::name, &CallHistoryInfo::location);
    }
};

TEST(CallDeleted, CarvedRecordsBecomeChunks) {
    const std::string when = localText(1500000000);
    // A whole record; one with an empty date and a name holding a bad byte; one with unreadable
    // date and duration and an unknown type; and one the analysis drops.
    FakeCalls::records = {
        {"+8613812345678", when.c_str(), "01:02:05", "Eve", 3},
        {"555", "", "00:00:09", "\xc3\x28", 2},
        {"556", "garbage", "xx", nullptr, 7},
        {"55\xff", when.c_str(), "00:00:01", "read at the wrong place", 1},  // skipped
    };
    CarverFunctions functions = carverDefaults();
    functions.searchCallHistory = FakeCalls::search;
    functions.freeCallHistory = FakeCalls::release;
    TempDir dir;
    const std::string db = dir.path("calllog.db");
    execSql(db, "CREATE TABLE t (x);");
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, 17, 6.0, withCarver(functions)), {db});
    auto deleted = distinctChunks<callChunk>(callback->received(), true);
    ASSERT_EQ(deleted.size(), 3u);
    EXPECT_EQ(deleted[0]->number, "+8613812345678");  // no EraseArea for carved numbers
    // 01:02:05 is 1*3600 + 2*60 + 5 = 3725 seconds, so 3725000 ms; type 3 maps to missed.
    EXPECT_EQ(deleted[0]->duration, 3725000u);
    EXPECT_EQ(deleted[0]->callFlags, kCallMissed);
    ASSERT_TRUE(deleted[0]->date);
    EXPECT_EQ(deleted[0]->date->time_since_epoch().count(), 1500000000);
    EXPECT_EQ(deleted[0]->names, std::vector<std::string>{"Eve"});
    EXPECT_FALSE(deleted[1]->date.has_value());
    // the byte that starts no UTF-8 sequence is replaced, the rest kept
    EXPECT_EQ(deleted[1]->names, std::vector<std::string>{"\xEF\xBF\xBD("});
    EXPECT_EQ(deleted[1]->duration, 9000u);
    EXPECT_EQ(deleted[1]->callFlags, kCallOutgoing);
    // The texts garbage and xx give no date and a zero duration, and type 7 falls to other.
    EXPECT_FALSE(deleted[2]->date.has_value());
    EXPECT_EQ(deleted[2]->duration, 0u);
    EXPECT_EQ(deleted[2]->callFlags, kCallOther);
    // The total is 4: the skipped record counts as well as the three that were delivered.
    EXPECT_EQ(callback->received().back().total, 4u);
}

}  // namespace

namespace {

// Each layout is read by its column names, whatever the ROM and version
// the phone reports: the deleted call comes back with every field, and the
// live ones are not reported as deleted.
class CallDeletedLayouts : public ::testing::TestWithParam<DeletedLayoutCase> {};

// Each case deletes Carl's missed call and expects exactly that one back as deleted, with the
// three others still delivered as existing.
TEST_P(CallDeletedLayouts, DeletedCallFoundWithEveryField) {
    TempDir dir;
    const std::string db = dir.path("calls.db");
    execSql(db, GetParam().tables());
    execSql(db, kInsertCalls);
    deleteRows(db, "DELETE FROM calls WHERE number = '5552000';");
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisCalls, GetParam().rom, GetParam().version), {db});
    EXPECT_EQ(distinctChunks<callChunk>(callback->received(), false).size(), 3u);
    const auto deleted = distinctChunks<callChunk>(callback->received(), true);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0]->number, "5552000");
    EXPECT_EQ(deleted[0]->names, std::vector<std::string>{"Carl"});
    EXPECT_EQ(deleted[0]->callFlags, kCallMissed);
    EXPECT_EQ(deleted[0]->duration, 0u);
    ASSERT_TRUE(deleted[0]->date);
    EXPECT_EQ(deleted[0]->date->time_since_epoch().count(), 1500000200);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CallDeletedLayouts,
    ::testing::Values(DeletedLayoutCase{"common_layout_generic", layout::callsCarvable, 17, 4.2, true},
                      DeletedLayoutCase{"common_layout_huawei", layout::callsCarvable, ROM_HUAWEI, 4.2, true},
                      DeletedLayoutCase{"contacts2_android44", layout::contacts44, 17, 4.4, true},
                      DeletedLayoutCase{"contacts2_android60", layout::contacts60, 17, 6.0, true},
                      DeletedLayoutCase{"calllog_android10", layout::calllog10, 17, 10.0, true},
                      DeletedLayoutCase{"calllog_samsung", layout::samsungCalllog, ROM_SAMSUNG, 10.0, true}),
    [](const auto &info) { return info.param.name; });

}  // namespace

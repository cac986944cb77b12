// Message analysis over mmssms.db in each layout, names from contacts2.db,
// existing and deleted messages.
#include <gtest/gtest.h>

#include <ctime>

#include "support.h"

using namespace dbsift;
using namespace dbsift::test;

namespace {

// Builds a contacts2.db with two people, giving Li Wei two spellings of one number. The tests
// below expect both addresses of thread 5 to come out as the single number 13812345678 with this
// name.
std::string contactsDb(const TempDir &dir) {
    const std::string db = dir.path("contacts2.db");
    execSql(db, layout::contacts44());
    addMimetypes(db);
    addContact(db, "Li Wei", {"+86 138 1234 5678", "13812345678"});
    addContact(db, "Bob", {"5550100"});
    return db;
}

// Thread 5: two numbers that differ only by spaces; thread 7: Bob.
const char *kInsertSms =
    "INSERT INTO sms (thread_id, address, date, type, body) VALUES "
    "(5, '+86 138 1234 5678', 1500000000000, 1, 'hello'), "
    "(7, '5550100', 1500000050000, 2, 'to bob'), "
    "(5, '+8613812345678', 1500000100000, 2, 'reply'), "
    "(NULL, '999', 1500000150000, 1, 'no thread'), "
    "(5, '+8613812345678', 1500000200000, 3, 'draft');";

struct LayoutCase {
    const char *name;
    std::string (*tables)();
};

class MessageLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MessageLayouts, ConversationsPerThreadWithNames) {
    TempDir dir;
    const std::string contacts = contactsDb(dir);
    const std::string sms = dir.path("mmssms.db");
    execSql(sms, GetParam().tables());
    execSql(sms, kInsertSms);
    auto callback = std::make_shared<RecordingCallback>();
    // Refuses every chunk offered to the filter, so the four deliveries counted below come from
    // the live rows the SQL returns.
    callback->keep = [](const ChunkPtr &) { return false; };
    // The factory takes the ROM (17) and the phone's version (6.0). At 5.0 and above no live
    // message is reported as deleted.
    auto analysis = AnalysisFactory::CreateAnalysisObj(kAnalysisMessages, 17, 6.0);
    run(analysis, {sms}, {contacts}, callback);

    auto received = callback->received();
    // Of the five rows in kInsertSms, the one with a NULL thread_id makes no delivery, which
    // leaves 4.
    ASSERT_EQ(received.size(), 4u);  // one delivery per message; the NULL thread is dropped
    // Collapses the deliveries into the distinct chunks that are not deleted. A thread's messages
    // are delivered one after another, so thread 5 comes first and thread 7 second.
    auto conversations = distinctChunks<MessageChunk>(received, false);
    ASSERT_EQ(conversations.size(), 2u);
    const auto &five = conversations[0];
    EXPECT_EQ(five->sessionID, 5);
    // '+86 138 1234 5678' and '+8613812345678' are one entry: the spaces and the +86 prefix are
    // gone.
    EXPECT_EQ(five->numbers, std::vector<std::string>{"13812345678"});
    EXPECT_EQ(five->names, std::vector<std::string>{"Li Wei"});
    ASSERT_EQ(five->contextsCount(), 3u);
    EXPECT_EQ(five->msgContext(0), "hello");
    EXPECT_EQ(five->msgDirectionType(0), kDirectionReceived);
    EXPECT_EQ(five->msgContext(1), "reply");
    EXPECT_EQ(five->msgDirectionType(1), kDirectionSent);
    // The draft has type 3. The rows keep their date order: hello at …000, reply at …100, draft at
    // …200.
    EXPECT_EQ(five->msgDirectionType(2), kDirectionOther);  // draft
    EXPECT_EQ(five->msgContextType(0), 0);
    // The date column holds milliseconds. 1500000000000 ms becomes 1500000000 seconds.
    EXPECT_EQ(five->datetime(0)->time_since_epoch().count(), 1500000000);
    // An index past the last message gives nullopt and -1 rather than failing.
    EXPECT_EQ(five->msgContext(3), std::nullopt);
    EXPECT_EQ(five->msgDirectionType(3), -1);
    const auto &seven = conversations[1];
    EXPECT_EQ(seven->numbers, std::vector<std::string>{"5550100"});
    EXPECT_EQ(seven->names, std::vector<std::string>{"Bob"});
    // delivered once per message, growing
    EXPECT_EQ(std::dynamic_pointer_cast<MessageChunk>(received[0].state)->contextsCount(), 1u);
    // The same chunk object is delivered again as it grows, so the pointers compare equal.
    EXPECT_EQ(received[1].chunk, received[0].chunk);
    EXPECT_EQ(received[3].chunk, seven);
    // total counts all five rows read, the dropped NULL-thread row included.
    EXPECT_EQ(received[0].total, 5u);
    // the inner contact analysis ran to its end first
    auto message = std::dynamic_pointer_cast<MessageAnalysis>(analysis);
    // The message analysis runs its contact analysis over contacts2.db to the end before names are
    // assigned. It holds at least the two contacts added above.
    EXPECT_FALSE(message->contactAnalysis()->isAnalysing());
    EXPECT_GE(message->contactAnalysis()->getItemCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MessageLayouts,
                         ::testing::Values(LayoutCase{"android44", layout::sms44},
                                           LayoutCase{"android50", layout::sms50},
                                           LayoutCase{"samsung", layout::smsSamsung}),
                         [](const auto &info) { return info.param.name; });

// ExplainGenre maps type 1 to 0 (received), 2 to 1 (sent) and 6 to 2. Every other value, drafts
// (3) and negatives included, maps to -1.
TEST(MessageRows, DirectionMapping) {
    struct Case {
        int64_t type;
        int direction;
    } cases[] = {{1, 0}, {2, 1}, {6, 2}, {3, -1}, {4, -1}, {5, -1}, {0, -1}, {7, -1}, {-1, -1}};
    for (const auto &c : cases) EXPECT_EQ(MessageAnalysis::ExplainGenre(c.type), c.direction) << c.type;
}

// An empty contacts path still yields both conversations, only without names.
TEST(MessageRows, WithoutContactsDatabaseNoNames) {
    TempDir dir;
    const std::string sms = dir.path("mmssms.db");
    execSql(sms, layout::sms44());
    execSql(sms, kInsertSms);
    auto callback = run(AnalysisFactory::CreateAnalysisObj(kAnalysisMessages, 17, 6.0), {sms}, {""});
    auto conversations = distinctChunks<MessageChunk>(callback->received(), false);
    ASSERT_EQ(conversations.size(), 2u);
    EXPECT_TRUE(conversations[0]->names.empty());
}

TEST(MessageDeleted, CarvedMessagesOfA44DatabaseAreDeliveredAsDeleted) {
    TempDir dir;
    const std::string contacts = contactsDb(dir);
    const std::string sms = dir.path("mmssms.db");
    execSql(sms, layout::sms44());
    execSql(sms, kInsertSms);
    // deleteRows keeps the deleted bytes in the file, so Bob's message in thread 7 can be carved
    // back.
    deleteRows(sms, "DELETE FROM sms WHERE thread_id = 7;");
    auto callback = std::make_shared<RecordingCallback>();
    // keep the carved messages SQL no longer returns
    callback->keep = [](const ChunkPtr &chunk) {
        auto probe = std::dynamic_pointer_cast<MessageChunk>(chunk);
        return probe->contextsCount() == 1 && probe->msgContext(0) == "to bob";
    };
    // Version 4.4 selects the 4.x path, on which the fixed-column carver runs besides the
    // column-name reading.
    run(AnalysisFactory::CreateAnalysisObj(kAnalysisMessages, 17, 4.4), {sms}, {contacts}, callback);
    auto existing = distinctChunks<MessageChunk>(callback->received(), false);
    ASSERT_EQ(existing.size(), 1u);
    auto deleted = distinctChunks<MessageChunk>(callback->received(), true);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0]->numbers, std::vector<std::string>{"5550100"});
    ASSERT_GE(deleted[0]->contextsCount(), 1u);
    EXPECT_EQ(deleted[0]->msgContext(0), "to bob");
    EXPECT_EQ(deleted[0]->msgDirectionType(0), kDirectionSent);
    // 1500000050000 ms in the row becomes 1500000050 seconds.
    EXPECT_EQ(deleted[0]->datetime(0)->time_since_epoch().count(), 1500000050);
}

// Formats seconds as local time "YYYY-MM-DD HH:MM:SS", the text form of a carved date. The test
// below expects 1500000000 back, so carved dates are read as local time.
std::string localText(int64_t seconds) {
    std::time_t t = seconds;
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Replaces the carver's SMS search and release. records is static because plain function pointers
// cannot capture state.
struct FakeSms {
    struct Record {
        const char *address, *date, *body;
        int32_t type;
    };
    static inline std::vector<Record> records;
    // Allocates one zeroed entry more than there are records and copies each text through
    // carvedText, leaving the first pointer null. It adds to *count instead of setting it and
    // returns 0.
    static int search(double, AndroidROM, const char *, SmsInfo **out, int *count) {
        auto *array = static_cast<SmsInfo *>(calloc(records.size() + 1, sizeof(SmsInfo)));
        for (size_t i = 0; i < records.size(); ++i)
            array[i] = {nullptr, carvedText(records[i].address), carvedText(records[i].date),
                        carvedText(records[i].body), records[i].type, 0};
        *out = array;
        *count += static_cast<int>(records.size());
        return 0;
    }
    // Hands the array and its four text members to releaseStandIn.
    static void release(SmsInfo *array, int count) {
        releaseStandIn(array, count, &SmsInfo::name, &SmsInfo::address, &SmsInfo::date, &SmsInfo::body);
    }
};

TEST(MessageDeleted, CarvedMessagesGatherPerNumber) {
    const std::string when = localText(1500000000);
    FakeSms::records = {
        {"5551", when.c_str(), "one", 1},  {"5552", when.c_str(), "other", 2}, {"5551", "", "two", 2},
        {"5551", when.c_str(), "drop me", 1}, {"5551", when.c_str(), "\xff bad", 1}, {"\xff", when.c_str(), "x", 1},
        {nullptr, when.c_str(), "no address", 6}, {"5551", when.c_str(), "three", 6},
        {"\x0f+5551", when.c_str(), "shifted", 1},  // a control character: read at the wrong place
    };
    // Starts from carverDefaults and swaps in only the SMS pair, which withCarver passes to the
    // factory.
    CarverFunctions functions = carverDefaults();
    functions.searchSms = FakeSms::search;
    functions.freeSms = FakeSms::release;
    TempDir dir;
    const std::string sms = dir.path("mmssms.db");
    // The database holds only an unrelated table, so every delivery comes from FakeSms and is
    // marked deleted.
    execSql(sms, "CREATE TABLE t (x);");
    auto callback = std::make_shared<RecordingCallback>();
    // Refuses only the "drop me" probe; it is still judged but never delivered.
    callback->keep = [](const ChunkPtr &chunk) {
        return std::dynamic_pointer_cast<MessageChunk>(chunk)->msgContext(0) != "drop me";
    };
    auto analysis = AnalysisFactory::CreateAnalysisObj(kAnalysisMessages, 17, 6.0, withCarver(functions));
    run(analysis, {sms}, {}, callback);

    // every probe holds one message, under the conversation's number
    std::vector<std::string> judged;
    // Only records that pass the UTF-8 and control-character checks reach the filter: 7 of the 9.
    for (const auto &event : callback->events()) {
        if (event.what != "filter") continue;
        auto probe = std::dynamic_pointer_cast<MessageChunk>(event.state);
        EXPECT_EQ(probe->contextsCount(), 1u);
        EXPECT_TRUE(probe->isDeleted);
        judged.push_back(*probe->msgContext(0));
    }
    // a body with bytes that are not UTF-8 keeps the rest, the bad bytes
    // replaced by U+FFFD; an address that is not UTF-8 was read at the
    // wrong place, and its record ("x") is skipped, as is one whose address
    // holds a control character
    EXPECT_EQ(judged, (std::vector<std::string>{"one", "other", "two", "drop me", "\xEF\xBF\xBD bad",
                                                "no address", "three"}));

    auto received = callback->received();
    // 9 records, less the 2 skipped and the 1 refused, gives 6 deliveries.
    ASSERT_EQ(received.size(), 6u);
    auto conversations = distinctChunks<MessageChunk>(received, true);
    // 5551 (one, two, bad, three), 5552 (other) and the addressless record, in the order of their
    // first delivery.
    ASSERT_EQ(conversations.size(), 3u);
    const auto &first = conversations[0];
    EXPECT_EQ(first->numbers, std::vector<std::string>{"5551"});
    ASSERT_EQ(first->contextsCount(), 4u);
    EXPECT_EQ(first->msgContext(0), "one");
    EXPECT_EQ(first->msgContext(1), "two");
    EXPECT_FALSE(first->datetime(1).has_value());  // empty date text
    EXPECT_EQ(first->msgContext(2), "\xEF\xBF\xBD bad");
    EXPECT_EQ(first->msgContext(3), "three");
    EXPECT_EQ(first->msgDirectionType(3), kDirectionQueued);
    EXPECT_EQ(first->datetime(0)->time_since_epoch().count(), 1500000000);
    EXPECT_TRUE(conversations[2]->numbers.empty());  // no address: a conversation of its own
    // the conversation is in datas once per kept message
    size_t times = 0;
    // datas lists a conversation once for each kept message, not once per chunk.
    for (size_t i = 0; i < analysis->getItemCount(); ++i) times += analysis->getItem(i) == first;
    EXPECT_EQ(times, 4u);
    size_t deliveries = 0;
    for (const auto &event : received) deliveries += event.chunk == first;
    EXPECT_EQ(deliveries, 4u);
    // total is the 9 records the search returned, the skipped ones included.
    EXPECT_EQ(received.back().total, 9u);
}

}  // namespace

namespace {

// Each layout is read by its column names, whatever the ROM and version
// the phone reports: the deleted message comes back with every field. From
// 5.0 on no live message is reported as deleted; on 4.x the fixed-column
// carver's records are added too, live copies among them (the scan's filter
// drops those).
class MessageDeletedLayouts : public ::testing::TestWithParam<DeletedLayoutCase> {};

TEST_P(MessageDeletedLayouts, DeletedMessageFoundWithEveryField) {
    TempDir dir;
    const std::string sms = dir.path("mmssms.db");
    execSql(sms, GetParam().tables());
    execSql(sms, kInsertSms);
    deleteRows(sms, "DELETE FROM sms WHERE thread_id = 7;");
    auto callback =
        run(AnalysisFactory::CreateAnalysisObj(kAnalysisMessages, GetParam().rom, GetParam().version), {sms});
    // Only thread 5 is still live.
    EXPECT_EQ(distinctChunks<MessageChunk>(callback->received(), false).size(), 1u);
    const auto deleted = distinctChunks<MessageChunk>(callback->received(), true);
    // On 4.x the carver can add deleted chunks for live copies, so Bob's chunk is picked by number
    // rather than by position.
    if (GetParam().version >= 5) EXPECT_EQ(deleted.size(), 1u);
    MessageChunkPtr bob;
    for (const auto &chunk : deleted)
        if (chunk->numbers == std::vector<std::string>{"5550100"}) bob = chunk;
    ASSERT_TRUE(bob);
    ASSERT_EQ(bob->contextsCount(), 1u);
    EXPECT_EQ(bob->msgContext(0), "to bob");
    EXPECT_EQ(bob->msgDirectionType(0), kDirectionSent);
    ASSERT_TRUE(bob->datetime(0));
    EXPECT_EQ(bob->datetime(0)->time_since_epoch().count(), 1500000050);
}

// ROM 17 runs with both a 4.4 and a 6.0 version, and the Huawei and Samsung ROMs each run with one
// layout.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MessageDeletedLayouts,
    ::testing::Values(DeletedLayoutCase{"android44", layout::sms44, 17, 4.4, true},
                      DeletedLayoutCase{"android50", layout::sms50, 17, 6.0, true},
                      DeletedLayoutCase{"android44_huawei", layout::sms44, ROM_HUAWEI, 4.4, true},
                      DeletedLayoutCase{"samsung", layout::smsSamsung, ROM_SAMSUNG, 6.0, true}),
    [](const auto &info) { return info.param.name; });

}  // namespace

/*
 * Tests how dbsift analysis chunks become Sv records, and how SvChunkMerge filters deleted chunks
 * and forwards records to a callback. ReadsRecords checks that missing chunk fields become empty
 * optionals or -1, and that a start index trims leading messages. The fixture collects every
 * forwarded (result type, item) pair in order, so the merge tests can see exactly what reached the
 * processors. The filter tests pass the analysis list along with each deleted chunk. The merge
 * tests feed chunks through receive, including repeats, and use reset to begin a new scan.
 */
#include <gtest/gtest.h>

#include <dbsift/analysis.h>

#include "results/SvResultTypes.h"
#include "scan/SvChunkMerge.h"

namespace {

// Builds a dbsift date from whole seconds since the epoch; the test below reads the same count
// back through toSecsSinceEpoch.
dbsift::Date at(int64_t seconds)
{
    return dbsift::Date(std::chrono::seconds(seconds));
}

// Makes a call chunk that is deleted by default. Passing false gives an existing call, which the
// filter learns from the analysis list.
std::shared_ptr<dbsift::callChunk> call(const char *number, int64_t seconds, bool deleted = true)
{
    auto chunk = std::make_shared<dbsift::callChunk>();
    chunk->number = number;
    chunk->date = at(seconds);
    chunk->isDeleted = deleted;
    return chunk;
}

TEST(ChunkMerge, ReadsRecords)
{
    dbsift::MessageChunk chat;
    chat.title = "";
    chat.names = {"Ann"};
    chat.numbers = {"1", "2"};
    chat.isDeleted = true;
    // Three contexts with only the middle one filled, so index 0 shows how an empty context reads
    // and index 1 how a full one does.
    chat.contexts.resize(3);
    chat.contexts[1].datetime = at(1400000000);
    chat.contexts[1].context = "h\xc3\xa9";
    chat.contexts[1].contextType = 0;
    // Direction 2 is expected to count as sent through isSend, while the empty context's -1 does
    // not.
    chat.contexts[1].directionType = 2;

    SvConversationRecord all = SvConversationRecordOf(chat);
    EXPECT_TRUE(all.isDeleted);
    EXPECT_EQ(all.title, QString(""));
    EXPECT_EQ(all.names, QStringList{"Ann"});
    EXPECT_EQ(all.numbers, (QStringList{"1", "2"}));
    ASSERT_EQ(all.messages.size(), 3u);
    const SvMessageRecord &missing = all.messages[0];
    EXPECT_FALSE(missing.date.has_value());
    EXPECT_FALSE(missing.content.has_value());
    EXPECT_EQ(missing.contentType, -1);
    EXPECT_EQ(missing.direction, -1);
    EXPECT_FALSE(missing.isSend());

    // A start index of 1 drops the first context, leaving 2 of 3. An index of 9, past the end,
    // gives no messages rather than failing.
    SvConversationRecord tail = SvConversationRecordOf(chat, 1);
    ASSERT_EQ(tail.messages.size(), 2u);
    EXPECT_EQ(tail.messages[0].content, QString::fromUtf8("h\xc3\xa9"));
    EXPECT_EQ(tail.messages[0].date->toSecsSinceEpoch(), 1400000000);
    EXPECT_TRUE(tail.messages[0].isSend());
    EXPECT_TRUE(SvConversationRecordOf(chat, 9).messages.empty());

    // A default call chunk has no date or number; these read as empty optionals, and its flags
    // read as -1.
    SvCallRecord noDate = SvCallRecordOf(dbsift::callChunk());
    EXPECT_FALSE(noDate.date.has_value());
    EXPECT_FALSE(noDate.number.has_value());
    EXPECT_EQ(noDate.callFlags, -1);

    dbsift::ContactChunk person;
    // One address entry of email kind with no third field; the record maps the kind to
    // SvEntryEmail and keeps the address text.
    person.addressInfo = {{"a@b", dbsift::kAddressEmail, std::nullopt}};
    SvContactRecord contact = SvContactRecordOf(person);
    EXPECT_FALSE(contact.name.has_value());
    ASSERT_EQ(contact.entries.size(), 1u);
    EXPECT_EQ(contact.entries[0].type, int(SvEntryEmail));
    EXPECT_EQ(contact.entries[0].address, QString("a@b"));
}

// Each test gets a fresh SvChunkMerge whose delivery callback records, in order, the result type
// and the item it forwards.
class ChunkMergeFilter : public ::testing::Test {
protected:
    std::vector<std::pair<unsigned, SvDataItemPtr>> delivered;
    SvChunkMerge merge{[this](unsigned type, const SvDataItemPtr &item) { delivered.push_back({type, item}); }};
};

// The filter builds its knowledge of existing calls from the list passed with each question, not
// from earlier lists. A deleted call equal to an existing one is rejected (false); any other call
// passes (true).
TEST_F(ChunkMergeFilter, LearnsEachAnalysisListAnew)
{
    const int64_t when = 1400000000;
    dbsift::ChunkList calls = {call("5550100", when, false)};
    // Same number and date as the existing call, so it is rejected as a duplicate.
    EXPECT_FALSE(merge.deletedDataFilter(dbsift::kAnalysisCalls, call("5550100", when), calls));
    EXPECT_TRUE(merge.deletedDataFilter(dbsift::kAnalysisCalls, call("5550101", when), calls));
    /* Entries appended later are learnt at the next question. */
    calls.push_back(call("5550101", when));
    EXPECT_FALSE(merge.deletedDataFilter(dbsift::kAnalysisCalls, call("5550101", when), calls));

    /* Another stage, then a later call analysis with its own list. */
    dbsift::ChunkList contacts;
    EXPECT_TRUE(merge.deletedDataFilter(dbsift::kAnalysisContacts, std::make_shared<dbsift::ContactChunk>(), contacts));
    dbsift::ChunkList later = {call("5550199", when, false)};
    // A new call list that lacks the earlier number replaces what was known, so the deleted call
    // passes.
    EXPECT_TRUE(merge.deletedDataFilter(dbsift::kAnalysisCalls, call("5550100", when), later));

    /* The same analysis's list emptied and refilled. */
    dbsift::ChunkList refilled = {call("5550100", when, false)};
    // Changing the contents of the list under the same analysis is also noticed: the first check
    // rejects, and the check after the list changes accepts.
    EXPECT_FALSE(merge.deletedDataFilter(dbsift::kAnalysisCalls, call("5550100", when), refilled));
    refilled = {call("5550199", when, false)};
    EXPECT_TRUE(merge.deletedDataFilter(dbsift::kAnalysisCalls, call("5550100", when), refilled));
}

// Type 7 is no known analysis, and a call chunk under the message analysis is not a message, so
// the filter lets both through. receive delivers nothing for these, for a call chunk under
// contacts, or for a null item.
TEST_F(ChunkMergeFilter, UnknownKindsPassUntouched)
{
    dbsift::ChunkList none;
    EXPECT_TRUE(merge.deletedDataFilter(7, call("+1", 0), none));
    /* A record of another kind than its analysis type is not judged. */
    EXPECT_TRUE(merge.deletedDataFilter(dbsift::kAnalysisMessages, call("+1", 0), none));
    merge.receive(7, call("1", 0));
    merge.receive(dbsift::kAnalysisContacts, call("1", 0));
    merge.receive(dbsift::kAnalysisCalls, nullptr);
    EXPECT_TRUE(delivered.empty());
}

// Each analysis type maps to its own result type: calls, contacts, messages and WhatsApp. The same
// conversation object received twice is delivered once, so five receives give four deliveries.
TEST_F(ChunkMergeFilter, RecordsReachTheirProcessors)
{
    auto conversation = std::make_shared<dbsift::MessageChunk>();
    conversation->numbers = {"5550100"};
    conversation->contexts.push_back({at(1400000000), 0, 0, std::string("hi")});
    auto contact = std::make_shared<dbsift::ContactChunk>();
    contact->name = "Ann";

    merge.receive(dbsift::kAnalysisCalls, call("5550100", 1400000000, false));
    merge.receive(dbsift::kAnalysisContacts, contact);
    merge.receive(dbsift::kAnalysisMessages, conversation);
    merge.receive(dbsift::kAnalysisMessages, conversation); /* the same record again */
    // A copy with the same content, received under another analysis, is still delivered
    // separately.
    auto chat = std::make_shared<dbsift::MessageChunk>(*conversation);
    merge.receive(dbsift::kAnalysisWhatsapp, chat);
    ASSERT_EQ(delivered.size(), 4u);
    const unsigned types[] = {SvResultCall, SvResultContact, SvResultMessages, SvResultWhatsApp};
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(delivered[i].first, types[i]) << i;
    // merge() exposes what was delivered, and the one contact is there.
    EXPECT_EQ(merge.merge().deliveredContacts().size(), 1u);

    // reset forgets delivered records and contacts, so the same conversation object is delivered
    // again as the fifth item.
    merge.reset();
    merge.receive(dbsift::kAnalysisMessages, conversation); /* a new scan shows it again */
    EXPECT_EQ(delivered.size(), 5u);
    EXPECT_TRUE(merge.merge().deliveredContacts().empty());
}

// One conversation object received again and again as it grows is delivered only once. The
// MessagesInfo already delivered gains just the messages added since the last receive.
TEST_F(ChunkMergeFilter, ConversationsGrowByTheirNewMessages)
{
    auto conversation = std::make_shared<dbsift::MessageChunk>();
    conversation->numbers = {"5550100"};
    auto add = [&](const char *text) { conversation->contexts.push_back({at(1400000000), 0, 0, std::string(text)}); };
    auto texts = [&] {
        QStringList list;
        // Reads the first and only delivered item, so it shows whatever receive has appended to it
        // since.
        for (const MessageInfoPtr &message : std::dynamic_pointer_cast<MessagesInfo>(delivered.at(0).second)->messages())
            list.append(message->content());
        return list;
    };
    for (const char *text : {"a", "b", "c"}) {
        add(text);
        merge.receive(dbsift::kAnalysisMessages, conversation);
    }
    EXPECT_EQ(texts(), (QStringList{"a", "b", "c"}));
    merge.receive(dbsift::kAnalysisMessages, conversation); /* reported again unchanged */
    EXPECT_EQ(texts(), (QStringList{"a", "b", "c"}));

    // With fewer contexts than before, the merge cannot simply append, so the messages are read
    // again from the start: b, c instead of a, b, c.
    conversation->contexts.erase(conversation->contexts.begin()); /* shrank: read whole again */
    merge.receive(dbsift::kAnalysisMessages, conversation);
    EXPECT_EQ(texts(), (QStringList{"b", "c"}));
    add("d");
    merge.receive(dbsift::kAnalysisMessages, conversation);
    EXPECT_EQ(texts(), (QStringList{"b", "c", "d"}));
    // All the growth landed on one delivered item; no second delivery was made.
    EXPECT_EQ(delivered.size(), 1u);
}

} // namespace

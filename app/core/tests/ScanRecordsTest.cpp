// The filter of deleted records and the processors that turn analysis
// records into result items.
#include <gtest/gtest.h>

#include <QDateTime>

#include <chrono>
#include <vector>

#include "results/SvResultTypes.h"
#include "scan/SvChunkMerge.h"

namespace {

using dbsift::Date;

// Keeps only whole seconds since the epoch, so any milliseconds in `time` are dropped.
Date at(const QDateTime &time)
{
    return Date(std::chrono::seconds(time.toSecsSinceEpoch()));
}

/* 2008-09-01 00:00:00 local time, shifted by seconds. */
Date fromEarliest(qint64 seconds)
{
    // The base instant is in local time, so the resulting Date depends on the machine's time zone.
    // The filter cases expect offset 0 to be accepted and offset -1 to be rejected, which makes
    // this instant the filter's lower bound.
    return at(QDateTime(QDate(2008, 9, 1), QTime(0, 0)).addSecs(seconds));
}

// Builds an outgoing call lasting 61500, which ExistingRecordsGrowInPlace expects to read back as
// 61.0 seconds. The call is marked deleted unless `deleted` is false.
std::shared_ptr<dbsift::callChunk> call(const char *number, Date date, bool deleted = true)
{
    auto c = std::make_shared<dbsift::callChunk>();
    c->number = number;
    c->date = date;
    c->callFlags = dbsift::kCallOutgoing;
    c->duration = 61500;
    c->isDeleted = deleted;
    return c;
}

// Each (type, address) pair becomes one addressInfo entry. The DeletedContacts expectations treat
// type 0 as a phone number and type 1 as an email.
std::shared_ptr<dbsift::ContactChunk> contact(std::optional<std::string> name,
                                              std::vector<std::pair<int, std::string>> entries, bool deleted)
{
    auto c = std::make_shared<dbsift::ContactChunk>();
    c->name = std::move(name);
    for (auto &[type, address] : entries)
        c->addressInfo.push_back({address, type, std::nullopt});
    c->isDeleted = deleted;
    return c;
}

// Builds a conversation from its participants' numbers and its message contexts, flagged deleted
// or live.
std::shared_ptr<dbsift::MessageChunk> conversation(std::vector<std::string> numbers,
                                                   std::vector<dbsift::MessageContext> messages, bool deleted)
{
    auto c = std::make_shared<dbsift::MessageChunk>();
    c->numbers = std::move(numbers);
    c->contexts = std::move(messages);
    c->isDeleted = deleted;
    return c;
}

// Every message is dated 400 days after the earliest date, so it always falls inside the filter's
// range. The case names treat type 0 as text and type 1 as a picture, and messages are sent unless
// told otherwise.
dbsift::MessageContext text(const std::string &content, int type = 0, int direction = dbsift::kDirectionSent)
{
    return {fromEarliest(86400 * 400), direction, type, content};
}

// Collects each delivery in arrival order, so tests can index items by when they came. The lambda
// captures `this`, so a Delivered must outlive any merge that holds its delivery.
class Delivered {
public:
    SvRecordMerge::Delivery deliver()
    {
        return [this](unsigned type, const SvDataItemPtr &item) { items.push_back({type, item}); };
    }
    struct One {
        unsigned type;
        SvDataItemPtr item;
    };
    std::vector<One> items;
};

TEST(ScanRecords, DeletedCallFilter)
{
    Date inRange = fromEarliest(86400);
    Date tomorrow = at(QDateTime::currentDateTime().addDays(1));
    struct Case {
        const char *what;
        std::shared_ptr<dbsift::callChunk> call;
        bool accepted;
    };
    // Clearing the optional number, or the date below, is how the test builds a record that lacks
    // the field.
    auto noNumber = call("1", inRange);
    noNumber->number.reset();
    auto noDate = call("1", inRange);
    noDate->date.reset();
    const Case cases[] = {
        {"plus sign", call("+447700900988", inRange), false},
        {"digits and a hyphen", call("0770-0900988", inRange), true},
        {"spaces around are trimmed", call(" 07700900988\n", inRange), true},
        {"a space inside", call("07700 900988", inRange), false},
        {"no number", noNumber, false},
        {"no date", noDate, false},
        {"one second before the earliest date", call("123", fromEarliest(-1)), false},
        {"exactly the earliest date", call("123", fromEarliest(0)), true},
        {"tomorrow", call("123", tomorrow), false},
    };
    // The delivery does nothing here because deletedDataFilter is called directly. Type 0 selects
    // the call rules, and the empty list means nothing has been accepted yet.
    SvChunkMerge merge([](unsigned, const SvDataItemPtr &) {});
    for (const Case &c : cases)
        EXPECT_EQ(merge.deletedDataFilter(0, c.call, {}), c.accepted) << c.what;

    /* The second of two equal calls meets the first among the accepted. */
    auto first = call("123", inRange), second = call("123", inRange);
    EXPECT_TRUE(merge.deletedDataFilter(0, first, {}));
    // `second` matches `first` in number, date and duration, so it is rejected once `first` is
    // among the accepted records.
    EXPECT_FALSE(merge.deletedDataFilter(0, second, {first}));
    // The duration becomes 62500, so the two calls no longer match.
    second->duration += 1000;
    EXPECT_TRUE(merge.deletedDataFilter(0, second, {first})) << "a different length is another call";
}

TEST(ScanRecords, DeletedMessageFilter)
{
    struct Case {
        const char *what;
        std::shared_ptr<dbsift::MessageChunk> record;
        bool accepted;
    };
    const Case cases[] = {
        {"plain text", conversation({"123"}, {text("See you")}, true), true},
        {"no numbers", conversation({}, {text("See you")}, true), false},
        {"only blank numbers", conversation({" ", "\n"}, {text("See you")}, true), false},
        {"picture first", conversation({"123"}, {text("See you", 1)}, true), false},
        {"empty text", conversation({"123"}, {text("")}, true), false},
        {"begins with a tab", conversation({"123"}, {text("\tSee you")}, true), false},
        {"begins with DEL", conversation({"123"}, {text("\x7fSee you")}, true), false},
        {"no messages", conversation({"123"}, {}, true), false},
    };
    // Type 2 selects the message rules. Each case names the one thing that makes a deleted
    // conversation rejected, or plain text when it is accepted.
    SvChunkMerge merge([](unsigned, const SvDataItemPtr &) {});
    for (const Case &c : cases)
        EXPECT_EQ(merge.deletedDataFilter(2, c.record, {}), c.accepted) << c.what;

    // The live conversation is under 456 and the deleted ones are under 123. A deleted sent "See
    // you" is still rejected, and only a change of direction lets it through.
    auto live = conversation({"456"}, {text("Hello", 0, dbsift::kDirectionReceived), text("See you")}, false);
    EXPECT_FALSE(merge.deletedDataFilter(2, conversation({"123"}, {text("See you")}, true), {live}))
        << "the same message is already shown";
    EXPECT_TRUE(merge.deletedDataFilter(2, conversation({"123"}, {text("See you", 0, dbsift::kDirectionReceived)}, true),
                                        {live}))
        << "received, not sent";
}

TEST(ScanRecords, DeletedContacts)
{
    // The UTF-8 no-break space. The second case expects it to be removed, so "0770", nbsp, "0900"
    // yields "07700900".
    const std::string nbsp = "\xc2\xa0";
    struct Case {
        const char *what;
        std::shared_ptr<dbsift::ContactChunk> record;
        bool delivered;
        QString name;
        QStringList phones;
        QStringList emails;
    };
    // "$& @" joins alternative values inside one field. The name keeps only its first part, while
    // addresses are split, stripped and deduplicated, so "222$& @222" gives one "222".
    const Case cases[] = {
        {"joined names keep the first", contact("Ann Lee$& @Ann Leigh", {{0, "111"}}, true), true, "Ann Lee", {"111"}, {}},
        {"no-break space and separator",
         contact("Bo", {{0, "0770" + nbsp + "0900$& @0770 0900"}}, true), true, "Bo", {"07700900", "0770 0900"}, {}},
        {"repeats once", contact("Cy", {{0, "222$& @222"}, {1, "c@x$& @c@x"}}, true), true, "Cy", {"222"}, {"c@x"}},
        {"blank name and no number", contact(" ", {{1, "e@x"}}, true), false, {}, {}, {}},
        {"adds a number to the live contact", contact("Live Person", {{0, "100"}, {0, "300"}}, true), true,
         "Live Person", {"300"}, {}},
        {"nothing beyond the live contact", contact("Live Person", {{0, "200"}, {0, "100"}, {1, "live@x"}}, true),
         false, {}, {}, {}},
    };
    for (const Case &c : cases) {
        Delivered delivered;
        SvChunkMerge merge(delivered.deliver());
        // Every case starts a fresh merge that first receives the live contact (100, 200, live@x),
        // so items[0] is always the live contact. A deleted one, if delivered, is items[1] and
        // carries only what the live one lacks, such as "300".
        merge.receive(1, contact("Live Person", {{0, "100"}, {0, "200"}, {1, "live@x"}}, false));
        merge.receive(1, c.record);
        ASSERT_EQ(delivered.items.size(), c.delivered ? 2u : 1u) << c.what;
        if (!c.delivered)
            continue;
        auto item = std::static_pointer_cast<ContactInfo>(delivered.items[1].item);
        EXPECT_EQ(delivered.items[1].type, SvResultContact);
        EXPECT_TRUE(item->isDeleted());
        EXPECT_EQ(item->name(), c.name) << c.what;
        EXPECT_EQ(item->phoneNumber().value_or(QStringList()), c.phones) << c.what;
        EXPECT_EQ(item->email().has_value(), !c.emails.isEmpty()) << c.what;
        EXPECT_EQ(item->email().value_or(QStringList()), c.emails) << c.what;
    }
}

TEST(ScanRecords, ExistingRecordsGrowInPlace)
{
    Delivered delivered;
    SvChunkMerge merge(delivered.deliver());

    auto person = contact("Dee", {{0, "1"}}, false);
    // The same shared record is received twice. The second receive updates the item already
    // delivered instead of delivering a new one, so the email added in between shows on items[0].
    merge.receive(1, person);
    person->addressInfo.push_back({"d@x", 1, std::nullopt});
    merge.receive(1, person);
    ASSERT_EQ(delivered.items.size(), 1u) << "delivered once, updated after";
    EXPECT_EQ(std::static_pointer_cast<ContactInfo>(delivered.items[0].item)->email().value(), QStringList{"d@x"});

    /* A text conversation whose first delivery holds only a picture comes
     * at once, empty, and fills in. */
    auto sms = conversation({"123"}, {text("", 1)}, false);
    // A conversation holding only a picture is delivered at once with no messages. Its later text
    // is appended to that same MessagesInfo.
    merge.receive(2, sms);
    ASSERT_EQ(delivered.items.size(), 2u);
    auto smsItem = std::static_pointer_cast<MessagesInfo>(delivered.items[1].item);
    EXPECT_TRUE(smsItem->messages().isEmpty());
    EXPECT_EQ(smsItem->toPhoneNumber(), "123");
    sms->contexts.push_back(text("Hi"));
    merge.receive(2, sms);
    EXPECT_EQ(delivered.items.size(), 2u);
    ASSERT_EQ(smsItem->messages().size(), 1);
    EXPECT_TRUE(smsItem->messages()[0]->isSend());

    /* A WhatsApp conversation shows once it holds a message with text. */
    auto chat = conversation({"447700900009@s.whatsapp.net"}, {text("")}, false);
    // An empty title is still set, and the expectation below shows it is used as the phone number
    // instead of the JID.
    chat->title = "";
    // Type 3 is the WhatsApp stage. Nothing is delivered while the conversation's only message has
    // empty text.
    merge.receive(3, chat);
    EXPECT_EQ(delivered.items.size(), 2u) << "no text yet";
    chat->contexts.push_back(text("First words", 0, dbsift::kDirectionReceived));
    merge.receive(3, chat);
    ASSERT_EQ(delivered.items.size(), 3u);
    EXPECT_EQ(delivered.items[2].type, SvResultWhatsApp);
    auto chatItem = std::static_pointer_cast<MessagesInfo>(delivered.items[2].item);
    EXPECT_EQ(chatItem->toPhoneNumber(), "") << "an empty title is still the title";
    chat->contexts.push_back(text("More"));
    merge.receive(3, chat);
    EXPECT_EQ(delivered.items.size(), 3u);
    EXPECT_EQ(chatItem->messages().size(), 2);

    /* Calls are never merged; the length is in whole seconds. */
    auto ring = call("5", fromEarliest(100), false);
    ring->names = {"Eve"};
    merge.receive(0, ring);
    // Receiving the same call twice delivers two items, giving five in all: one contact, one SMS,
    // one chat and two calls.
    merge.receive(0, ring);
    ASSERT_EQ(delivered.items.size(), 5u);
    auto callItem = std::static_pointer_cast<CallHistoryInfo>(delivered.items[4].item);
    // 61500 becomes 61.0, because the length is kept in whole seconds.
    EXPECT_EQ(callItem->duration(), 61.0);
    EXPECT_EQ(callItem->name(), "Eve");
    EXPECT_EQ(callItem->type(), dbsift::kCallOutgoing);
}

} // namespace

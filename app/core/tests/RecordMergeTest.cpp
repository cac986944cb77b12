/*
 * Checks how SvRecordMerge turns contact, call, message and WhatsApp records into result items and
 * hands them to the callback it was built with. The fixture's callback only appends each hand-over
 * to `delivered`, so a test reads how many items went out and keeps pointers to them. Later
 * processing under the same identity is expected to change an item already handed over in place
 * rather than hand over a new one. Deleted contacts are compared with what was already delivered
 * and are dropped or cut down to what is new, calls are never merged, and WhatsApp conversations
 * are held back until a message with text arrives. reset() is expected to clear the merge's memory
 * so the next scan starts empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include "results/SvRecordMerge.h"
#include "results/SvResultTypes.h"

namespace {

const QString kSeparator = QStringLiteral("$& @");
const QChar kNoBreak(0x00A0);

// One callback call, with the result type code and the item handed over, so tests can check the
// count, the type and the item's identity.
struct Delivered {
    unsigned type;
    SvDataItemPtr item;
};

class RecordMerge : public ::testing::Test {
protected:
    std::vector<Delivered> delivered;
    // Because the callback only records, a hand-over shows as growth of `delivered`, and an
    // in-place update shows as a changed field on an item the test already holds.
    SvRecordMerge merge{[this](unsigned type, const SvDataItemPtr &item) { delivered.push_back({type, item}); }};

    /* A record object to stand for the analysis's own. */
    static SvRecordMerge::Identity record() { return std::make_shared<int>(0); }

    // at() throws on a missing index, so a wrong count fails the test instead of reading past the
    // end; a wrong item type gives null.
    ContactInfoPtr contactAt(size_t i) const { return std::dynamic_pointer_cast<ContactInfo>(delivered.at(i).item); }
    MessagesInfoPtr conversationAt(size_t i) const
    {
        return std::dynamic_pointer_cast<MessagesInfo>(delivered.at(i).item);
    }
};

// Phones are added before e-mails, each as a typed entry. A name of std::nullopt leaves the name
// unset, so tests can tell an absent name from an empty one.
SvContactRecord contact(bool deleted, std::optional<QString> name, QStringList phones, QStringList emails = {})
{
    SvContactRecord record;
    record.isDeleted = deleted;
    record.name = std::move(name);
    for (const QString &phone : phones)
        record.entries.push_back({SvEntryPhone, phone});
    for (const QString &email : emails)
        record.entries.push_back({SvEntryEmail, email});
    return record;
}

TEST_F(RecordMerge, ExistingContactDeliveredOnceAndUpdatedInPlace)
{
    auto id = record();
    SvContactRecord ann = contact(false, "Ann", {"111"});
    // An entry of another kind and a phone entry with no value are expected to be ignored, so only
    // "111" becomes a phone and no e-mail list is set.
    ann.entries.push_back({5, QStringLiteral("other kind")});
    ann.entries.push_back({SvEntryPhone, std::nullopt});
    merge.processContacts(id, ann);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].type, unsigned(SvResultContact));
    ContactInfoPtr item = contactAt(0);
    EXPECT_FALSE(item->isDeleted());
    EXPECT_EQ(item->phoneNumber(), QStringList{"111"});
    EXPECT_FALSE(item->email().has_value());

    // Same identity, so no second hand-over. The held item changes in place: an unset name becomes
    // an empty but non-null name, and both lists are replaced by the new ones.
    merge.processContacts(id, contact(false, std::nullopt, {"111", "222"}, {"ann@x"}));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(item->name(), "");
    EXPECT_FALSE(item->name().isNull());
    EXPECT_EQ(item->phoneNumber(), (QStringList{"111", "222"}));
    EXPECT_EQ(item->email(), QStringList{"ann@x"});

    /* Lists without entries leave the earlier ones. */
    merge.processContacts(id, contact(false, "Ann", {}));
    EXPECT_EQ(item->phoneNumber(), (QStringList{"111", "222"}));
    // The merge's own list of delivered contacts also holds just the one item.
    EXPECT_EQ(merge.deliveredContacts().size(), 1u);
}

TEST_F(RecordMerge, DeletedContactCleanup)
{
    /* A number with a no-break space, the separator, the same number
     * with an ordinary space: two numbers, the second unchanged. */
    QString joined = "555" + QString(kNoBreak) + "0100" + kSeparator + "555 0100";
    // Traced: the name keeps "Bob", the part before the separator. The first phone loses its
    // no-break space and becomes "5550100", while "555 0100" stays as written. The third phone is
    // blank before the separator and is dropped. Among e-mails, "b@x" appears twice after cutting
    // and is kept once, followed by "c@x".
    merge.processContacts(record(), contact(true, "Bob" + kSeparator + "Robert",
                                            {joined, "555 0100", " " + kSeparator + QString(kNoBreak)},
                                            {"b@x" + kSeparator + " ", "b@x", "c@x"}));
    ASSERT_EQ(delivered.size(), 1u);
    ContactInfoPtr item = contactAt(0);
    EXPECT_TRUE(item->isDeleted());
    EXPECT_EQ(item->name(), "Bob");
    EXPECT_EQ(item->phoneNumber(), (QStringList{"5550100", "555 0100"}));
    EXPECT_EQ(item->email(), (QStringList{"b@x", "c@x"}));
}

TEST_F(RecordMerge, DeletedContactKeptOrDropped)
{
    struct Case {
        const char *what;
        SvContactRecord deleted;
        bool delivered;
        QStringList phones, emails; /* what is left of it */
    };
    // Setup: one live and one deleted contact, each under its own identity and each handed over.
    // The cases below are compared against these.
    merge.processContacts(record(), contact(false, "Ann", {"111", "222"}, {"ann@x"}));
    merge.processContacts(record(), contact(true, "Old", {"900"}));
    // Each case uses a fresh identity. Traced: Ann {111,222,333} against the live {111,222} keeps
    // only {333} and no e-mail list. A blank name, whether white space or empty before the
    // separator, is dropped unless it has a number, even when it has an e-mail. A deleted contact
    // that matches an earlier one exactly is dropped, but a deleted contact's entries are never
    // taken away from a new one.
    const Case cases[] = {
        {"the live contact again", contact(true, "Ann", {"222", "111"}, {"ann@x"}), false, {}, {}},
        {"one more number than the live one", contact(true, "Ann", {"111", "222", "333"}, {"ann@x"}), true,
         {"333"}, {}},
        {"only another e-mail", contact(true, "Ann", {"111"}, {"ann@y"}), true, {}, {"ann@y"}},
        {"fewer numbers, nothing new", contact(true, "Ann", {"111"}), false, {}, {}},
        {"white space name, no number", contact(true, " \t", {}, {"x@y"}), false, {}, {}},
        {"white space name with a number", contact(true, " ", {"777"}), true, {"777"}, {}},
        {"blank name after the separator", contact(true, kSeparator + "Zed", {}), false, {}, {}},
        {"a delivered deleted contact again", contact(true, "Old", {"900"}), false, {}, {}},
        {"a deleted contact is not subtracted", contact(true, "Old", {"900", "901"}), true, {"900", "901"}, {}},
    };
    for (const Case &c : cases) {
        // Only the test's list is cleared. The merge is not reset, so every earlier case stays in
        // its memory.
        delivered.clear();
        merge.processContacts(record(), c.deleted);
        ASSERT_EQ(delivered.size(), c.delivered ? 1u : 0u) << c.what;
        if (!c.delivered)
            continue;
        ContactInfoPtr item = contactAt(0);
        // An unset list is mapped to "unset". An empty expected list therefore means the item has
        // no list at all, not an empty one.
        EXPECT_EQ(item->phoneNumber().value_or(QStringList{"unset"}),
                  c.phones.isEmpty() ? QStringList{"unset"} : c.phones)
            << c.what;
        EXPECT_EQ(item->email().value_or(QStringList{"unset"}), c.emails.isEmpty() ? QStringList{"unset"} : c.emails)
            << c.what;
    }
}

TEST_F(RecordMerge, DeletedContactSeenBeforeIsNotDeliveredAgain)
{
    auto id = record();
    merge.processContacts(id, contact(true, "Cat", {"1"}));
    // Same identity, so the already delivered deleted item is updated in place and not handed over
    // again.
    merge.processContacts(id, contact(true, "Cat", {"1", "2"}));
    EXPECT_EQ(delivered.size(), 1u);
    /* Its later fields count when the next deleted contact is compared. */
    merge.processContacts(record(), contact(true, "Cat", {"2", "1"}));
    // {2,1} matches the updated {1,2} regardless of order, so nothing new is handed over.
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(RecordMerge, LiveContactRenamedLaterIsComparedByItsNewName)
{
    auto id = record();
    merge.processContacts(id, contact(false, "Dan", {"1"}));
    merge.processContacts(id, contact(false, "Daniel", {"1"}));
    // The live item was renamed in place, so no live "Dan" remains and this deleted one goes out
    // whole.
    merge.processContacts(record(), contact(true, "Dan", {"1"}));
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(contactAt(1)->phoneNumber(), QStringList{"1"});
    // Against the live "Daniel" {1}, only "2" is new.
    merge.processContacts(record(), contact(true, "Daniel", {"1", "2"}));
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(contactAt(2)->phoneNumber(), QStringList{"2"});
}

TEST_F(RecordMerge, CallsAreNeverMerged)
{
    SvCallRecord call;
    call.isDeleted = true;
    call.names = {"Eve", "Evelyn"};
    call.number = "5550100";
    call.date = QDateTime(QDate(2016, 1, 2), QTime(3, 4, 5));
    call.callFlags = 2;
    // Expected: flag 2 reads "Missed", and 61999 ms shows as 61.0 seconds, with the part below a
    // second dropped.
    call.durationMs = 61999;
    merge.processCallHistory(call);
    // The same record twice gives two distinct items, because calls are not compared with earlier
    // ones.
    merge.processCallHistory(call);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_NE(delivered[0].item, delivered[1].item);
    auto item = std::dynamic_pointer_cast<CallHistoryInfo>(delivered[0].item);
    EXPECT_EQ(delivered[0].type, unsigned(SvResultCall));
    EXPECT_TRUE(item->isDeleted());
    // Only the first of several names is used.
    EXPECT_EQ(item->name(), "Eve");
    EXPECT_EQ(item->phone(), "5550100");
    EXPECT_EQ(item->dateString(), "2016-01-02 03:04:05");
    EXPECT_EQ(item->duration(), 61.0);
    EXPECT_EQ(item->typeString(), "Missed");

    // A default record is expected to give empty texts rather than fail.
    merge.processCallHistory(SvCallRecord());
    item = std::dynamic_pointer_cast<CallHistoryInfo>(delivered[2].item);
    EXPECT_EQ(item->name(), "");
    EXPECT_EQ(item->phone(), "");
    EXPECT_EQ(item->dateString(), "");
}

// The date is fixed so date texts can be checked. A null content leaves the field unset, unlike
// "", which sets it empty; the WhatsApp cases use both.
SvMessageRecord message(const char *content, int contentType = 0, int direction = 0)
{
    SvMessageRecord record;
    record.date = QDateTime(QDate(2017, 5, 6), QTime(7, 8, 9));
    if (content)
        record.content = QString::fromUtf8(content);
    record.contentType = contentType;
    record.direction = direction;
    return record;
}

TEST_F(RecordMerge, TextConversationsGrowInPlace)
{
    auto id = record();
    SvConversationRecord thread;
    thread.numbers = {"5550100"};
    // A message of content type 1 is expected to be left out of the list, so the item goes out
    // with no messages.
    thread.messages = {message("picture", 1)};
    merge.processMessages(id, thread);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].type, unsigned(SvResultMessages));
    MessagesInfoPtr item = conversationAt(0);
    EXPECT_EQ(item->toPhoneNumber(), "5550100");
    EXPECT_TRUE(item->messages().isEmpty()); /* delivered empty, fills in later */

    // This copy is kept to check later that the update replaces the list instead of growing the
    // copy.
    MessageList held = item->messages();
    // Once names are set, the caption is expected to switch from the number to the first name.
    thread.names = {"Fay"};
    thread.messages.push_back(message("hi", 0, 1));
    thread.messages.push_back(message("queued", 0, 2));
    thread.messages.push_back(message("back", 0, 0));
    thread.messages.push_back(message("odd", 0, -1));
    merge.processMessages(id, thread);
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(held.isEmpty());
    EXPECT_EQ(item->toPhoneNumber(), "Fay");
    MessageList messages = item->messages();
    ASSERT_EQ(messages.size(), 4);
    // Directions 1 and 2 count as sent; 0 and -1 do not.
    const bool sent[] = {true, true, false, false};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(messages[i]->isSend(), sent[i]) << i;
    EXPECT_EQ(messages[0]->content(), "hi");
    EXPECT_EQ(messages[0]->dateTimeString(), "2017-05-06 07:08:09");

    // A new identity, even with an empty record, gets its own item with an empty caption.
    merge.processMessages(record(), SvConversationRecord());
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(conversationAt(1)->toPhoneNumber(), "");
}

TEST_F(RecordMerge, WhatsAppShownFromFirstMessageWithText)
{
    /* Each row: the messages the conversation holds at one report, and
     * whether that report hands it over. */
    struct Report {
        std::vector<SvMessageRecord> messages;
        bool handedOver;
        int shown;
    };
    struct Case {
        const char *what;
        std::vector<Report> reports;
    };
    // Traced for "first message without text": "" and unset contents hold the conversation back.
    // The type-3 message "img" is the first with text, so the conversation goes out at that report
    // showing one message. The next report adds "c" in place, giving two, without a new hand-over.
    const Case cases[] = {
        {"grows one by one",
         {{{message("a")}, true, 1}, {{message("a"), message("b")}, false, 2}}},
        {"first message without text",
         {{{message("")}, false, 0},
          {{message(""), message(nullptr)}, false, 0},
          {{message(""), message(nullptr), message("img", 3)}, true, 1},
          {{message(""), message(nullptr), message("img", 3), message("c")}, false, 2}}},
        {"a message without text after the first shown one",
         {{{message("a")}, true, 1}, {{message("a"), message("")}, false, 1}}},
        {"first report already holds two", {{{message("a"), message("b")}, true, 2}}},
    };
    for (const Case &c : cases) {
        // A fresh identity per case, so each case starts with a conversation the merge has not
        // seen.
        auto id = record();
        SvConversationRecord chat;
        chat.numbers = {"5550100"};
        for (const Report &report : c.reports) {
            delivered.clear();
            chat.messages = report.messages;
            merge.processWhatsApp(id, chat);
            ASSERT_EQ(delivered.size(), report.handedOver ? 1u : 0u) << c.what << " at " << report.messages.size();
            // The shown count is checked only at a hand-over; the table's count on other rows is
            // not verified.
            if (report.handedOver) {
                EXPECT_EQ(delivered[0].type, unsigned(SvResultWhatsApp));
                EXPECT_EQ(conversationAt(0)->messages().size(), report.shown) << c.what;
            }
        }
    }
}

TEST_F(RecordMerge, RecordsOfNewMessagesOnlyAreAppended)
{
    auto id = record();
    SvConversationRecord thread;
    thread.numbers = {"5550100"};
    thread.messages = {message("a")};
    merge.processMessages(id, thread);
    MessagesInfoPtr item = conversationAt(0);
    MessageList held = item->messages();

    // A firstMessage of 1 marks the record as holding only the messages from index 1 on, so they
    // are appended. The type-1 message is left out, which gives a, b, c.
    thread.firstMessage = 1;
    thread.messages = {message("b"), message("picture", 1), message("c")};
    merge.processMessages(id, thread);
    ASSERT_EQ(item->messageCount(), 3);
    EXPECT_EQ(item->messages()[2]->content(), "c");
    EXPECT_EQ(held.size(), 1); /* a reader's list does not grow under it */

    thread.firstMessage = 0; /* a whole record replaces them */
    thread.messages = {message("x")};
    merge.processMessages(id, thread);
    ASSERT_EQ(item->messageCount(), 1);
    EXPECT_EQ(item->messages()[0]->content(), "x");

    /* WhatsApp: shown at the report whose new messages bring the first text. */
    auto chatId = record();
    SvConversationRecord chat;
    chat.messages = {message("")};
    merge.processWhatsApp(chatId, chat);
    // Still just the earlier text conversation: a chat holding only an empty message is held back.
    EXPECT_EQ(delivered.size(), 1u);
    chat.firstMessage = 1;
    chat.messages = {message("hi")};
    merge.processWhatsApp(chatId, chat);
    ASSERT_EQ(delivered.size(), 2u);
    // The appended "hi" is the first text, so the chat goes out now. The earlier empty message is
    // not counted, which leaves one message.
    EXPECT_EQ(conversationAt(1)->messageCount(), 1);
    chat.firstMessage = 2;
    chat.messages = {message("")};
    merge.processWhatsApp(chatId, chat);
    // An appended empty message causes no further hand-over.
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(RecordMerge, WhatsAppCaption)
{
    struct Case {
        std::optional<QString> title;
        QStringList names, numbers;
        const char *caption;
    };
    // Traced preference: a title wins even when empty, then the first name, then the first number,
    // else an empty caption.
    const Case cases[] = {
        {"Group", {"Gil"}, {"1"}, "Group"},
        {QStringLiteral(""), {"Gil"}, {"1"}, ""}, /* an empty title still wins */
        {std::nullopt, {"Gil", "Hal"}, {"1"}, "Gil"},
        {std::nullopt, {}, {"1", "2"}, "1"},
        {std::nullopt, {}, {}, ""},
    };
    for (const Case &c : cases) {
        delivered.clear();
        SvConversationRecord chat;
        chat.title = c.title;
        chat.names = c.names;
        chat.numbers = c.numbers;
        chat.messages = {message("x")};
        merge.processWhatsApp(record(), chat);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(conversationAt(0)->toPhoneNumber(), c.caption);
    }
}

TEST_F(RecordMerge, ResetStartsAScanEmpty)
{
    auto id = record();
    merge.processContacts(id, contact(false, "Ann", {"1"}));
    // After reset the same identity counts as new, so a second, distinct item is handed over.
    merge.reset();
    EXPECT_TRUE(merge.deliveredContacts().empty());
    merge.processContacts(id, contact(false, "Ann", {"1"}));
    EXPECT_EQ(delivered.size(), 2u);
    EXPECT_NE(delivered[0].item, delivered[1].item);
}

} // namespace

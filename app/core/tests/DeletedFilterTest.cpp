/*
 * Tests SvDeletedFilter's two jobs on deleted records. First, plausibility checks reject garbage
 * call numbers, call dates, conversation numbers and first messages. Second, duplicate checks
 * compare against records learnt from existing data. learn* adds a record, accept* judges one, and
 * clear forgets everything learnt. Each test walks a table of cases named by what they show, so a
 * failure reports which case broke.
 */
#include <gtest/gtest.h>

#include "results/SvDeletedFilter.h"

namespace {

QDateTime inRange()
{
    return QDateTime(QDate(2015, 6, 1), QTime(12, 0, 0));
}

SvCallRecord call(std::optional<QString> number, std::optional<QDateTime> date, int flags = 0,
                  uint64_t durationMs = 0)
{
    SvCallRecord record;
    record.isDeleted = true;
    record.number = std::move(number);
    record.date = std::move(date);
    record.callFlags = flags;
    record.durationMs = durationMs;
    return record;
}

TEST(DeletedFilter, CallNumbersAndDates)
{
    // earliestCallDate is in local time. Dates before it are rejected, the date itself is
    // accepted, and anything after now is rejected.
    const QDateTime earliest = SvDeletedFilter::earliestCallDate();
    EXPECT_EQ(earliest.toString("yyyy-MM-dd HH:mm:ss"), "2008-09-01 00:00:00");
    EXPECT_EQ(earliest.timeSpec(), Qt::LocalTime);
    struct Case {
        const char *what;
        SvCallRecord record;
        bool accepted;
    };
    // After white space around it is trimmed, a number must be non-empty and contain only digits
    // and hyphens, so a number of only hyphens passes.
    const Case cases[] = {
        {"digits and a hyphen", call("555-0100", inRange()), true},
        {"plus sign", call("+15550100", inRange()), false},
        {"letters", call("55501OO", inRange()), false},
        {"inner space", call("555 0100", inRange()), false},
        {"white space around", call(" \t5550100\r\n", inRange()), true},
        {"only hyphens", call("--", inRange()), true},
        {"empty", call("", inRange()), false},
        {"only white space", call("  ", inRange()), false},
        {"no number", call(std::nullopt, inRange()), false},
        {"no date", call("5550100", std::nullopt), false},
        {"one second too early", call("5550100", earliest.addSecs(-1)), false},
        {"exactly the earliest", call("5550100", earliest), true},
        {"tomorrow", call("5550100", QDateTime::currentDateTime().addDays(1)), false},
        {"a minute ago", call("5550100", QDateTime::currentDateTime().addSecs(-60)), true},
    };
    SvDeletedFilter filter;
    for (const Case &c : cases)
        EXPECT_EQ(filter.acceptCall(c.record), c.accepted) << c.what;
}

TEST(DeletedFilter, CallDuplicatesAreExact)
{
    SvDeletedFilter filter;
    filter.learnCall(call("5550100", inRange(), 1, 61000));
    // A learnt call with no number can match nothing, so it adds nothing.
    filter.learnCall(call(std::nullopt, inRange(), 1, 61000)); /* can equal nothing */
    struct Case {
        const char *what;
        SvCallRecord record;
        bool accepted;
    };
    // A duplicate needs an equal number, instant, flags and duration. The date is compared as an
    // instant, so a UTC copy matches, but the number is compared untrimmed.
    const Case cases[] = {
        {"all four equal", call("5550100", inRange(), 1, 61000), false},
        {"same instant in another zone", call("5550100", inRange().toUTC(), 1, 61000), false},
        {"number written with white space", call(" 5550100", inRange(), 1, 61000), true},
        {"another date", call("5550100", inRange().addSecs(1), 1, 61000), true},
        {"another type", call("5550100", inRange(), 2, 61000), true},
        {"another duration", call("5550100", inRange(), 1, 61001), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filter.acceptCall(c.record), c.accepted) << c.what;

    /* An accepted deleted call is learnt like an existing one. */
    SvCallRecord second = call("123-4", inRange());
    ASSERT_TRUE(filter.acceptCall(second));
    filter.learnCall(second);
    EXPECT_FALSE(filter.acceptCall(second));
    filter.clear();
    EXPECT_TRUE(filter.acceptCall(second));
}

/* Entries written as "p:value" (phone), "e:value" (e-mail), "x:value"
 * (another kind) or "p" (a phone entry without address). */
SvContactRecord contact(std::optional<QString> name, std::initializer_list<const char *> entries)
{
    SvContactRecord record;
    record.name = std::move(name);
    for (const char *text : entries) {
        QString entry = QString::fromUtf8(text);
        // Any text not starting with p or e gets kind 7, which is neither phone nor email.
        int type = entry.startsWith('p') ? SvEntryPhone : entry.startsWith('e') ? SvEntryEmail : 7;
        std::optional<QString> address;
        // A one-letter entry has no address; otherwise the value starts after the two-character
        // prefix.
        if (entry.size() > 1)
            address = entry.mid(2);
        record.entries.push_back({type, address});
    }
    return record;
}

TEST(DeletedFilter, ContactDuplicates)
{
    struct Case {
        const char *what;
        SvContactRecord learnt, judged;
        bool accepted;
    };
    // A duplicate needs two present, equal names and equal entry counts. For phone and for email,
    // each judged address of that kind must appear among the learnt addresses at the positions
    // where the judged record has that kind. Example: learnt {p:1,e:a} against judged {e:1,p:a}
    // gives phone candidates {a} and email candidates {1}, so both match. Other kinds are not
    // compared, and a judged entry without an address never matches.
    const Case cases[] = {
        {"same name and entries", contact("Ann", {"p:1", "e:a@b"}), contact("Ann", {"p:1", "e:a@b"}), false},
        {"another name", contact("Ann", {"p:1"}), contact("Anne", {"p:1"}), true},
        {"another count", contact("Ann", {"p:1", "p:2"}), contact("Ann", {"p:1"}), true},
        {"entries in another order", contact("Ann", {"p:1", "p:2"}), contact("Ann", {"p:2", "p:1"}), false},
        /* The learnt record's own kinds are not looked at. */
        {"learnt kinds ignored", contact("Ann", {"x:1", "e:2"}), contact("Ann", {"p:2", "p:1"}), false},
        /* Candidates come from the judged record's positions only. */
        {"learnt value at the judged e-mail's position", contact("Ann", {"p:1", "p:2"}),
         contact("Ann", {"p:2", "e:1"}), true},
        {"kinds swapped on both sides", contact("Ann", {"p:1", "e:a"}), contact("Ann", {"e:1", "p:a"}), false},
        {"repeated judged number", contact("Ann", {"p:1", "p:2"}), contact("Ann", {"p:1", "p:1"}), false},
        {"repeated learnt number", contact("Ann", {"p:1", "p:1"}), contact("Ann", {"p:1", "p:2"}), true},
        {"only other kinds: name and count decide", contact("Ann", {"x:1"}), contact("Ann", {"x:9"}), false},
        {"no entries", contact("Ann", {}), contact("Ann", {}), false},
        {"missing names are never equal", contact(std::nullopt, {"p:1"}), contact(std::nullopt, {"p:1"}), true},
        {"empty names are", contact("", {"p:1"}), contact("", {"p:1"}), false},
        {"judged entry without address", contact("Ann", {"p"}), contact("Ann", {"p"}), true},
        {"learnt entry without address", contact("Ann", {"p", "p:1"}), contact("Ann", {"p:1", "p:2"}), true},
        {"case matters", contact("Ann", {"e:A@b"}), contact("Ann", {"e:a@b"}), true},
    };
    for (const Case &c : cases) {
        SvDeletedFilter filter;
        filter.learnContact(c.learnt);
        EXPECT_EQ(filter.acceptContact(c.judged), c.accepted) << c.what;
    }
}

SvMessageRecord message(const char *content, std::optional<QDateTime> date = inRange(), int direction = 0,
                        int contentType = 0)
{
    SvMessageRecord record;
    record.date = std::move(date);
    if (content)
        record.content = QString::fromUtf8(content);
    record.direction = direction;
    record.contentType = contentType;
    return record;
}

SvConversationRecord conversation(QStringList numbers, std::vector<SvMessageRecord> messages)
{
    SvConversationRecord record;
    record.isDeleted = true;
    record.numbers = std::move(numbers);
    record.messages = std::move(messages);
    return record;
}

// A conversation needs at least one non-blank number and a first message. That message must be
// text (content type 0), non-empty, and must not start with a control character such as tab or
// DEL. A missing date is allowed.
TEST(DeletedFilter, MessagePlausibility)
{
    struct Case {
        const char *what;
        SvConversationRecord record;
        bool accepted;
    };
    const Case cases[] = {
        {"a plain text", conversation({"5550100"}, {message("hello")}), true},
        {"no numbers", conversation({}, {message("hello")}), false},
        {"only blank numbers", conversation({" ", "\n"}, {message("hello")}), false},
        {"one blank, one real number", conversation({" ", "5"}, {message("hello")}), true},
        {"no message", conversation({"5"}, {}), false},
        {"a picture first", conversation({"5"}, {message("hi", inRange(), 0, 1), message("hello")}), false},
        {"only the first message is judged", conversation({"5"}, {message("hello"), message("\t")}), true},
        {"empty text", conversation({"5"}, {message("")}), false},
        {"no text", conversation({"5"}, {message(nullptr)}), false},
        {"starts with a tab", conversation({"5"}, {message("\thello")}), false},
        {"starts with DEL", conversation({"5"}, {message("\x7fhello")}), false},
        {"starts with a space", conversation({"5"}, {message(" hello")}), true},
        {"starts with a non-ASCII letter", conversation({"5"}, {message("\xc3\xa9t\xc3\xa9")}), true},
        {"no date", conversation({"5"}, {message("hello", std::nullopt)}), true},
    };
    SvDeletedFilter filter;
    for (const Case &c : cases)
        EXPECT_EQ(filter.acceptConversation(c.record), c.accepted) << c.what;
}

TEST(DeletedFilter, MessageDuplicates)
{
    // Of the three learnt messages, only the first is plain text with a date; the picture and the
    // undated one are kept to show they never match.
    SvDeletedFilter filter;
    filter.learnMessages(conversation({"1"}, {message("sent", inRange(), 1), message("picture", inRange(), 0, 2),
                                              message("undated", std::nullopt)}));
    struct Case {
        const char *what;
        SvMessageRecord first;
        bool accepted;
    };
    // A match needs the same text (case counts), the same date and the same direction, where
    // direction 2 matches a learnt 1.
    const Case cases[] = {
        {"same text, date and direction", message("sent", inRange(), 1), false},
        {"queued counts as sent", message("sent", inRange(), 2), false},
        {"received is another message", message("sent", inRange(), 0), true},
        {"another date", message("sent", inRange().addSecs(1), 1), true},
        {"another text", message("Sent", inRange(), 1), true},
        {"learnt message of another content type", message("picture"), true},
        {"learnt message without date", message("undated", std::nullopt), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filter.acceptConversation(conversation({"2"}, {c.first})), c.accepted) << c.what;
}

} // namespace

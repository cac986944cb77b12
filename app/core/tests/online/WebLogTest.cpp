/*
 * Tests usage-event logging and feedback sending against the local test server. Events raised from
 * three threads in a fixed turn order must reach the server in that order, one drain at a time,
 * carrying exactly eight fields. With no server addresses configured, neither events nor feedback
 * leave the machine. The local application log still records both, and feedback reports a result
 * other than sent.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "OnlineTest.h"
#include "online/SvFeedback.h"
#include "online/SvWebLog.h"
#include "platform/SvDebug.h"

namespace {

QByteArray onlineConfig(bool withAddresses)
{
    // The version and Site ID are always present; the test checks both in every event record.
    QByteArray entries = configEntry("Version", "3.1.4.1") + "<key>Site ID</key><integer>7</integer>\n";
    // Without addresses, the event and upload endpoints are absent from the configuration, which
    // the second test relies on.
    if (withAddresses)
        entries += configEntry("Url_EventLog", server().url("/backend/event")) +
                   configEntry("Url_FeedbackUpload", server().url("/backend/upload"));
    return entries;
}

QByteArray appLog()
{
    QFile file(SvDebug::logFilePath());
    // An unreadable log gives an empty array, so the contains checks fail with the log tail
    // printed.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Outcome : public SvFeedbackDelegate {
public:
    // Keeps the shared feedback sender from reporting to a destroyed delegate.
    ~Outcome() override { SvFeedback::sharedInstance().forgetDelegate(this); }
    void feedbackOver(int result) override { results.append(result); }
    QList<int> results;
};

TEST(UsageLog, EventsFromThreeThreadsReachTheServerInQueueOrderOneAtATime)
{
    TestAppFolder app(onlineConfig(true));
    // Server records persist across tests, so only records after this count are checked.
    const qsizetype before = server().records("event").size();

    /* The threads take turns, so the queue order is known: 0,1,2,0,1,2,... */
    std::mutex mutex;
    // Each thread waits until turn % 3 equals its index, so events 20000 to 20011 are queued in
    // turn order.
    std::condition_variable turnChanged;
    int turn = 0;
    const int rounds = 4;
    auto raise = [&](int thread) {
        for (int round = 0; round < rounds; ++round) {
            std::unique_lock lock(mutex);
            turnChanged.wait(lock, [&] { return turn % 3 == thread; });
            // Odd turns carry "yes" and even turns an empty message, which must arrive as a
            // missing or null field.
            SvWebLog::addUserLogWithId(20000 + turn, 0, turn % 2 ? QString("yes") : QString());
            turn++;
            turnChanged.notify_all();
        }
    };
    std::thread a(raise, 0), b(raise, 1), c(raise, 2);
    a.join();
    b.join();
    c.join();

    // 3 threads times 4 rounds gives 12 new event records.
    ASSERT_TRUE(spinUntil([&] { return server().records("event").size() == before + 3 * rounds; }));
    QList<QJsonObject> events = server().records("event").mid(before);
    for (int i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject &event = events[i];
        EXPECT_EQ(event["event"].toInt(), 20000 + i);
        EXPECT_EQ(event["result"].toInt(), 0);
        EXPECT_EQ(event["message"], i % 2 ? QJsonValue("yes") : QJsonValue());
        EXPECT_EQ(event["product"].toInt(), 151);
        EXPECT_EQ(event["language"].toInt(), 1033);
        EXPECT_EQ(event["siteId"].toInt(), 7);
        EXPECT_EQ(event["version"].toString(), "3.1.4.1");
        EXPECT_FALSE(event["overlapping"].toBool()) << "one drain task at a time";
        // Exactly eight keys: event, result, message, product, language, siteId, version and
        // overlapping.
        EXPECT_EQ(event.keys().size(), 8) << "nothing else is sent";
    }
    EXPECT_TRUE(spinUntil([] { return SvWebLog::idle(); }));
}

TEST(UsageLog, WithoutAddressesNothingLeavesTheMachineAndTheLogHasIt)
{
    TestAppFolder app(onlineConfig(false));
    const qsizetype events = server().records("event").size();
    const qsizetype uploads = server().records("upload").size();
    const qsizetype reports = server().records("feedback").size();

    // With no event address, the event must only show up in the local log as "usage event 12301
    // result 0".
    SvWebLog::addUserLogWithId(12301, 0);
    ASSERT_TRUE(spinUntil([] { return SvWebLog::idle(); }));
    QFile attachment(app.root() + "/note.txt");
    attachment.open(QIODevice::WriteOnly);
    attachment.write("attached");
    attachment.close();
    Outcome outcome;
    SvFeedback::sharedInstance().feedBackWithEmail("user@example.org", "hello", {attachment.fileName()}, &outcome);
    ASSERT_TRUE(spinUntil([&] { return !outcome.results.isEmpty(); }));

    // The feedback goes through the whole send path and reports 1, while no upload or report
    // reaches the server.
    EXPECT_EQ(outcome.results, QList<int>{1}) << "not sent is not reported as sent";
    EXPECT_EQ(server().records("event").size(), events);
    EXPECT_EQ(server().records("upload").size(), uploads);
    EXPECT_EQ(server().records("feedback").size(), reports);
    QByteArray log = appLog();
    EXPECT_TRUE(log.contains("usage event 12301 result 0")) << log.right(500).constData();
    EXPECT_TRUE(log.contains("feedback from <user@example.org>: \"hello\""));
}

} // namespace

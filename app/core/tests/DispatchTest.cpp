/*
 * Tests the main-thread hand-over helpers, the notification center and the dots ticker, all of
 * which depend on the Qt main thread's event loop. The tests run on the main thread, and spinUntil
 * drives that loop until a condition holds or time runs out, so work posted to the main thread
 * gets to run. mainSync runs inline on the main thread and makes a background caller wait until
 * the main thread has run the work. mainAsync queues even when called from the main thread.
 * Observers choose posting-thread or main-thread delivery, and destroying an observation drops its
 * queued deliveries.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>

#include "platform/SvDispatch.h"
#include "platform/SvDotsDoing.h"
#include "platform/SvNotificationCenter.h"

namespace {

/* Runs the main thread's event loop until `done` or a time limit. */
template <typename Predicate>
bool spinUntil(Predicate done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents runs for at most 10 ms per pass, so the clock is checked often.
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Returns the final state, so a timeout shows as false.
    return done();
}

QThread *mainThread()
{
    return QCoreApplication::instance()->thread();
}

TEST(Dispatch, SyncHandOverRunsInlineOnTheMainThread)
{
    bool ran = false;
    SvDispatch::mainSync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(Dispatch, SyncHandOverFromTheBackgroundWaitsForTheMainThread)
{
    std::atomic<bool> finished{false};
    std::atomic<QThread *> ranOn{nullptr};
    std::atomic<bool> sawResult{false};
    SvDispatch::background([&] {
        int value = 0;
        SvDispatch::mainSync([&] {
            ranOn = QThread::currentThread();
            value = 7;
        });
        sawResult = value == 7; /* the work has run when mainSync returns */
        finished = true;
    });
    // Only this loop lets the main thread run the background's mainSync work; without it the
    // background would stay waiting.
    ASSERT_TRUE(spinUntil([&] { return finished.load(); }));
    EXPECT_EQ(ranOn.load(), mainThread());
    EXPECT_TRUE(sawResult);
}

TEST(Dispatch, AsyncPostRunsLaterOnTheMainThread)
{
    std::atomic<QThread *> ranOn{nullptr};
    bool ranInline = false;
    SvDispatch::mainAsync([&] { ranOn = QThread::currentThread(); });
    // Checked right after the call, so the queued work cannot have run yet.
    ranInline = ranOn.load() != nullptr;
    EXPECT_FALSE(ranInline);
    ASSERT_TRUE(spinUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), mainThread());
}

TEST(Notifications, EachObserverGetsItsChosenThread)
{
    std::atomic<QThread *> postingObserver{nullptr};
    std::atomic<QThread *> mainObserver{nullptr};
    QVariantMap received;
    SvObservation a("Test1Changed", SvDelivery::PostingThread,
                    [&](const SvNotification &n) {
                        postingObserver = QThread::currentThread();
                        received = n.userInfo;
                    });
    SvObservation b("Test1Changed", SvDelivery::MainThread,
                    [&](const SvNotification &) { mainObserver = QThread::currentThread(); });
    SvObservation other("OtherChanged", SvDelivery::PostingThread,
                        [&](const SvNotification &) { ADD_FAILURE() << "wrong name"; });

    std::atomic<QThread *> poster{nullptr};
    std::thread worker([&] {
        poster = QThread::currentThread();
        // userInfo carries status 5 to the posting-thread observer; the observer for the other
        // name must not be called.
        SvNotificationCenter::post("Test1Changed", {{"status", 5u}});
        /* Delivered on the posting thread before post returned. */
        EXPECT_EQ(postingObserver.load(), poster.load());
    });
    worker.join();
    EXPECT_EQ(received.value("status").toUInt(), 5u);
    ASSERT_TRUE(spinUntil([&] { return mainObserver.load() != nullptr; }));
    EXPECT_EQ(mainObserver.load(), mainThread());
}

TEST(Notifications, ObserverRemovedBeforeQueuedDeliveryGetsNothing)
{
    int calls = 0;
    {
        // Leaving the scope destroys the observation while its main-thread delivery is still
        // queued.
        SvObservation watch("Test2Changed", SvDelivery::MainThread, [&](const SvNotification &) { calls++; });
        SvNotificationCenter::post("Test2Changed");
    }
    bool marker = false;
    // A marker queued later: once it has run, the earlier delivery would have run too, so calls
    // staying 0 shows that delivery was dropped.
    SvDispatch::mainAsync([&] { marker = true; });
    ASSERT_TRUE(spinUntil([&] { return marker; }));
    EXPECT_EQ(calls, 0);
}

class DotsLabel : public SvDotsReceiver {
public:
    void dotsString(const QString &dots) override
    {
        EXPECT_EQ(QThread::currentThread(), mainThread());
        texts.append(dots);
    }
    QStringList texts;
};

TEST(DotsTicker, SendsTheFirstTextAtOnceThenOnePerSecondOnTheMainThread)
{
    DotsLabel label;
    SvDotsDoing::addDelegate(&label);
    // Because the second add is ignored, each tick gives one text.
    SvDotsDoing::addDelegate(&label); /* no duplicates */
    // Allows up to 4 s for two texts: the first arrives at once and the next one a second later.
    ASSERT_TRUE(spinUntil([&] { return label.texts.size() >= 2; }, 4000));
    SvDotsDoing::removeDelegate(&label);
    EXPECT_EQ(label.texts.mid(0, 2), (QStringList{".", ".."}));
    int seen = label.texts.size();
    // Waits 1.5 s, longer than one tick, to show that no text arrives after removal.
    spinUntil([] { return false; }, 1500);
    EXPECT_EQ(label.texts.size(), seen) << "nothing after removal";
}

} // namespace

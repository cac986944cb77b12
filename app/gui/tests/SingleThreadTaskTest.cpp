// The thumbnail runner: one worker at a time, oldest first, the queue
// bound and de-duplication, targets gone with their results, views going
// away while an entry is worked, and the registry. The worker is held
// inside an entry by a gate the test opens, so every queue state is
// observed while nothing runs.
#include <QCoreApplication>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "GuiTestMain.h"
#include "grids/SvSingleThreadTask.h"

namespace {

/* What the items saw: the order they were worked in and how many worked
 * at once. */
struct Journal {
    // Guards every field below. changed is signalled when an item enters and when the gate
    // changes.
    std::mutex lock;
    std::condition_variable changed;
    // entered holds ids in the order items began and worked in the order they finished. A held
    // item appears only in entered.
    std::vector<int> entered;
    std::vector<int> worked;
    // The number of items inside processThumbImage right now; mostInside keeps the peak, and a
    // peak of 1 shows one worker at a time.
    int inside = 0;
    int mostInside = 0;
    bool gateOpen = true;

    // Blocks the test until the worker has started on id, so queue contents are read while that
    // entry is held.
    void waitEntered(int id)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return std::find(entered.begin(), entered.end(), id) != entered.end(); });
    }
    void setGate(bool open)
    {
        std::lock_guard<std::mutex> guard(lock);
        gateOpen = open;
        changed.notify_all();
    }
};

class ProbeItem : public SvMediaItem {
public:
    ProbeItem(int id, std::shared_ptr<Journal> journal) : id_(id), journal_(std::move(journal)) {}
    int id() const { return id_; }
    // The entry is recorded and signalled before waiting. The wait releases the lock, so the test
    // can look at the runner meanwhile, and the item counts as worked only after the gate opens.
    void processThumbImage() override
    {
        std::unique_lock<std::mutex> guard(journal_->lock);
        journal_->entered.push_back(id_);
        journal_->mostInside = std::max(journal_->mostInside, ++journal_->inside);
        journal_->changed.notify_all();
        journal_->changed.wait(guard, [&] { return journal_->gateOpen; });
        journal_->worked.push_back(id_);
        --journal_->inside;
    }

private:
    int id_;
    std::shared_ptr<Journal> journal_;
};

// Records the ids announced done. The cast holds because every non-null target in these tests is a
// ProbeItem.
class Recorder : public SvSingleThreadTaskDelegate {
public:
    std::vector<int> done;
    void oneIsDone(const SvMediaItemPtr &target) override
    {
        done.push_back(static_cast<ProbeItem &>(*target).id());
    }
};

// A null waiting target shows as -1, so it still appears in the compared list.
std::vector<int> idsOf(const std::vector<SvMediaItemPtr> &targets)
{
    std::vector<int> ids;
    for (const SvMediaItemPtr &target : targets)
        ids.push_back(target ? static_cast<ProbeItem &>(*target).id() : -1);
    return ids;
}

// Both ends are included: range(2, 32) holds 31 ids.
std::vector<int> range(int first, int last)
{
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

const SvSingleThreadTask::Operation kThumbnail = &SvMediaItem::processThumbImage;

/* Lets the worker finish and delivers its announcements. */
void finish(const std::shared_ptr<Journal> &journal, const SvSingleThreadTaskPtr &runner)
{
    journal->setGate(true);
    runner->waitUntilIdle();
    QCoreApplication::sendPostedEvents();
}

} // namespace

class SingleThreadTaskTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void boundDropsOldestAndSkipsDuplicates()
    {
        auto journal = std::make_shared<Journal>();
        auto runner = SvSingleThreadTask::create();
        Recorder recorder;
        runner->setDelegate(&recorder);
        std::map<int, SvMediaItemPtr> items;
        for (int id = 0; id <= 32; ++id)
            items[id] = std::make_shared<ProbeItem>(id, journal);

        // With the gate shut, item 0 stays held inside the worker while the queue is filled behind
        // it.
        journal->setGate(false);
        runner->addTarget(items[0], kThumbnail);
        journal->waitEntered(0);
        for (int id = 1; id <= 30; ++id)
            runner->addTarget(items[id], kThumbnail);
        // Item 0 is being worked, so it is not among the 30 waiting.
        QCOMPARE(idsOf(runner->waitingTargets()), range(1, 30));

        // Both duplicates are skipped: one is already waiting and the other is the entry in
        // progress.
        runner->addTarget(items[5], kThumbnail);  /* waiting already */
        runner->addTarget(items[0], kThumbnail);  /* being worked */
        QCOMPARE(idsOf(runner->waitingTargets()), range(1, 30));

        // 31 waiting entries fit. The 32nd add pushes out the oldest, id 1, so 0 and then 2..32
        // are worked.
        runner->addTarget(items[31], kThumbnail);
        QCOMPARE(idsOf(runner->waitingTargets()), range(1, 31));
        runner->addTarget(items[32], kThumbnail);
        QCOMPARE(idsOf(runner->waitingTargets()), range(2, 32));
        QVERIFY(runner->isRunning());

        finish(journal, runner);
        std::vector<int> expected = {0};
        for (int id : range(2, 32))
            expected.push_back(id);
        QCOMPARE(journal->worked, expected);
        QCOMPARE(recorder.done, expected);
        QCOMPARE(journal->mostInside, 1);
        QVERIFY(!runner->isRunning());

        /* Idle again, the next entry starts a new worker. */
        runner->addTarget(items[1], kThumbnail);
        finish(journal, runner);
        QCOMPARE(recorder.done.back(), 1);
    }

    void targetsGoneOrWithoutOperationAreSkipped()
    {
        auto journal = std::make_shared<Journal>();
        auto runner = SvSingleThreadTask::create();
        Recorder recorder;
        runner->setDelegate(&recorder);
        auto blocker = std::make_shared<ProbeItem>(0, journal);
        auto gone = std::make_shared<ProbeItem>(1, journal);
        auto noOperation = std::make_shared<ProbeItem>(2, journal);
        auto kept = std::make_shared<ProbeItem>(3, journal);
        // The weak pointer shows the runner keeps no strong reference: the item expires once the
        // test drops it.
        std::weak_ptr<ProbeItem> watchGone = gone;

        journal->setGate(false);
        runner->addTarget(blocker, kThumbnail);
        journal->waitEntered(0);
        runner->addTarget(gone, kThumbnail);
        runner->addTarget(noOperation, nullptr);
        runner->addTarget(kept, kThumbnail);
        runner->addTarget(nullptr, kThumbnail);
        gone.reset(); /* its results are closed while it waits */
        QVERIFY(watchGone.expired());
        // Three entries wait, one of them null (-1).
        QCOMPARE(idsOf(runner->waitingTargets()), (std::vector<int>{-1, 2, 3}));

        finish(journal, runner);
        // Only 0 and 3 are worked and announced; the item without an operation is never run.
        QCOMPARE(journal->worked, (std::vector<int>{0, 3}));
        QCOMPARE(recorder.done, (std::vector<int>{0, 3}));
    }

    void viewGoingAwayDuringWork()
    {
        auto journal = std::make_shared<Journal>();
        auto runner = SvSingleThreadTask::create();
        auto oldView = std::make_unique<Recorder>();
        runner->setDelegate(oldView.get());
        auto working = std::make_shared<ProbeItem>(0, journal);
        auto waiting = std::make_shared<ProbeItem>(1, journal);

        journal->setGate(false);
        runner->addTarget(working, kThumbnail);
        journal->waitEntered(0);
        runner->addTarget(waiting, kThumbnail);

        // Detaching the current delegate clears it and empties the waiting list, while the held
        // item carries on.
        runner->detach(oldView.get());
        QVERIFY(runner->delegate() == nullptr);
        QVERIFY(runner->waitingTargets().empty());
        oldView.reset(); /* the view is freed while its entry is still worked */

        /* A newer view of the same kind takes the runner over; a view that
         * goes away later than that leaves the newer one's work alone. */
        Recorder newView;
        Recorder staleView;
        runner->setDelegate(&newView);
        auto queuedByNew = std::make_shared<ProbeItem>(2, journal);
        runner->addTarget(queuedByNew, kThumbnail);
        // staleView is not the delegate, so detaching it changes neither the delegate nor the
        // queue.
        runner->detach(&staleView);
        QVERIFY(runner->delegate() == &newView);
        QCOMPARE(idsOf(runner->waitingTargets()), (std::vector<int>{2}));

        finish(journal, runner);
        QCOMPARE(journal->worked, (std::vector<int>{0, 2}));
        /* Announcements go to whoever is the delegate when they arrive. */
        QCOMPARE(newView.done, (std::vector<int>{0, 2}));
        QVERIFY(staleView.done.empty());
    }

    // 800 adds from four threads with the gate open. The bound may drop some, so the test checks
    // only one worker at a time, no id worked twice (sorted, then no equal neighbours) and an
    // empty queue.
    void oneWorkerWhileManyThreadsAdd()
    {
        auto journal = std::make_shared<Journal>();
        auto runner = SvSingleThreadTask::create();
        constexpr int kThreads = 4;
        constexpr int kPerThread = 200;
        std::vector<SvMediaItemPtr> items;
        for (int id = 0; id < kThreads * kPerThread; ++id)
            items.push_back(std::make_shared<ProbeItem>(id, journal));
        std::vector<std::thread> adders;
        for (int t = 0; t < kThreads; ++t) {
            adders.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i)
                    runner->addTarget(items[t * kPerThread + i], kThumbnail);
            });
        }
        for (std::thread &adder : adders)
            adder.join();
        finish(journal, runner);

        QCOMPARE(journal->mostInside, 1);
        std::vector<int> worked = journal->worked;
        std::sort(worked.begin(), worked.end());
        QVERIFY(std::adjacent_find(worked.begin(), worked.end()) == worked.end());
        QVERIFY(!worked.empty());
        QVERIFY(runner->waitingTargets().empty());
    }

    void registryHandsOutOneRunnerPerIndex()
    {
        std::vector<SvSingleThreadTaskPtr> seen(8);
        std::vector<std::thread> askers;
        // Eight threads asking for index 17 at once must all get the same runner.
        for (int t = 0; t < 8; ++t)
            askers.emplace_back([&, t] { seen[t] = SvSingleThreadTaskFactory::createOneWithIndex(17); });
        for (std::thread &asker : askers)
            asker.join();
        for (const SvSingleThreadTaskPtr &runner : seen)
            QCOMPARE(runner.get(), seen.front().get());
        QVERIFY(seen.front());

        const auto gallery = SvSingleThreadTaskFactory::createOneWithIndex(SvSingleThreadTaskFactory::Gallery);
        const auto attachments = SvSingleThreadTaskFactory::createOneWithIndex(SvSingleThreadTaskFactory::Attachments);
        const auto videos = SvSingleThreadTaskFactory::createOneWithIndex(SvSingleThreadTaskFactory::Videos);
        QVERIFY(gallery != attachments && attachments != videos && gallery != videos);
        // Index 0 returns the same runner as Gallery.
        QCOMPARE(SvSingleThreadTaskFactory::createOneWithIndex(0).get(), gallery.get());
    }
};

SV_GUI_TEST_MAIN(SingleThreadTaskTest)
#include "SingleThreadTaskTest.moc"

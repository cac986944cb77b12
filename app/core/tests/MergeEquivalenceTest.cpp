// The filter and the record processors against a plain rendering of their
// rules that compares every record with every other one: on randomised
// analyses both must accept the same records and deliver the same items.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "LinearMerge.h"
#include "scan/SvChunkMerge.h"

namespace {

using dbsift::ChunkList;
using dbsift::ChunkPtr;
using linear::LinearMerge;
using linear::shown;

/* ---- Randomised analyses ---- */

class RandomAnalysis {
public:
    // Each seed gives a repeatable sequence, so a seed named in a failure can be rerun alone.
    explicit RandomAnalysis(unsigned seed) : random_(seed) {}

    template <class T>
    const T &pick(const std::vector<T> &pool) { return pool[random_() % pool.size()]; }
    // True for about percent calls in every hundred.
    bool chance(int percent) { return int(random_() % 100) < percent; }
    size_t below(size_t n) { return random_() % n; }

    std::optional<dbsift::Date> date()
    {
        // One date in ten is missing; the rest come from a small fixed pool, so equal dates recur
        // and the duplicate checks are reached.
        static const std::vector<int64_t> seconds = {1220227200 - 7200, 1300000000, 1300000060, 1400000000,
                                                     4102444800};
        if (chance(10))
            return std::nullopt;
        return dbsift::Date(std::chrono::seconds(pick(seconds)));
    }

    ChunkPtr call(bool deleted)
    {
        // The numbers mix forms the call filter accepts with ones it rejects: a plus sign or a
        // letter breaks the digits-and-hyphens rule, and an empty one never matches. The leading
        // space is trimmed for that check but still makes the raw text differ from 5550100 in the
        // duplicate test.
        static const std::vector<std::string> numbers = {"5550100", "555-0101", "+15550100", " 5550100", "", "12a"};
        auto chunk = std::make_shared<dbsift::callChunk>();
        chunk->isDeleted = deleted;
        if (!chance(10))
            chunk->number = pick(numbers);
        if (chance(50))
            chunk->names = {pick(std::vector<std::string>{"Ann", "Bob"})};
        chunk->date = date();
        chunk->callFlags = int(below(4)) - 1;
        // 61000 and 61500 both show as 61 seconds after integer division, yet count as different
        // calls in the duplicate test; 999 shows as 0.
        chunk->duration = pick(std::vector<uint64_t>{0, 999, 61000, 61500});
        return chunk;
    }

    void addEntry(dbsift::ContactChunk &chunk)
    {
        static const std::vector<std::string> addresses = {
            "111", "222", "111$& @222", "1\xc2\xa0" "11", "1 11", " ", "\xc2\xa0", "a@x", "b@x", "a@x$& @ "};
        // Types 0 and 1 are phones and emails for the processors, each twice as likely as type 3,
        // which they ignore.
        chunk.addressInfo.push_back({pick(addresses), pick(std::vector<int>{0, 0, 1, 1, 3}), std::nullopt});
    }

    ChunkPtr contact(bool deleted)
    {
        static const std::vector<std::string> names = {"Ann", "Bob", "", " ", "Ann$& @Bob", "$& @Ann"};
        auto chunk = std::make_shared<dbsift::ContactChunk>();
        chunk->isDeleted = deleted;
        if (!chance(10))
            chunk->name = pick(names);
        for (size_t n = below(4); n > 0; n--)
            addEntry(*chunk);
        return chunk;
    }

    dbsift::MessageContext message()
    {
        static const std::vector<std::string> texts = {"hi", "yo", "\thi", "\x7f", "", "\xc3\xa9t\xc3\xa9"};
        dbsift::MessageContext context;
        context.datetime = date();
        // Half the texts are t0 to t19, so equal contents recur. Otherwise nine in ten pick from
        // the pool, which holds a leading tab and an empty text that the conversation filter
        // rejects; the rest leave the text unset.
        if (chance(50))
            context.context = "t" + std::to_string(below(20));
        else if (!chance(10))
            context.context = pick(texts);
        // Three contexts in four are type 0, the only type the filter and processors treat as a
        // message.
        context.contextType = pick(std::vector<int>{0, 0, 0, 1});
        context.directionType = int(below(4)) - 1;
        return context;
    }

    std::mt19937 random_;
};

/* Drives the hashed merge and the linear one through the same analysis:
 * existing records first (records that grow and are reported again),
 * then deleted ones offered to the filter the way the analyses do. */
class Race {
public:
    Race(int type) : type_(type) {}

    // A grown record is already in the accepted list under the same pointer, so only new records
    // are appended; both merges receive it either way.
    void existing(const ChunkPtr &chunk, bool isNewRecord)
    {
        if (isNewRecord)
            accepted_.push_back(chunk);
        report(chunk);
    }

    /* Offers a deleted record; true when both accept it. */
    bool offer(const ChunkPtr &probe)
    {
        // Both filters see the same probe and the same accepted list.
        bool hashed = ours_.deletedDataFilter(type_, probe, accepted_);
        bool linear = theirs_.filter(type_, probe, accepted_);
        EXPECT_EQ(hashed, linear) << "decision " << decisions_;
        decisions_++;
        (linear ? accepted : dropped)++;
        return hashed && linear;
    }

    void accept(const ChunkPtr &chunk)
    {
        accepted_.push_back(chunk);
        report(chunk);
    }

    void report(const ChunkPtr &chunk)
    {
        ours_.receive(type_, chunk);
        theirs_.receive(type_, chunk);
    }

    void compare() const
    {
        // Both sides must deliver the same number of items, in the same order, with equal shown
        // text.
        ASSERT_EQ(delivered_.size(), theirs_.delivered.size());
        for (size_t i = 0; i < delivered_.size(); i++)
            EXPECT_EQ(shown(delivered_[i].first, delivered_[i].second),
                      shown(theirs_.delivered[i].first, theirs_.delivered[i].second))
                << "item " << i;
    }

    /* Both outcomes must occur, or the inputs prove nothing. */
    void expectBothOutcomes() const
    {
        // Each outcome must exceed a tenth of all decisions: with 300 offers, at least 31 of each.
        EXPECT_GT(accepted, decisions_ / 10);
        EXPECT_GT(dropped, decisions_ / 10);
    }

    size_t accepted = 0, dropped = 0;

private:
    int type_;
    ChunkList accepted_;
    size_t decisions_ = 0;
    std::vector<std::pair<unsigned, SvDataItemPtr>> delivered_;
    // Collects the hashed merge's deliveries in the same type-and-item form as
    // LinearMerge::delivered.
    SvChunkMerge ours_{[this](unsigned type, const SvDataItemPtr &item) { delivered_.push_back({type, item}); }};
    LinearMerge theirs_;
};

constexpr unsigned kSeeds = 12;

TEST(MergeEquivalence, Calls)
{
    for (unsigned seed = 1; seed <= kSeeds; seed++) {
        RandomAnalysis analysis(seed);
        Race race(0);
        // 150 live calls come first, each a new record.
        for (int i = 0; i < 150; i++)
            race.existing(analysis.call(false), true);
        for (int i = 0; i < 300; i++) {
            ChunkPtr deleted = analysis.call(true);
            if (race.offer(deleted))
                race.accept(deleted);
        }
        race.compare();
        race.expectBothOutcomes();
        // Stops at the first failing seed and names it.
        ASSERT_FALSE(testing::Test::HasFailure()) << "seed " << seed;
    }
}

TEST(MergeEquivalence, Contacts)
{
    for (unsigned seed = 1; seed <= kSeeds; seed++) {
        RandomAnalysis analysis(seed);
        Race race(1);
        std::vector<std::shared_ptr<dbsift::ContactChunk>> live;
        for (int i = 0; i < 150; i++) {
            /* A live contact grows row by row and is reported each time. */
            if (!live.empty() && analysis.chance(40)) {
                // The live contact grows in place and the same pointer is reported again, so both
                // merges must update the existing item rather than add one. A rename to Bob can
                // make it match other contacts.
                auto &grown = live[analysis.below(live.size())];
                analysis.addEntry(*grown);
                if (analysis.chance(20))
                    grown->name = "Bob";
                race.existing(grown, false);
            } else {
                auto chunk = std::static_pointer_cast<dbsift::ContactChunk>(analysis.contact(false));
                live.push_back(chunk);
                race.existing(chunk, true);
            }
        }
        ChunkList accepted;
        for (int i = 0; i < 300; i++) {
            // A deleted contact that was already accepted is reported again unchanged, which must
            // not deliver it a second time.
            if (!accepted.empty() && analysis.chance(5)) { /* reported again, unchanged */
                race.report(accepted[analysis.below(accepted.size())]);
                continue;
            }
            ChunkPtr deleted = analysis.contact(true);
            if (race.offer(deleted)) {
                race.accept(deleted);
                accepted.push_back(deleted);
            }
        }
        race.compare();
        race.expectBothOutcomes();
        ASSERT_FALSE(testing::Test::HasFailure()) << "seed " << seed;
    }
}

TEST(MergeEquivalence, Messages)
{
    // Blank and empty numbers produce threads the conversation filter never accepts.
    static const std::vector<std::string> numbers = {"5550100", "5550101", " ", ""};
    static const std::vector<std::string> carvedNumbers = {"5550100", "5550101", "5550102", " "};
    for (unsigned seed = 1; seed <= kSeeds; seed++) {
        RandomAnalysis analysis(seed);
        Race race(2);
        std::vector<std::shared_ptr<dbsift::MessageChunk>> threads;
        for (int i = 0; i < 200; i++) {
            // After the first thread, seven rounds in ten add a message to an existing thread
            // instead of starting one.
            bool grow = !threads.empty() && analysis.chance(70);
            auto thread = grow ? threads[analysis.below(threads.size())] : std::make_shared<dbsift::MessageChunk>();
            if (!grow) {
                thread->numbers = {analysis.pick(numbers)};
                threads.push_back(thread);
            }
            thread->contexts.push_back(analysis.message());
            race.existing(thread, !grow);
        }
        /* Carved messages join a deleted conversation per number, which is
         * appended to the accepted list again each time it grows. */
        std::map<std::string, std::shared_ptr<dbsift::MessageChunk>> carved;
        for (int i = 0; i < 300; i++) {
            if (analysis.chance(5)) { /* a live conversation grows meanwhile */
                auto &thread = threads[analysis.below(threads.size())];
                thread->contexts.push_back(analysis.message());
                race.report(thread);
                continue;
            }
            // 5550102 has no live thread. A blank number is always rejected, so its carved
            // conversation is created but never accepted.
            std::string number = analysis.pick(carvedNumbers);
            auto &conversation = carved[number];
            if (!conversation) {
                conversation = std::make_shared<dbsift::MessageChunk>();
                conversation->isDeleted = true;
                conversation->numbers = {number};
            }
            auto probe = std::make_shared<dbsift::MessageChunk>();
            probe->isDeleted = true;
            probe->numbers = conversation->numbers;
            probe->contexts.push_back(analysis.message());
            // Only the probe's single message is offered. Once it is accepted, the message joins
            // its number's conversation, and the whole conversation is accepted and reported
            // again.
            if (race.offer(probe)) {
                conversation->contexts.push_back(probe->contexts[0]);
                race.accept(conversation);
            }
        }
        race.compare();
        race.expectBothOutcomes();
        ASSERT_FALSE(testing::Test::HasFailure()) << "seed " << seed;
    }
}

} // namespace

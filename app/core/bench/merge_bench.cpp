// Merges generated deleted records into generated existing ones, once with
// the hashed filter and processors (SvChunkMerge) and once with plain scans
// of the same rules (LinearMerge), checks that both keep the same records
// and deliver the same items, and prints the processor seconds of each
// and their ratio. Half of the deleted records repeat an existing one, as carving
// returns live rows too.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "LinearMerge.h"
#include "scan/SvChunkMerge.h"

namespace {

using dbsift::ChunkList;
using dbsift::ChunkPtr;

// Record counts for one run; main fills them from the command line and each play function reads
// all three.
struct Sizes {
    size_t deleted, existing;
    size_t perConversation = 100; /* existing messages per conversation */
};

/* What one run did, to be compared between the two merges. */
struct Run {
    // Thread processor seconds: the first covers reporting existing records, the second offering
    // deleted ones, and main prints and divides the second of both merges.
    double existingSeconds = 0, deletedSeconds = 0;
    // One entry per offer, in offer order; sameResult requires both runs' lists to match entry for
    // entry.
    std::vector<bool> decisions;
    std::vector<std::pair<unsigned, SvDataItemPtr>> delivered;
};

/* The two merges behind one face. */
struct Merge {
    // Given the record type, a deleted probe and every chunk reported as new so far, says whether
    // to keep the probe.
    std::function<bool(int, const ChunkPtr &, const ChunkList &)> filter;
    std::function<void(int, const ChunkPtr &)> receive;
};

/* Plays an analysis: existing records reported as they grow, then deleted
 * ones offered to the filter and, when accepted, appended and reported. */
class Analysis {
public:
    // run is held by reference and must outlive the Analysis; offer appends to its decisions.
    Analysis(int type, Merge merge, Run &run) : type_(type), merge_(std::move(merge)), run_(run) {}

    void report(const ChunkPtr &chunk, bool isNew)
    {
        // Only new chunks join the list the filter compares against; a message conversation that
        // grows is passed to receive again with isNew false and is not listed again.
        if (isNew)
            accepted_.push_back(chunk);
        merge_.receive(type_, chunk);
    }
    bool offer(const ChunkPtr &probe)
    {
        // The play functions report accepted deleted records as new, so later probes are also
        // compared with earlier accepted ones.
        bool accepted = merge_.filter(type_, probe, accepted_);
        run_.decisions.push_back(accepted);
        return accepted;
    }

private:
    int type_;
    Merge merge_;
    Run &run_;
    ChunkList accepted_;
};

/* Processor time of this thread: the machine may be shared, and the
 * merge runs on one thread. */
double cpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds as one double, e.g. 3 s and 250000000 ns give 3.25.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The offset is below 252460800 seconds, that is 2922 days, added to the range's start.
dbsift::Date dateIn(std::mt19937 &random)
{
    /* 2012 to 2020. */
    return dbsift::Date(std::chrono::seconds(1325376000 + int64_t(random() % 252460800)));
}

// Draws count characters from the shared generator, each from 0 to 9, so count 7 gives seven
// digits.
std::string digits(std::mt19937 &random, int count)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += char('0' + random() % 10);
    return text;
}

void playCalls(Analysis &analysis, Run &run, Sizes sizes)
{
    // A fixed seed makes the hashed and the linear run generate identical records in identical
    // order, which sameResult relies on; each play function has its own seed.
    std::mt19937 random(1);
    std::vector<std::shared_ptr<dbsift::callChunk>> existing;
    double start = cpuNow();
    for (size_t i = 0; i < sizes.existing; i++) {
        auto call = std::make_shared<dbsift::callChunk>();
        call->number = "555" + digits(random, 7);
        call->names = {"Name " + std::to_string(random() % 50000)};
        call->date = dateIn(random);
        call->callFlags = int(random() % 3);
        call->duration = (random() % 3600) * 1000;
        existing.push_back(call);
        analysis.report(call, true);
    }
    run.existingSeconds = cpuNow() - start;
    start = cpuNow();
    for (size_t i = 0; i < sizes.deleted; i++) {
        auto call = std::make_shared<dbsift::callChunk>();
        // Half of the deleted calls copy every field of a random existing call; the rest get a
        // fresh number, date, flags and duration, with names left empty.
        if (random() % 2) {
            *call = *existing[random() % existing.size()];
        } else {
            call->number = "555" + digits(random, 7);
            call->date = dateIn(random);
            call->callFlags = int(random() % 3);
            call->duration = (random() % 3600) * 1000;
        }
        // Set after the copy, which brings the existing call's flag along too.
        call->isDeleted = true;
        if (analysis.offer(call))
            analysis.report(call, true);
    }
    run.deletedSeconds = cpuNow() - start;
}

void addPhone(dbsift::ContactChunk &contact, std::mt19937 &random)
{
    contact.addressInfo.push_back({"555" + digits(random, 7), dbsift::kAddressPhone, std::nullopt});
}

void playContacts(Analysis &analysis, Run &run, Sizes sizes)
{
    std::mt19937 random(2);
    std::vector<std::shared_ptr<dbsift::ContactChunk>> existing;
    double start = cpuNow();
    for (size_t i = 0; i < sizes.existing; i++) {
        auto contact = std::make_shared<dbsift::ContactChunk>();
        // Names come from existing / 2 + 1 values, so they repeat among existing contacts: 200000
        // contacts share 100001 names.
        contact->name = "Name " + std::to_string(random() % (sizes.existing / 2 + 1));
        for (size_t n = 1 + random() % 2; n > 0; n--)
            addPhone(*contact, random);
        if (random() % 4 == 0)
            contact->addressInfo.push_back({"mail" + digits(random, 5) + "@x.org", dbsift::kAddressEmail, std::nullopt});
        existing.push_back(contact);
        analysis.report(contact, true);
    }
    run.existingSeconds = cpuNow() - start;
    start = cpuNow();
    for (size_t i = 0; i < sizes.deleted; i++) {
        auto contact = std::make_shared<dbsift::ContactChunk>();
        // Cases 0 and 1 give half exact copies, case 2 a quarter copies with one extra phone, and
        // the default a quarter new contacts.
        switch (random() % 4) {
        case 0:
        case 1: /* a live row carved again */
            *contact = *existing[random() % existing.size()];
            break;
        case 2: /* a live contact with one more number */
            *contact = *existing[random() % existing.size()];
            addPhone(*contact, random);
            break;
        default:
            contact->name = "Gone " + std::to_string(random() % (sizes.deleted + 1));
            addPhone(*contact, random);
            break;
        }
        contact->isDeleted = true;
        if (analysis.offer(contact))
            analysis.report(contact, true);
    }
    run.deletedSeconds = cpuNow() - start;
}

dbsift::MessageContext message(std::mt19937 &random)
{
    dbsift::MessageContext context;
    context.datetime = dateIn(random);
    context.context = "Message " + digits(random, 8);
    context.contextType = 0;
    context.directionType = int(random() % 2);
    return context;
}

void playMessages(Analysis &analysis, Run &run, Sizes sizes)
{
    // A zero from --per-conversation=0 is raised to 1, which keeps the modulo below from dividing
    // by zero.
    const size_t perConversation = std::max<size_t>(1, sizes.perConversation);
    std::mt19937 random(3);
    std::vector<std::shared_ptr<dbsift::MessageChunk>> existing;
    double start = cpuNow();
    for (size_t i = 0; i < sizes.existing; i++) {
        // Every perConversation-th message opens a conversation and i = 0 always does, so
        // existing.back() has an element; 200000 messages at 100 each give 2000 conversations.
        bool isNew = i % perConversation == 0;
        if (isNew) {
            existing.push_back(std::make_shared<dbsift::MessageChunk>());
            existing.back()->numbers = {"555" + digits(random, 7)};
        }
        existing.back()->contexts.push_back(message(random));
        analysis.report(existing.back(), isNew);
    }
    run.existingSeconds = cpuNow() - start;
    /* Carved messages join one deleted conversation per number. */
    std::vector<std::shared_ptr<dbsift::MessageChunk>> carved(existing.size());
    start = cpuNow();
    for (size_t i = 0; i < sizes.deleted; i++) {
        // existing is not empty because main rejects fewer than 100 existing records.
        size_t which = random() % existing.size();
        auto &conversation = carved[which];
        if (!conversation) {
            conversation = std::make_shared<dbsift::MessageChunk>();
            conversation->isDeleted = true;
            conversation->numbers = existing[which]->numbers;
        }
        // Each probe carries one message and the conversation's numbers, so the filter judges
        // single messages.
        auto probe = std::make_shared<dbsift::MessageChunk>();
        probe->isDeleted = true;
        probe->numbers = conversation->numbers;
        // Half of the probes repeat a message of the matching live conversation; the rest are new.
        if (random() % 2) {
            const auto &live = existing[which]->contexts;
            probe->contexts.push_back(live[random() % live.size()]);
        } else {
            probe->contexts.push_back(message(random));
        }
        // An accepted message is appended to the carved conversation, which is then reported as
        // new again.
        if (analysis.offer(probe)) {
            conversation->contexts.push_back(probe->contexts.front());
            analysis.report(conversation, true);
        }
    }
    run.deletedSeconds = cpuNow() - start;
}

using Play = void (*)(Analysis &, Run &, Sizes);

Run runHashed(int type, Play play, Sizes sizes)
{
    Run run;
    // Declared before analysis, so the merge outlives the lambdas that capture it by reference.
    SvChunkMerge merge([&](unsigned code, const SvDataItemPtr &item) { run.delivered.push_back({code, item}); });
    Analysis analysis(type,
                      {[&](int t, const ChunkPtr &d, const ChunkList &e) { return merge.deletedDataFilter(t, d, e); },
                       [&](int t, const ChunkPtr &d) { merge.receive(t, d); }},
                      run);
    play(analysis, run, sizes);
    return run;
}

// The same play over LinearMerge, which keeps its deliveries itself; they are copied into the run
// once the play ends.
Run runLinear(int type, Play play, Sizes sizes)
{
    Run run;
    linear::LinearMerge merge;
    Analysis analysis(type,
                      {[&](int t, const ChunkPtr &d, const ChunkList &e) { return merge.filter(t, d, e); },
                       [&](int t, const ChunkPtr &d) { merge.receive(t, d); }},
                      run);
    play(analysis, run, sizes);
    run.delivered = merge.delivered;
    return run;
}

bool sameResult(const Run &a, const Run &b)
{
    // Decisions must match in order; items are compared pairwise in order through linear::shown,
    // not as pointers.
    if (a.decisions != b.decisions || a.delivered.size() != b.delivered.size())
        return false;
    for (size_t i = 0; i < a.delivered.size(); i++)
        if (linear::shown(a.delivered[i].first, a.delivered[i].second) !=
            linear::shown(b.delivered[i].first, b.delivered[i].second))
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Sizes sizes{50000, 200000};
    std::string only;
    bool withScans = true;
    size_t perConversation = 100;
    std::vector<size_t> numbers;
    for (int i = 1; i < argc; i++) {
        // Any argument that is not an option is read as a count; text that is not a number reads
        // as 0.
        std::string arg = argv[i];
        if (arg.rfind("--kind=", 0) == 0)
            only = arg.substr(7);
        else if (arg.rfind("--per-conversation=", 0) == 0)
            perConversation = std::strtoull(arg.c_str() + 19, nullptr, 10);
        else if (arg == "--hashed-only")
            withScans = false;
        else
            numbers.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    // Exactly two counts replace the defaults, deleted first; any other nonzero number of counts
    // fails the check below.
    if (numbers.size() == 2)
        sizes = {numbers[0], numbers[1]};
    sizes.perConversation = perConversation;
    // The lower bound on existing records also keeps the modulo draws in the play functions off an
    // empty list.
    if (sizes.existing < 100 || (numbers.size() != 0 && numbers.size() != 2)) {
        std::fprintf(stderr, "usage: %s [deleted existing] [--kind=calls|contacts|messages] [--hashed-only]\n"
                             "       [--per-conversation=N]\n"
                             "       (existing at least 100)\n", argv[0]);
        return 2;
    }
    std::printf("%zu deleted records against %zu existing ones, %zu messages per conversation "
                "(processor seconds)\n",
                sizes.deleted, sizes.existing, sizes.perConversation);
    std::printf("%-9s %10s %9s %9s | %11s %11s %9s  %s\n", "records", "existing", "accepted", "items",
                "hashed", "scans", "ratio", "same result");
    struct Kind {
        const char *name;
        int type;
        Play play;
    };
    // The type codes 0, 1 and 2 reach both merges' filter and receive unchanged.
    const Kind kinds[] = {{"calls", 0, playCalls}, {"contacts", 1, playContacts}, {"messages", 2, playMessages}};
    bool allSame = true;
    for (const Kind &kind : kinds) {
        // An unknown --kind name skips every kind, and the run exits with 0.
        if (!only.empty() && only != kind.name)
            continue;
        Run hashed = runHashed(kind.type, kind.play, sizes);
        size_t accepted = 0;
        for (bool decision : hashed.decisions)
            accepted += decision;
        std::printf("%-9s %10.2f %9zu %9zu | %11.3f", kind.name, hashed.existingSeconds, accepted,
                    hashed.delivered.size(), hashed.deletedSeconds);
        // Flushed so the hashed columns show before the scans start.
        std::fflush(stdout);
        if (withScans) {
            Run scans = runLinear(kind.type, kind.play, sizes);
            bool same = sameResult(hashed, scans);
            // Once any kind differs, allSame stays false and the exit code is 1.
            allSame = allSame && same;
            // The ratio divides the scans' deleted-phase seconds by the hashed ones, e.g. 12 s
            // against 0.06 s prints 200x.
            std::printf(" %11.2f %8.0fx  %s", scans.deletedSeconds, scans.deletedSeconds / hashed.deletedSeconds,
                        same ? "yes" : "NO");
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return allSame ? 0 : 1;
}

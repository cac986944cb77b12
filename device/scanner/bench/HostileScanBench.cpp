// Scan time over free space that holds one format's header in every sector,
// each chaining on into the next sectors (see HostileSectors.h), at several
// sizes. A scan linear in the area's size takes about four times as long
// for four times the bytes. Each figure is the scanning thread's processor
// time (reads from the page cache included), the best of three runs.
//   build/stage/bin/testdisk_hostile_bench [MiB ...] [kind ...]   (default: 4 16 64, every kind)
#include <algorithm>
#include <cctype>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Carver.h"
#include "HostileSectors.h"

using namespace testdisk;
using namespace testdisk_tests;

namespace {

constexpr int kRuns = 3;

// Processor time of this thread: other work on the machine does not count.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class CountingEvents : public ScanEvents {
public:
    void onProgress(uint64_t, uint64_t) override {}
    void onFile(const std::string&) override { ++files; }
    void onError(int) override { ++errors; }
    bool proceed() override { return true; }
    unsigned files = 0;
    unsigned errors = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<size_t> sizesMiB;
    std::vector<std::string> kinds;
    for (int i = 1; i < argc; ++i) {
        if (std::isdigit(static_cast<unsigned char>(argv[i][0]))) sizesMiB.push_back(std::strtoul(argv[i], nullptr, 10));
        else kinds.push_back(argv[i]);
    }
    if (sizesMiB.empty()) sizesMiB = {4, 16, 64};
    if (kinds.empty()) kinds = hostileKinds();
    TempDir work;
    std::printf("%-12s", "kind");
    for (size_t mib : sizesMiB) std::printf(" %9zu MiB", mib);
    std::printf("   ratio of each size to the one before\n");
    for (const std::string& kind : kinds) {
        std::printf("%-12s", kind.c_str());
        std::vector<double> seconds;
        for (size_t mib : sizesMiB) {
            std::string image = work.path() + "/" + kind + ".img";
            writeFile(image, hostileArea(kind, mib << 20));
            // The best of a few runs: the machine's other work only adds.
            double best = 1e300;
            unsigned files = 0;
            for (int run = 0; run < kRuns; ++run) {
                CountingEvents events;
                double begin = threadSeconds();
                runScan({image, work.path() + "/restored", 0}, events);
                best = std::min(best, threadSeconds() - begin);
                files = events.files;
            }
            seconds.push_back(best);
            std::printf(" %11.3fs", best);
            if (files > 0) std::printf(" (%u files!)", files);
            std::fflush(stdout);
        }
        std::printf("  ");
        for (size_t i = 1; i < seconds.size(); ++i) std::printf(" x%.1f", seconds[i] / seconds[i - 1]);
        std::printf("\n");
    }
    return 0;
}

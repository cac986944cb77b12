// How long make-demo takes per profile (tests and --demo call it, so it
// should stay at a second or so): build/stage/bin/phonesim_demo_bench
#include "DemoFiles.h"
#include "MakeDemo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Each timed iteration builds a phone in a fresh subfolder (phone0, phone1, …) of one mkdtemp
// folder. Removing that subfolder is kept out of the timing. A failure skips the benchmark with
// its message and ends the loop.
void makeDemo(benchmark::State& state, const char* profile)
{
    std::string base = (std::filesystem::temp_directory_path() / "demo-bench.XXXXXX").string();
    if (!mkdtemp(base.data())) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    int run = 0;
    for (auto _ : state) {
        std::string dir = base + "/phone" + std::to_string(run++);
        std::string error;
        if (!phonesim::makeDemoPhone(dir, profile, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        phonesim::demo::removeTree(dir);
        state.ResumeTiming();
    }
    phonesim::demo::removeTree(base);
}

// Each profile runs exactly three iterations, and results are reported in milliseconds.
BENCHMARK_CAPTURE(makeDemo, samsung_4_4, "samsung-4.4")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(makeDemo, generic_6_0, "generic-6.0")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(makeDemo, xiaomi_10, "xiaomi-10")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(makeDemo, generic_13, "generic-13")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

// Throughput of the three entry points over a 64 MiB database of realistic
// pages (contacts data, messages, calls in the common and Samsung layouts,
// thumbnails; a third of the rows deleted), against zlib's crc32 over the
// same bytes. Prints MB/s per entry point and variant chain, and of_crc32,
// the ratio to crc32 (the benchmark library shows it with a "/s").
// Times are wall-clock: large files are carved on one thread per processor;
// run it under `taskset -c 0` for the figures of a single processor.
// Then the peak memory of one carve per entry point, each in a fresh
// process: the peak resident set (the file's pages the carve touched count
// in it, though the kernel may drop them at any time) and the peak of
// private memory (resident minus file-backed pages, sampled every
// millisecond), which the process alone must hold.
//   build/stage/bin/rowcarve_bench [--benchmark_filter=...]
//   build/stage/bin/rowcarve_bench --peak-memory FILE   (only the peaks, of FILE)
//   ROWCARVE_BENCH_KEEP=1 keeps the database for profiling.
#include "androiddb/Database.h"
#include "androiddb/Layouts.h"
#include "rowcarve/rowcarve.h"

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kTargetBytes = 64LL << 20;

// Builds the database once; rows are inserted in rounds until the file
// reaches the target size.
std::string makeDatabase() {
    using androiddb::Row;
    using androiddb::Value;
    const std::string path = "/tmp/rowcarve-bench-" + std::to_string(getpid()) + ".db";
    androiddb::Settings settings;
    settings.pageSize = 4096;
    settings.fastWrites = true;
    settings.replaceExisting = true;
    androiddb::Database db(path, settings);
    db.exec("PRAGMA journal_mode=OFF;");
    db.create(androiddb::contacts::data40());
    db.exec("CREATE INDEX data_mimetype_data1_index ON data (mimetype_id,data1);");
    db.create(androiddb::sms::sms40());
    db.create(androiddb::calls::calls40Vendor(3));
    db.create(androiddb::calls::samsungLogsS4());
    db.exec("CREATE TABLE thumbnails (_id INTEGER PRIMARY KEY, data BLOB);");
    std::mt19937 random(42);
    const char *const words[] = {"see", "you", "at", "the", "station", "tomorrow", "ok", "thanks", "love", "call",
                                 "me", "when", "Grüße", "später", "你好", "running", "late", "code", "is", "👍"};
    auto sentence = [&](int words_) {
        std::string s;
        for (int i = 0; i < words_; ++i) s += std::string(i ? " " : "") + words[random() % 20];
        return s;
    };
    int64_t id = 0;
    for (int round = 0;; ++round) {
        db.begin();
        for (int i = 0; i < 2000; ++i, ++id) {
            const std::string n = std::to_string(5550000 + random() % 9999);
            const long long date = 1372000000000 + static_cast<int64_t>(id) * 60013;
            const std::string name = sentence(2);
            const long long rawContact = id;
            db.insert("data", Row{{"mimetype_id", 7}, {"raw_contact_id", rawContact}, {"is_primary", 0},
                                  {"data1", name}, {"data2", name.substr(0, name.find(' '))}, {"data3", nullptr}});
            db.insert("data", Row{{"mimetype_id", 5}, {"raw_contact_id", rawContact}, {"is_primary", 1},
                                  {"data1", "+1 " + n}, {"data2", "2"}, {"data4", "+1" + n}});
            const long long type = 1 + id % 2;
            db.insert("sms", Row{{"thread_id", static_cast<long long>(id % 50)}, {"address", "+1" + n}, {"date", date},
                                 {"date_sent", date - 3000}, {"protocol", 0}, {"read", 1}, {"type", type},
                                 {"reply_path_present", 0}, {"body", sentence(3 + static_cast<int>(random() % 30))},
                                 {"service_center", "+12063130004"}, {"seen", 1}});
            db.insert("calls", Row{{"number", n}, {"date", date}, {"duration", static_cast<long long>(random() % 4000)},
                                   {"type", static_cast<long long>(1 + id % 3)}, {"new", 0}, {"name", name},
                                   {"numbertype", 2}, {"countryiso", "US"}, {"is_read", 1},
                                   {"geocoded_location", "Seattle, WA"}, {"normalized_number", "+1" + n},
                                   {"formatted_number", n}});
            db.insert("logs", Row{{"number", n}, {"presentation", 1}, {"date", date},
                                  {"duration", static_cast<long long>(random() % 4000)},
                                  {"type", static_cast<long long>(1 + id % 3)}, {"new", 0}, {"name", name},
                                  {"countryiso", "KR"}, {"geocoded_location", "Seoul"}});
            if (i % 20 == 0) {
                std::string blob;
                for (int b = 0; b < 3000; ++b) blob += static_cast<char>(random());
                db.insert("thumbnails", Row{{"data", Value::blob(blob)}});
            }
        }
        db.exec("DELETE FROM sms WHERE _id % 3 = 0 AND _id > " + std::to_string(id - 2000));
        db.exec("DELETE FROM calls WHERE _id % 3 = 0 AND _id > " + std::to_string(id - 2000));
        db.exec("DELETE FROM data WHERE raw_contact_id % 3 = 0 AND raw_contact_id > " + std::to_string(id - 2000));
        db.commit();
        if (db.scalar("PRAGMA page_count") * 4096 >= kTargetBytes) break;
    }
    db.close();
    // Exactly 64 MiB, so every figure is over the same amount of bytes.
    if (truncate(path.c_str(), kTargetBytes) != 0) throw std::runtime_error("truncate failed");
    return path;
}

const std::string &databasePath() {
    static const std::string path = makeDatabase();
    return path;
}

const std::string &databaseBytes() {
    static const std::string bytes = [] {
        std::ifstream in(databasePath(), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }();
    return bytes;
}

double crc32MegabytesPerSecond() {
    static const double rate = [] {
        const std::string &bytes = databaseBytes();
        volatile uLong sink = 0;
        const auto start = std::chrono::steady_clock::now();
        int passes = 0;
        do {
            sink = crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size()));
            ++passes;
        } while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        (void)sink;
        return passes * (bytes.size() / 1e6) / seconds;
    }();
    return rate;
}

void report(benchmark::State &state, int records) {
    const double bytes = static_cast<double>(databaseBytes().size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["records"] = records;
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["crc32_MB/s"] = crc32MegabytesPerSecond();
    state.counters["of_crc32"] = benchmark::Counter(bytes / 1e6 * static_cast<double>(state.iterations()) /
                                                        crc32MegabytesPerSecond(),
                                                    benchmark::Counter::kIsRate);
}

void Crc32(benchmark::State &state) {
    const std::string &bytes = databaseBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
    report(state, 0);
}

// One entry point with its free function; ranges: ROM, version times ten.
template <typename Record, int (*Search)(double, AndroidROM, const char *, Record **, int *),
          void (*Free)(Record *, int)>
void Carve(benchmark::State &state) {
    int count = 0;
    for (auto _ : state) {
        Record *records = nullptr;
        count = 0;
        Search(static_cast<double>(state.range(1)) / 10, static_cast<AndroidROM>(state.range(0)),
               databasePath().c_str(), &records, &count);
        Free(records, count);
    }
    report(state, count);
}
void Contacts(benchmark::State &state) { Carve<ContactInfo, searchContactDeleteData, freeContactAnalysisData>(state); }
void Sms(benchmark::State &state) { Carve<SmsInfo, searchSmsDeleteData, freeSmsAnalysisData>(state); }
void Calls(benchmark::State &state) {
    Carve<CallHistoryInfo, searchCallHistoryDeleteData, freeCallHistoryAnalysisData>(state);
}

// ---- peak memory ----

// Pages resident and of those file-backed, from /proc/self/statm.
void residentPages(long &resident, long &shared) {
    resident = shared = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%*ld %ld %ld", &resident, &shared) != 2) resident = shared = 0;
        std::fclose(statm);
    }
}

long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// In a fresh process: one carve of path by the named entry point; prints
// the peak resident and the peak private MiB.
int peakChild(const std::string &kind, const char *path) {
    const long pageKiB = sysconf(_SC_PAGESIZE) / 1024;
    std::atomic<bool> done{false};
    long privatePeak = 0;
    std::thread sampler([&] {
        while (!done) {
            long resident = 0, shared = 0;
            residentPages(resident, shared);
            if (resident - shared > privatePeak) privatePeak = resident - shared;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int count = 0;
    const double version = 6.0;
    if (kind == "contacts") {
        ContactInfo *records = nullptr;
        searchContactDeleteData(version, ROM_OTHER, path, &records, &count);
        freeContactAnalysisData(records, count);
    } else if (kind == "sms") {
        SmsInfo *records = nullptr;
        searchSmsDeleteData(version, ROM_SAMSUNG, path, &records, &count);
        freeSmsAnalysisData(records, count);
    } else {
        CallHistoryInfo *records = nullptr;
        searchCallHistoryDeleteData(version, ROM_SAMSUNG, path, &records, &count);
        freeCallHistoryAnalysisData(records, count);
    }
    done = true;
    sampler.join();
    std::printf("%-10s %10d %18.1f %18.1f\n", kind.c_str(), count, peakResidentKiB() / 1024.0,
                static_cast<double>(privatePeak * pageKiB) / 1024.0);
    return 0;
}

void printPeakMemory(const std::string &path) {
    std::printf("\npeak memory of one carve of %s (version 6.0), each in a fresh process:\n", path.c_str());
    std::printf("%-10s %10s %18s %18s\n", "entry", "records", "peak resident MiB", "peak private MiB");
    std::fflush(stdout);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return;
    for (const char *kind : {"contacts", "sms", "calls"}) {
        const std::string command = std::string("'") + self + "' --peak-child " + kind + " '" + path + "'";
        if (std::system(command.c_str()) != 0) std::printf("%-10s failed\n", kind);
        std::fflush(stdout);
    }
}

}  // namespace

BENCHMARK(Crc32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Contacts)->Name("Contacts/Version4V2")->Args({ROM_OTHER, 44})->Unit(benchmark::kMillisecond)->UseRealTime();
// Arguments: ROM, version times ten.
BENCHMARK(Sms)->Name("Sms/Version4V2")->Args({ROM_OTHER, 44})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sms)->Name("Sms/Version4_emotion")->Args({ROM_HUAWEI, 44})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sms)->Name("Sms/Version4_samsung+emotion")->Args({ROM_SAMSUNG, 44})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sms)->Name("Sms/Version5_to_after_samsung+emotion")->Args({ROM_SAMSUNG, 60})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Calls)->Name("Calls/Version4")->Args({ROM_OTHER, 44})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Calls)->Name("Calls/Version4_1_2_emotion")->Args({ROM_HUAWEI, 42})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Calls)->Name("Calls/Version4_samsung+emotion")->Args({ROM_SAMSUNG, 42})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Calls)->Name("Calls/Version5_0_to_after_samsung+Version4")->Args({ROM_SAMSUNG, 60})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    if (argc == 4 && std::strcmp(argv[1], "--peak-child") == 0) return peakChild(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) {
        printPeakMemory(argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    std::printf("building a %lld MiB database of realistic pages...\n", kTargetBytes >> 20);
    databaseBytes();
    std::printf("zlib crc32 over it: %.0f MB/s\n", crc32MegabytesPerSecond());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printPeakMemory(databasePath());
    // ROWCARVE_BENCH_KEEP=1 keeps the database for profiling the carver alone.
    if (std::getenv("ROWCARVE_BENCH_KEEP") != nullptr)
        std::printf("database kept: %s\n", databasePath().c_str());
    else
        std::remove(databasePath().c_str());
    return 0;
}

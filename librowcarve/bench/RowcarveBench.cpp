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
#include "rowcarve/rowcarve.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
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

void exec(sqlite3 *db, const std::string &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

std::string samsungColumns(int extra) {
    std::string out;
    for (int i = 0; i < extra; ++i) out += ",sec_" + std::to_string(i) + " INTEGER DEFAULT 0";
    return out;
}

// Builds the database once; rows are inserted in rounds until the file
// reaches the target size.
std::string makeDatabase() {
    const std::string path = "/tmp/rowcarve-bench-" + std::to_string(getpid()) + ".db";
    std::remove(path.c_str());
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "PRAGMA page_size=4096; PRAGMA secure_delete=OFF; PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF;");
    exec(db,
         "CREATE TABLE data (_id INTEGER PRIMARY KEY AUTOINCREMENT, package_id INTEGER, mimetype_id INTEGER NOT NULL,"
         "raw_contact_id INTEGER NOT NULL, is_read_only INTEGER NOT NULL DEFAULT 0, is_primary INTEGER NOT NULL DEFAULT 0,"
         "is_super_primary INTEGER NOT NULL DEFAULT 0, data_version INTEGER NOT NULL DEFAULT 0, data1 TEXT, data2 TEXT,"
         "data3 TEXT, data4 TEXT, data5 TEXT, data6 TEXT, data7 TEXT, data8 TEXT, data9 TEXT, data10 TEXT, data11 TEXT,"
         "data12 TEXT, data13 TEXT, data14 TEXT, data15 TEXT, data_sync1 TEXT, data_sync2 TEXT, data_sync3 TEXT,"
         "data_sync4 TEXT);"
         "CREATE INDEX data_mimetype_data1_index ON data (mimetype_id,data1);"
         "CREATE TABLE sms (_id INTEGER PRIMARY KEY, thread_id INTEGER, address TEXT, person INTEGER, date INTEGER,"
         "date_sent INTEGER DEFAULT 0, protocol INTEGER, read INTEGER DEFAULT 0, status INTEGER DEFAULT -1, type INTEGER,"
         "reply_path_present INTEGER, subject TEXT, body TEXT, service_center TEXT, locked INTEGER DEFAULT 0,"
         "error_code INTEGER DEFAULT 0, seen INTEGER DEFAULT 0);"
         "CREATE TABLE calls (_id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT, date INTEGER, duration INTEGER,"
         "type INTEGER, new INTEGER, name TEXT, numbertype INTEGER, numberlabel TEXT, countryiso TEXT, voicemail_uri TEXT,"
         "is_read INTEGER, geocoded_location TEXT, lookup_uri TEXT, matched_number TEXT, normalized_number TEXT,"
         "photo_id INTEGER NOT NULL DEFAULT 0, formatted_number TEXT, _data TEXT, has_content INTEGER, mime_type TEXT,"
         "source_data TEXT, source_package TEXT, state INTEGER, ring_times INTEGER DEFAULT 0, mark_type INTEGER DEFAULT 0,"
         "mark_count INTEGER DEFAULT 0);"
         "CREATE TABLE logs (_id INTEGER PRIMARY KEY AUTOINCREMENT, number TEXT, address TEXT, presentation INTEGER,"
         "date INTEGER, duration INTEGER, type INTEGER, new INTEGER, name TEXT, name_reversed TEXT, numbertype INTEGER,"
         "numberlabel TEXT, voicemail_uri TEXT, countryiso TEXT, geocoded_location TEXT, m_content TEXT" +
             samsungColumns(40) +
             ");"
             "CREATE TABLE thumbnails (_id INTEGER PRIMARY KEY, data BLOB);");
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
        exec(db, "BEGIN");
        for (int i = 0; i < 2000; ++i, ++id) {
            const std::string n = std::to_string(5550000 + random() % 9999);
            const int64_t date = 1372000000000 + static_cast<int64_t>(id) * 60013;
            const std::string name = sentence(2);
            exec(db, "INSERT INTO data (mimetype_id, raw_contact_id, is_primary, data1, data2, data3) VALUES (7," +
                         std::to_string(id) + ",0,'" + name + "','" + name.substr(0, name.find(' ')) + "',NULL)");
            exec(db, "INSERT INTO data (mimetype_id, raw_contact_id, is_primary, data1, data2, data4) VALUES (5," +
                         std::to_string(id) + ",1,'+1 " + n + "','2','+1" + n + "')");
            exec(db, "INSERT INTO sms (thread_id,address,date,date_sent,protocol,read,type,reply_path_present,body,"
                     "service_center,seen) VALUES (" + std::to_string(id % 50) + ",'+1" + n + "'," +
                         std::to_string(date) + "," + std::to_string(date - 3000) + ",0,1," + std::to_string(1 + id % 2) +
                         ",0,'" + sentence(3 + static_cast<int>(random() % 30)) + "','+12063130004',1)");
            exec(db, "INSERT INTO calls (number,date,duration,type,new,name,numbertype,countryiso,is_read,"
                     "geocoded_location,normalized_number,formatted_number) VALUES ('" + n + "'," +
                         std::to_string(date) + "," + std::to_string(random() % 4000) + "," +
                         std::to_string(1 + id % 3) + ",0,'" + name + "',2,'US',1,'Seattle, WA','+1" + n + "','" + n + "')");
            exec(db, "INSERT INTO logs (number,presentation,date,duration,type,new,name,countryiso,geocoded_location)"
                     " VALUES ('" + n + "',1," + std::to_string(date) + "," + std::to_string(random() % 4000) + "," +
                         std::to_string(1 + id % 3) + ",0,'" + name + "','KR','Seoul')");
            if (i % 20 == 0) {
                std::string blob;
                for (int b = 0; b < 3000; ++b) blob += static_cast<char>(random());
                sqlite3_stmt *statement = nullptr;
                sqlite3_prepare_v2(db, "INSERT INTO thumbnails (data) VALUES (?)", -1, &statement, nullptr);
                sqlite3_bind_blob(statement, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
                sqlite3_step(statement);
                sqlite3_finalize(statement);
            }
        }
        exec(db, "DELETE FROM sms WHERE _id % 3 = 0 AND _id > " + std::to_string(id - 2000));
        exec(db, "DELETE FROM calls WHERE _id % 3 = 0 AND _id > " + std::to_string(id - 2000));
        exec(db, "DELETE FROM data WHERE raw_contact_id % 3 = 0 AND raw_contact_id > " + std::to_string(id - 2000));
        exec(db, "COMMIT");
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &statement, nullptr);
        sqlite3_step(statement);
        const int64_t pages = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        if (pages * 4096 >= kTargetBytes) break;
    }
    sqlite3_close(db);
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

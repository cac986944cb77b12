// Arbitrary bytes as a pulled database: every analysis must finish without
// a crash, whatever the file holds.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "dbsift/analysis.h"

namespace {

// Its promise lets the fuzzer block until onEnd; with no dispatcher installed, onEnd runs on the
// worker thread, so the wait below cannot deadlock.
class EndCallback : public dbsift::AnalysisCallback {
public:
    void onEnd() override { ended.set_value(); }
    std::promise<void> ended;
};

std::string scratchFile() {
    // The scratch path is created once per process and reused by every input.
    static std::string path = [] {
        char pattern[] = "/tmp/dbsift-fuzz-XXXXXX";
        int fd = mkstemp(pattern);
        if (fd >= 0) close(fd);
        return std::string(pattern);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = scratchFile();
    // Types 0 to 3 run the calls, contacts, messages and WhatsApp analyses on the same bytes.
    for (int type = 0; type < 4; ++type) {
        FILE *file = std::fopen(path.c_str(), "wb");
        if (!file) return 0;
        std::fwrite(data, 1, size, file);
        std::fclose(file);
        auto analysis = dbsift::AnalysisFactory::CreateAnalysisObj(type, type == 0 ? 14 : 17, 4.4);
        auto callback = std::make_shared<EndCallback>();
        auto ended = callback->ended.get_future();
        analysis->parse({path}, callback, {path});
        // Waiting for onEnd keeps the next iteration's rewrite of the file from racing the worker.
        ended.wait();
    }
    return 0;
}

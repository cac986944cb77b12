// libFuzzer target over one carver entry point. The first input byte picks
// the ROM and version (so every variant is reached); the rest is written to
// a file that the entry point reads, as it reads a pulled database.
#include "rowcarve/rowcarve.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct Selection {
    AndroidROM rom;
    double version;
};
// Every variant and both orders of the Samsung chains.
const Selection kSelections[] = {
    {ROM_OTHER, 4.4},   {ROM_XIAOMI, 6.0},  {ROM_HUAWEI, 4.2}, {ROM_HUAWEI, 5.1},
    {ROM_SAMSUNG, 4.2}, {ROM_SAMSUNG, 4.5}, {ROM_SAMSUNG, 6.0}, {ROM_OTHER, 3.9},
};

// In memory when the system has /dev/shm: millions of runs write no disk.
const std::string &inputPath() {
    static const std::string path =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/rowcarve-fuzz-" + std::to_string(getpid()) + ".db";
    return path;
}

bool writeInput(const uint8_t *data, size_t size) {
    const int fd = open(inputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    close(fd);
    return written == size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const Selection selection = kSelections[data[0] % (sizeof kSelections / sizeof kSelections[0])];
    if (!writeInput(data + 1, size - 1)) return 0;
    const char *path = inputPath().c_str();
    int count = 0;
#if defined(FUZZ_CONTACTS)
    ContactInfo *records = nullptr;
    if (searchContactDeleteData(selection.version, selection.rom, path, &records, &count) == 0)
        freeContactAnalysisData(records, count);
#elif defined(FUZZ_SMS)
    SmsInfo *records = nullptr;
    if (searchSmsDeleteData(selection.version, selection.rom, path, &records, &count) == 0)
        freeSmsAnalysisData(records, count);
#elif defined(FUZZ_CALLS)
    CallHistoryInfo *records = nullptr;
    if (searchCallHistoryDeleteData(selection.version, selection.rom, path, &records, &count) == 0)
        freeCallHistoryAnalysisData(records, count);
#else
#error "define FUZZ_CONTACTS, FUZZ_SMS or FUZZ_CALLS"
#endif
    unlink(path);  // libFuzzer may end the process without running exit handlers
    return 0;
}

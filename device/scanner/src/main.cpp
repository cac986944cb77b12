// TestDisk: the device-side scanner. Carves deleted photos, videos, audio
// and documents out of the phone's storage and restores them into a
// folder, driven over TCP by the host, or standalone on an image file.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "Carver.h"
#include "ScanServer.h"

using namespace testdisk;

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: TestDisk [--root DIR] [--address A] [--control-port N] [--notify-port N]\n"
                 "                [--device PATH] [--restore-dir PHONEPATH] [--io-pause-ms N]\n"
                 "       TestDisk --image FILE --restore-dir DIR\n");
}

// The block device mounted on /data, else the usual userdata names.
std::string defaultDevice() {
    // Each /proc/mounts line starts with the device and the mount point; the first /data entry
    // whose device lies under /dev/ wins, so entries with other sources are skipped.
    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        fields >> device >> mountPoint;
        if (mountPoint == "/data" && device.rfind("/dev/", 0) == 0) return device;
    }
    // Used only when no such mount line exists.
    for (const char* candidate : {"/dev/block/bootdevice/by-name/userdata", "/dev/block/by-name/userdata"}) {
        struct stat st {};
        if (stat(candidate, &st) == 0) return candidate;
    }
    // When neither name exists, the first is returned anyway, without being checked.
    return "/dev/block/bootdevice/by-name/userdata";
}

bool parsePort(const char* text, uint16_t& port) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // strtol leaves end on the first unparsed character, so "80x" fails on *end; "" and "0" fail
    // on v <= 0, and "70000" fails the upper bound.
    if (!end || *end || v <= 0 || v > 65535) return false;
    port = static_cast<uint16_t>(v);
    return true;
}

// Standalone: prints each restored file's path, then the count.
class PrintingEvents : public ScanEvents {
public:
    void onProgress(uint64_t, uint64_t) override {}
    void onFile(const std::string& path) override { std::printf("%s\n", path.c_str()); }
    void onError(int code) override {
        std::fprintf(stderr, "TestDisk: %s\n", std::strerror(code));
        failed = true;
    }
    // Never false, so a standalone scan runs to the end without pausing or stopping.
    bool proceed() override { return true; }
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Writes to a peer that has gone then fail with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    ServerOptions server;
    std::string root = "/";
    std::string image;
    std::string restoreDir;
    bool restoreGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Reads the value before advancing i past it; a flag given last, with no value, prints
        // usage and exits with status 2.
        auto needValue = [&] {
            if (!value) {
                usage();
                std::exit(2);
            }
            ++i;
            return value;
        };
        if (arg == "--root") root = needValue();
        else if (arg == "--address") server.address = needValue();
        else if (arg == "--control-port") { if (!parsePort(needValue(), server.controlPort)) { usage(); return 2; } }
        else if (arg == "--notify-port") { if (!parsePort(needValue(), server.notifyPort)) { usage(); return 2; } }
        else if (arg == "--device") server.devicePath = needValue();
        else if (arg == "--restore-dir") { restoreDir = needValue(); restoreGiven = true; }
        else if (arg == "--image") image = needValue();
        else if (arg == "--io-pause-ms") server.ioPauseMs = static_cast<unsigned>(std::strtoul(needValue(), nullptr, 10));
        else if (arg == "--help" || arg == "-h") { usage(); return 0; }
        else {
            usage();
            return 2;
        }
    }

    if (!image.empty()) {
        if (!restoreGiven) {
            usage();
            return 2;
        }
        PrintingEvents events;
        // Image mode needs neither the network options nor the device lookup; only the image, the
        // folder and the pause are passed on.
        uint64_t restored = runScan({image, restoreDir, server.ioPauseMs}, events);
        std::printf("%llu\n", static_cast<unsigned long long>(restored));
        // Status 1 only when an error was reported and nothing was restored; a partial result
        // still exits with 0.
        return events.failed && restored == 0 ? 1 : 0;
    }

    if (server.devicePath.empty()) server.devicePath = defaultDevice();
    // A relative folder gets a leading slash, e.g. "sdcard/out" becomes "/sdcard/out", and an
    // empty one becomes "/".
    if (restoreGiven) server.restorePhoneDir = restoreDir.empty() || restoreDir[0] != '/' ? "/" + restoreDir : restoreDir;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    server.restoreHostDir = (root == "/" ? "" : root) + server.restorePhoneDir;

    ScanServer scanner(server);
    // listen() returns the system error number, which strerror turns into the message.
    if (int e = scanner.listen()) {
        std::fprintf(stderr, "TestDisk: cannot listen on %s: %s\n", server.address.c_str(), std::strerror(e));
        return 1;
    }
    scanner.serve();
    return 0;
}

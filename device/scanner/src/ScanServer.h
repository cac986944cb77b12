#ifndef TESTDISK_SCANSERVER_H
#define TESTDISK_SCANSERVER_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "Carver.h"
#include "devicewire/devicewire.h"

namespace testdisk {

struct ServerOptions {
    std::string address = "127.0.0.1";
    uint16_t controlPort = DEVICEWIRE_SCAN_PORT;
    uint16_t notifyPort = DEVICEWIRE_NOTIFY_PORT;
    std::string devicePath;
    std::string restorePhoneDir = "/data/local/tmp/sv_recover.1/";  // as the host names it
    std::string restoreHostDir;  // where that folder is here
    unsigned ioPauseMs = 0;
    unsigned idleExitSeconds = 600;  // no control connection for this long: exit
};

// The scanner's two TCP services. Control (one thread per connection):
// ping, start, stop, resume, pause, erase. Notifications: the scan thread
// accepts one connection per scan, waits for its 4-byte greeting, then
// sends progress, errors and restored files, and closes it at the end.
class ScanServer {
public:
    explicit ScanServer(ServerOptions options);
    ~ScanServer();

    // Binds both ports; returns 0 or the system error number.
    int listen();
    // Serves until a scan has run and every control connection has closed
    // (or nothing connected for the idle time).
    void serve();

private:
    class NotifyEvents;
    enum class State { Idle, Running, Finished };

    void handleControl(int fd);
    uint32_t startScan();
    uint32_t eraseFile(const std::string& phonePath);
    void scanThread();
    int acceptNotification();

    ServerOptions options_;
    int controlFd_ = -1;
    int notifyFd_ = -1;

    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::Idle;
    bool everStarted_ = false;
    bool paused_ = false;
    bool stopRequested_ = false;
    int openControls_ = 0;
    std::thread scan_;
};

}  // namespace testdisk

#endif

/*
 * Follows adb's device tracking over a loopback TCP connection to the adb server. FollowAdbDevices
 * reconnects each time a connection ends, waiting retryMs between attempts. FollowOnce sends
 * "host:track-devices" with a 4-hex-digit length prefix, expects OKAY, then reads length-prefixed
 * lists for as long as the connection lasts. Each list is parsed by ParseTrackedDevices and handed
 * to onListing. Every read waits in 100 ms polls, so stopRequested is checked between them.
 */
#include "AndListenerTracking.h"
#include "HandsetTrace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace handset {

namespace {

constexpr int kPollMs = 100;

class Socket {
public:
    // Takes ownership of the descriptor. A -1 from a failed connect is held but never closed.
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int ConnectToServer()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(AdbServerPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string &data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a closed server return an error instead of raising SIGPIPE.
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

/* Reads exactly `length` bytes; false when the peer closed, on an error or
 * when a stop was requested. */
bool ReadExactly(int fd, size_t length, std::string *out, const std::function<bool()> &stopRequested)
{
    out->clear();
    while (out->size() < length) {
        if (stopRequested())
            return false;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, kPollMs);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        char buffer[4096];
        // No more than the remaining length is read, so the next message stays in the socket.
        ssize_t n = recv(fd, buffer, std::min(sizeof buffer, length - out->size()), 0);
        if (n <= 0)
            return false;
        out->append(buffer, size_t(n));
    }
    return true;
}

/* A 4-digit hexadecimal length as the adb server writes it. */
bool ParseLength(const std::string &text, size_t *length)
{
    if (text.size() != 4)
        return false;
    char *end = nullptr;
    // For example, "001a" gives 26. The end check rejects text with a non-hex character, such as
    // "00g1".
    unsigned long value = strtoul(text.c_str(), &end, 16);
    if (end != text.c_str() + 4)
        return false;
    *length = value;
    return true;
}

/* One connection: request, then every list until it ends. */
void FollowOnce(const std::function<bool()> &stopRequested,
                const std::function<void(const std::vector<TrackedPhone> &)> &onListing)
{
    Socket socket(ConnectToServer());
    if (socket.fd() < 0)
        return;
    const std::string request = "host:track-devices";
    char header[8];
    // The request is 18 characters long, so the header is "0012".
    snprintf(header, sizeof header, "%04zx", request.size());
    if (!SendAll(socket.fd(), header + request))
        return;
    std::string status;
    if (!ReadExactly(socket.fd(), 4, &status, stopRequested) || status != "OKAY")
        return;
    for (;;) {
        std::string lengthText, body;
        size_t length = 0;
        if (!ReadExactly(socket.fd(), 4, &lengthText, stopRequested) || !ParseLength(lengthText, &length))
            return;
        if (!ReadExactly(socket.fd(), length, &body, stopRequested))
            return;
        onListing(ParseTrackedDevices(body));
    }
}

} // namespace

std::vector<TrackedPhone> ParseTrackedDevices(const std::string &body)
{
    std::vector<TrackedPhone> phones;
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line)) {
        size_t tab = line.find('\t');
        // Lines have the form "serial\tstate". A line with no tab or an empty serial is skipped.
        // For example, "abc\tdevice" gives {abc, authorised}, "abc\tunauthorized" gives {abc, not
        // authorised}, and other states are dropped.
        if (tab == std::string::npos || tab == 0)
            continue;
        std::string state = line.substr(tab + 1);
        if (!state.empty() && state.back() == '\r')
            state.pop_back();
        if (state == "device" || state == "unauthorized")
            phones.push_back({line.substr(0, tab), state == "device"});
    }
    return phones;
}

int AdbServerPort()
{
    const char *text = getenv("ANDROID_ADB_SERVER_PORT");
    if (text && *text) {
        char *end = nullptr;
        // The variable must hold only a decimal number from 1 to 65535; otherwise the default port
        // 5037 is used.
        long port = strtol(text, &end, 10);
        if (*end == '\0' && port > 0 && port < 65536)
            return int(port);
    }
    return 5037;
}

void FollowAdbDevices(const std::function<bool()> &stopRequested,
                      const std::function<void(const std::vector<TrackedPhone> &)> &onListing, int retryMs)
{
    while (!stopRequested()) {
        FollowOnce(stopRequested, onListing);
        // The wait between connections is taken in 100 ms steps. With retryMs 1000, that is up to
        // 10 sleeps, and a stop cuts it short.
        for (int waited = 0; waited < retryMs && !stopRequested(); waited += kPollMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

} // namespace handset

// The phone's adbd on a TCP port of 127.0.0.1: accepts the host's
// connections, runs the CNXN/AUTH handshake and opens services. Listening
// follows the phone's switches: an unplugged phone, or one with USB
// debugging off, has no adbd the host can reach.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace phonesim {

class Phone;
class Connection;

class AdbdServer {
public:
    AdbdServer(Phone& phone, int port);
    ~AdbdServer();

    // Opens the port (0 picks a free one) and starts the accept thread.
    bool start(std::string* error);
    int port() const { return port_; }

    // Re-reads the phone's switches: opens or closes the port and drops
    // connections that may no longer exist. Returns once applied.
    void applySwitches();
    // Sends CNXN to connections waiting for the user's approval.
    void authorizePending();
    // Phone restarts: connections drop, programs end, adbd returns.
    void reboot();
    void shutdownPhone();

    void forget(Connection* connection);

    // The adb server to tell when the phone comes and goes (0: none). A
    // network phone that drops stays "offline" in adb for a while; a USB
    // phone vanishes at once. Telling the server "disconnect" on unplug and
    // "connect" on plug gives that behaviour.
    void setAnnounceServerPort(int port) { announcePort_ = port; }

private:
    bool openListener(std::string* error);
    void announce(bool present);
    void acceptLoop();
    void dropConnections();

    Phone& phone_;
    int port_;
    int announcePort_ = 0;
    std::mutex mutex_;
    std::condition_variable applied_;
    int listenFd_ = -1;
    bool wantListening_ = true;
    bool rebooting_ = false;
    bool stopping_ = false;
    unsigned requested_ = 0, done_ = 0;
    std::set<std::shared_ptr<Connection>> connections_;
    std::thread acceptThread_;
};

}  // namespace phonesim

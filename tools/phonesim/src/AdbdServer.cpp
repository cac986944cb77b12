/*
 * Runs the phone's adbd side on a loopback TCP port. Only the accept thread opens and closes the
 * listening socket, following wantListening_ and rebooting_; applySwitches and reboot change those
 * flags, bump requested_ and wait up to two seconds for the loop to copy it into done_. Each
 * accepted socket gets a Connection whose run loop, on its own thread, does the CNXN and AUTH
 * handshake, starts services as AdbStreams on detached threads, and routes OKAY, WRTE and CLSE to
 * them by local id. announce tells a host adb server to connect to or forget this port.
 */
#include "AdbdServer.h"

#include "AdbMessage.h"
#include "AdbStream.h"
#include "Phone.h"
#include "Services.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace phonesim {

// Held by shared_ptr in the server's set and in each service thread's keepAlive, so the destructor
// closes the socket only after the last of them lets go.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(int fd, Phone& phone, AdbdServer& server) : fd_(fd), phone_(phone), server_(server) {}
    ~Connection() { ::close(fd_); }

    void run();
    void drop() { ::shutdown(fd_, SHUT_RDWR); }
    void authorize();

private:
    bool send(uint32_t command, uint32_t arg0, uint32_t arg1, std::string_view data = {});
    void sendConnect();
    void sendToken();
    void open(uint32_t remoteId, std::string service);
    std::shared_ptr<AdbStream> stream(uint32_t localId);

    int fd_;
    Phone& phone_;
    AdbdServer& server_;
    // Held for one whole message, so writes from service threads and from the reader never
    // interleave on the socket.
    std::mutex writeMutex_;
    // Guards the handshake flags, maxPayload_, nextId_ and streams_.
    std::mutex mutex_;
    bool handshakeSeen_ = false;
    bool online_ = false;
    uint32_t maxPayload_ = kDeviceMaxData;
    // Atomic because send reads it from service threads without taking mutex_.
    std::atomic<bool> checksummed_{true};  // until the host's CNXN says otherwise
    uint32_t nextId_ = 1;
    std::map<uint32_t, std::shared_ptr<AdbStream>> streams_;
};

bool Connection::send(uint32_t command, uint32_t arg0, uint32_t arg1, std::string_view data)
{
    // The header is built before writeMutex_ is taken; only the socket write is serialized.
    const AdbHeader header = encodeAdbHeader(command, arg0, arg1, data, checksummed_);
    std::lock_guard lock(writeMutex_);
    return writeAdbMessage(fd_, header, data);
}

void Connection::sendConnect()
{
    {
        std::lock_guard lock(mutex_);
        // Checking and setting online_ under one lock sends CNXN at most once per handshake,
        // whether the call comes from run or from authorize.
        if (online_)
            return;
        online_ = true;
    }
    send(A_CNXN, kAdbVersion, kDeviceMaxData, phone_.banner());
}

void Connection::sendToken()
{
    static thread_local std::mt19937 random{std::random_device{}()};
    std::string token(20, '\0');
    for (char& c : token)
        c = char(random() & 0xff);
    send(A_AUTH, AUTH_TOKEN, 0, token);
}

void Connection::authorize()
{
    bool waiting;
    {
        std::lock_guard lock(mutex_);
        // CNXN goes only to a connection that has seen the host's CNXN and is not yet online.
        waiting = handshakeSeen_ && !online_;
    }
    if (waiting)
        sendConnect();
}

std::shared_ptr<AdbStream> Connection::stream(uint32_t localId)
{
    std::lock_guard lock(mutex_);
    auto it = streams_.find(localId);
    return it == streams_.end() ? nullptr : it->second;
}

void Connection::run()
{
    AdbMessage message;
    while (readAdbMessage(fd_, message)) {
        switch (message.command) {
        case A_CNXN: {
            {
                std::lock_guard lock(mutex_);
                handshakeSeen_ = true;
                // The host's arg1 is clamped to the range 4096 to kDeviceMaxData, so 1024 gives
                // 4096 and 1048576 gives 262144. Streams opened later copy this value.
                maxPayload_ = std::min<uint32_t>(kDeviceMaxData, std::max<uint32_t>(message.arg1, 4096));
                // A fresh CNXN restarts the handshake, which lets a new CNXN reply go out.
                online_ = false;
                checksummed_ = message.arg0 < kVersionSkipChecksum;
            }
            if (phone_.authorized)
                sendConnect();
            else
                sendToken();
            break;
        }
        case A_AUTH: {
            bool online;
            {
                std::lock_guard lock(mutex_);
                online = online_;
            }
            if (online)
                break;
            // Only phone_.authorized leads to CNXN; a signature answer just gets a new token.
            if (phone_.authorized)
                sendConnect();
            else if (message.arg0 == AUTH_SIGNATURE)
                sendToken();
            // AUTH_RSAPUBLICKEY: the phone now shows its dialog and waits.
            break;
        }
        case A_OPEN: {
            bool online;
            {
                std::lock_guard lock(mutex_);
                online = online_;
            }
            // An OPEN that arrives before the handshake completes is ignored, without any CLSE
            // reply.
            if (!online)
                break;
            std::string service = message.data;
            // Strips the host's trailing NULs, so "shell:ls" followed by a NUL becomes "shell:ls".
            while (!service.empty() && service.back() == '\0')
                service.pop_back();
            open(message.arg0, service);
            break;
        }
        case A_OKAY:
            // For OKAY, WRTE and CLSE, arg1 is the id this side chose for the stream; unknown ids
            // are ignored.
            if (auto s = stream(message.arg1))
                s->acknowledge();
            break;
        case A_WRTE:
            if (auto s = stream(message.arg1))
                s->deliver(std::move(message.data));
            break;
        case A_CLSE:
            if (auto s = stream(message.arg1)) {
                // closedByPeer marks the stream closed without sending CLSE, so a later close()
                // from the service returns without sending anything.
                s->closedByPeer();
                std::lock_guard lock(mutex_);
                streams_.erase(message.arg1);
            }
            break;
        default:
            break;
        }
    }
    // Once reading fails, every stream is taken out under the lock and woken outside it, so
    // service threads stop waiting. forget then drops the server's reference, and the Connection
    // lives on while service threads still hold keepAlive.
    std::map<uint32_t, std::shared_ptr<AdbStream>> streams;
    {
        std::lock_guard lock(mutex_);
        streams.swap(streams_);
    }
    for (auto& [id, s] : streams)
        s->closedByPeer();
    server_.forget(this);
}

void Connection::open(uint32_t remoteId, std::string service)
{
    // A refusal is a CLSE with local id 0.
    auto refuse = [&] { send(A_CLSE, 0, remoteId); };
    int tcpFd = -1;
    if (service.rfind("tcp:", 0) == 0) {
        // "tcp:<port>" or "tcp:<port>:<host>" (the host part is ignored:
        // everything on the phone is on its own address).
        std::string rest = service.substr(4);
        int port = 0;
        try {
            // stoi reads the leading digits, so "8080:host" gives 8080; no digits, or a number out
            // of int range, throws and leaves port at 0, which is refused.
            port = std::stoi(rest);
        } catch (...) {
        }
        if (port <= 0 || port > 65535 || (tcpFd = connectToPhonePort(phone_.address(), port)) < 0)
            return refuse();
    } else if (!(service.rfind("shell:", 0) == 0 || service.rfind("exec:", 0) == 0 || service == "sync:" ||
                 service.rfind("reboot:", 0) == 0 || service == "root:" || service == "unroot:")) {
        return refuse();
    }

    std::shared_ptr<AdbStream> stream;
    {
        std::lock_guard lock(mutex_);
        uint32_t localId = nextId_++;
        auto self = weak_from_this();
        // The sender holds only a weak_ptr, so the streams in streams_ don't keep the Connection
        // alive, and once the Connection is gone the sender reports failure. A CLSE sent through
        // it also removes the stream from streams_ by its local id (arg0).
        stream = std::make_shared<AdbStream>(localId, remoteId, maxPayload_,
                                             [self](uint32_t c, uint32_t a0, uint32_t a1, std::string_view d) {
                                                 auto connection = self.lock();
                                                 if (!connection)
                                                     return false;
                                                 if (c == A_CLSE) {
                                                     std::lock_guard lock(connection->mutex_);
                                                     connection->streams_.erase(a0);
                                                 }
                                                 return connection->send(c, a0, a1, d);
                                             });
        streams_[localId] = stream;
    }
    // The OKAY goes out before any service thread starts, so the host sees the stream open before
    // its first WRTE.
    send(A_OKAY, stream->localId(), remoteId);

    Phone& phone = phone_;
    AdbdServer& server = server_;
    // Each service thread keeps the Connection, and with it the socket, alive until the thread
    // finishes.
    auto keepAlive = shared_from_this();
    if (service.rfind("shell:", 0) == 0) {
        std::thread([&phone, stream, keepAlive, command = service.substr(6)] {
            runShellService(phone, stream, command);
        }).detach();
    } else if (service.rfind("exec:", 0) == 0) {
        std::thread([&phone, stream, keepAlive, command = service.substr(5)] {
            runExecService(phone, stream, command);
        }).detach();
    } else if (service == "sync:") {
        std::thread([&phone, stream, keepAlive] { runSyncService(phone, stream); }).detach();
    } else if (tcpFd >= 0) {
        std::thread([stream, tcpFd, keepAlive] { runTcpService(stream, tcpFd); }).detach();
    } else if (service == "root:" || service == "unroot:") {
        bool adbRoot = phone_.adbRoot;
        std::thread([stream, keepAlive, root = service == "root:", adbRoot] {
            if (root)
                stream->write(adbRoot ? "adbd is already running as root\n"
                                      : "adbd cannot run as root in production builds\n");
            else
                stream->write(adbRoot ? "adbd cannot run as non-root in this build\n" : "adbd not running as root\n");
            stream->close();
        }).detach();
    } else {  // reboot:
        // The reboot runs on this reader thread. It drops every connection, this one included, so
        // run ends once its read fails.
        stream->close();
        server.reboot();
    }
}

AdbdServer::AdbdServer(Phone& phone, int port) : phone_(phone), port_(port)
{
    phone_.onPowerAction = [this](bool shutdown) {
        // Let the command's own stream finish before the link drops.
        std::thread([this, shutdown] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (shutdown)
                shutdownPhone();
            else
                reboot();
        }).detach();
    };
}

AdbdServer::~AdbdServer()
{
    {
        std::lock_guard lock(mutex_);
        // acceptLoop checks stopping_ on every pass, and passes are at most about 20 ms apart, so
        // the join returns soon; connections are dropped only after it.
        stopping_ = true;
    }
    if (acceptThread_.joinable())
        acceptThread_.join();
    dropConnections();
}

bool AdbdServer::openListener(std::string* error)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = strerror(errno);
        return false;
    }
    // SO_REUSEADDR lets the same port be bound again when the listener is reopened.
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port_));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
        if (error)
            *error = std::string("cannot listen on 127.0.0.1:") + std::to_string(port_) + ": " + strerror(errno);
        ::close(fd);
        return false;
    }
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    // With port_ 0 the kernel picks a port; reading it back makes later reopenings and
    // announcements use that same port.
    port_ = ntohs(addr.sin_port);
    listenFd_ = fd;
    return true;
}

bool AdbdServer::start(std::string* error)
{
    // The listener is opened even when it is not wanted, so a bad port fails start and port_ gets
    // fixed; it is then closed until it is wanted.
    wantListening_ = phone_.plugged && phone_.debugging;
    if (!openListener(error))
        return false;
    if (!wantListening_) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void AdbdServer::acceptLoop()
{
    for (;;) {
        int fd;
        {
            std::unique_lock lock(mutex_);
            if (stopping_)
                break;
            // Copying requested_ into done_ after reconciling the listener tells applySwitches and
            // reboot that their change is in effect.
            bool want = wantListening_ && !rebooting_;
            if (want && listenFd_ < 0) {
                std::string error;
                if (!openListener(&error))
                    fprintf(stderr, "phonesim: %s\n", error.c_str());
            } else if (!want && listenFd_ >= 0) {
                ::close(listenFd_);
                listenFd_ = -1;
            }
            done_ = requested_;
            applied_.notify_all();
            fd = listenFd_;
        }
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        // The 20 ms poll timeout bounds how long a flag change waits for the next pass.
        if (poll(&p, 1, 20) <= 0)
            continue;
        int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto connection = std::make_shared<Connection>(client, phone_, *this);
        {
            std::lock_guard lock(mutex_);
            // If the phone went away during accept, the only reference to the new Connection is
            // dropped at the end of the iteration, which closes the client socket.
            if (!wantListening_ || rebooting_) {
                continue;  // the phone went away meanwhile; the connection closes
            }
            connections_.insert(connection);
        }
        std::thread([connection] { connection->run(); }).detach();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

void AdbdServer::forget(Connection* connection)
{
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->get() == connection) {
            connections_.erase(it);
            break;
        }
    }
}

void AdbdServer::dropConnections()
{
    std::set<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard lock(mutex_);
        // Copied so that shutdown runs without mutex_ held; each shutdown makes that connection's
        // read fail, and its run then cleans up and calls forget.
        connections = connections_;
    }
    for (auto& c : connections)
        c->drop();
}

void AdbdServer::applySwitches()
{
    bool want = phone_.plugged && phone_.debugging;
    bool was;
    {
        std::unique_lock lock(mutex_);
        was = wantListening_;
        wantListening_ = want;
        unsigned ticket = ++requested_;
        // Waits up to two seconds for acceptLoop to open or close the listener before connections
        // are dropped and the host is told.
        applied_.wait_for(lock, std::chrono::seconds(2), [&] { return done_ >= ticket || stopping_; });
    }
    if (!want)
        dropConnections();
    if (want != was)
        announce(want);
}

void AdbdServer::announce(bool present)
{
    if (announcePort_ <= 0)
        return;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(announcePort_));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        std::string request = std::string(present ? "host:connect:" : "host:disconnect:") + "127.0.0.1:" +
                              std::to_string(port_);
        char length[5];
        snprintf(length, sizeof length, "%04x", unsigned(request.size()));
        std::string message = length + request;
        if (writeAll(fd, message.data(), message.size())) {
            // Wait for the answer so the change has happened when we return.
            char answer[256];
            // Reads until the server closes the socket or the five-second receive timeout ends the
            // wait.
            while (::read(fd, answer, sizeof answer) > 0) {
            }
        }
    }
    ::close(fd);
}

void AdbdServer::authorizePending()
{
    std::set<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard lock(mutex_);
        connections = connections_;
    }
    for (auto& c : connections)
        c->authorize();
}

// A reboot already in progress makes this return at once.
void AdbdServer::reboot()
{
    {
        std::unique_lock lock(mutex_);
        if (rebooting_)
            return;
        rebooting_ = true;
        unsigned ticket = ++requested_;
        applied_.wait_for(lock, std::chrono::seconds(2), [&] { return done_ >= ticket || stopping_; });
    }
    dropConnections();
    announce(false);
    // Once the listener is closed and connections are dropped, the host is told the device is gone
    // and the phone's programs are stopped.
    phone_.stopAllPrograms();
    std::thread([this] {
        // After 1.5 s rebooting_ is cleared; the listener reopens only if it is still wanted, and
        // only then is the host told.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        bool present;
        {
            std::unique_lock lock(mutex_);
            rebooting_ = false;
            present = wantListening_;
            unsigned ticket = ++requested_;
            applied_.wait_for(lock, std::chrono::seconds(2), [&] { return done_ >= ticket || stopping_; });
        }
        if (present)
            announce(true);
    }).detach();
}

void AdbdServer::shutdownPhone()
{
    // Unplugging makes applySwitches close the listener, drop connections and announce the removal
    // if listening was on.
    phone_.plugged = false;
    applySwitches();
    phone_.stopAllPrograms();
}

}  // namespace phonesim

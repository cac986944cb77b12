/*
 * Serves the simulator's control socket and provides the client that talks to it. start binds a
 * Unix stream socket and runs loop on its own thread; loop handles one connection at a time: it
 * reads one line, answers it through execute and closes. execute changes the shared Phone flags
 * and then asks AdbdServer to act on them. The quit callback runs only after the answer has been
 * written and the connection closed.
 */
#include "ControlServer.h"

#include "AdbMessage.h"
#include "AdbdServer.h"
#include "Phone.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace phonesim {

namespace {

bool makeAddress(const std::string& path, sockaddr_un& addr)
{
    // sun_path also needs the terminating NUL, so the path must be at least one byte shorter than
    // the array.
    if (path.size() >= sizeof addr.sun_path)
        return false;
    addr = {};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Reads one byte at a time up to a newline, end of input, an error or 4096 bytes, and drops a
// trailing CR so that "ping\r\n" reads as "ping".
std::string readLine(int fd)
{
    std::string line;
    char c;
    while (line.size() < 4096) {
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace

ControlServer::ControlServer(Phone& phone, AdbdServer& server, std::function<void()> quit)
    : phone_(phone), server_(server), quit_(std::move(quit))
{
}

ControlServer::~ControlServer()
{
    // Shutting down the listening socket makes the blocked accept fail, and loop returns on any
    // error other than EINTR or ECONNABORTED. The socket file is removed as well.
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        unlink(path_.c_str());
    }
    if (thread_.joinable())
        thread_.detach();
}

bool ControlServer::start(const std::string& path, std::string* error)
{
    sockaddr_un addr;
    if (!makeAddress(path, addr)) {
        if (error)
            *error = "control socket path too long: " + path;
        return false;
    }
    // A socket file left by an earlier run would make bind fail, so it is removed first.
    unlink(path.c_str());
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 8) != 0) {
        if (error)
            *error = "cannot open control socket " + path + ": " + strerror(errno);
        return false;
    }
    path_ = path;
    thread_ = std::thread([this] { loop(); });
    return true;
}

void ControlServer::loop()
{
    for (;;) {
        int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        std::string command = readLine(client);
        std::string answer = execute(command) + "\n";
        writeAll(client, answer.data(), answer.size());
        ::close(client);
        if (command == "quit" && quit_)
            quit_();
    }
}

std::string ControlServer::execute(const std::string& command)
{
    if (command == "ping")
        return "ok";
    if (command == "authorize") {
        phone_.authorized = true;
        server_.authorizePending();
        return "ok";
    }
    // plug and debugging change what adbd offers, so AdbdServer re-reads the switches at once. The
    // root switch is only stored.
    if (command == "unplug" || command == "plug") {
        phone_.plugged = command == "plug";
        server_.applySwitches();
        return "ok";
    }
    if (command == "debugging on" || command == "debugging off") {
        phone_.debugging = command == "debugging on";
        server_.applySwitches();
        return "ok";
    }
    if (command == "root on" || command == "root off") {
        phone_.rooted = command == "root on";
        return "ok";
    }
    if (command == "reboot") {
        server_.reboot();
        return "ok";
    }
    if (command == "status") {
        return "port=" + std::to_string(server_.port()) + "\naddress=" + phone_.address() +
               "\nrooted=" + (phone_.rooted ? "1" : "0") + "\nauthorized=" + (phone_.authorized ? "1" : "0") +
               "\ndebugging=" + (phone_.debugging ? "1" : "0") + "\nplugged=" + (phone_.plugged ? "1" : "0") +
               "\nfocused=" + phone_.focusedActivity();
    }
    // The loop calls the quit callback only after this answer has gone out.
    if (command == "quit")
        return "ok";
    return "error: unknown command '" + command + "'";
}

std::string sendControlCommand(const std::string& socketPath, const std::string& command)
{
    sockaddr_un addr;
    if (!makeAddress(socketPath, addr))
        return "error: control socket path too long";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::string("error: ") + strerror(errno);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::string reason = strerror(errno);
        ::close(fd);
        return "error: cannot reach " + socketPath + ": " + reason;
    }
    std::string line = command + "\n";
    writeAll(fd, line.data(), line.size());
    std::string answer;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    // Reads until the server closes the connection or no data arrives within 10 seconds of a wait.
    // Each poll gets the full timeout again.
    while (poll(&p, 1, 10000) > 0) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        answer.append(buffer, size_t(n));
    }
    ::close(fd);
    // Trailing newlines are dropped so that a one-line answer comes back as just "ok"; a
    // multi-line status keeps its inner newlines.
    while (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    return answer.empty() ? "error: no answer" : answer;
}

}  // namespace phonesim

#include "AgentServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace agent {
namespace {

class SocketStream final : public ByteStream {
public:
    explicit SocketStream(int fd) : fd_(fd) {}
    ~SocketStream() override { ::close(fd_); }

    bool readExact(void *out, size_t count) override {
        auto *bytes = static_cast<unsigned char *>(out);
        size_t done = 0;
        while (done < count) {
            const ssize_t n = ::recv(fd_, bytes + done, count - done, 0);
            if (n > 0)
                done += static_cast<size_t>(n);
            else if (n == 0 || errno != EINTR)
                return false;
        }
        return true;
    }

    bool write(const void *first, size_t firstCount, const void *second, size_t secondCount) override {
        iovec parts[2] = {{const_cast<void *>(first), firstCount}, {const_cast<void *>(second), secondCount}};
        int index = 0;
        while (index < 2) {
            if (parts[index].iov_len == 0) {
                ++index;
                continue;
            }
            msghdr message{};
            message.msg_iov = parts + index;
            message.msg_iovlen = static_cast<size_t>(2 - index);
            ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            for (; index < 2 && n > 0; ++index) {
                const auto taken = std::min(static_cast<size_t>(n), parts[index].iov_len);
                parts[index].iov_base = static_cast<char *>(parts[index].iov_base) + taken;
                parts[index].iov_len -= taken;
                n -= static_cast<ssize_t>(taken);
                if (parts[index].iov_len != 0)
                    break;
            }
        }
        return true;
    }

    long long sendFile(int fd, int64_t position, size_t count) override {
        auto offset = static_cast<off_t>(position);
        size_t done = 0;
        while (done < count) {
            const ssize_t n = ::sendfile(fd_, fd, &offset, count - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n == 0) {
                break; // the file ended
            } else if (errno == EINTR) {
                continue;
            } else if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) {
                return kPeerGone;
            } else if (done == 0 && (errno == EINVAL || errno == ENOSYS)) {
                return kCannotSendFiles; // a file sendfile cannot read
            } else {
                break; // a failed read of the file: the answer stays short
            }
        }
        return static_cast<long long>(done);
    }

private:
    int fd_;
};

bool parsePort(const char *text, uint16_t *port) {
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 65535)
        return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

int listenOn(const std::string &address, uint16_t *port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(*port);
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
        std::fprintf(stderr, "agent: not an IPv4 address: %s\n", address.c_str());
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t length = sizeof where;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&where), sizeof where) != 0 || ::listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&where), &length) != 0) {
        std::fprintf(stderr, "agent: cannot listen on %s:%u: %s\n", address.c_str(), *port, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    *port = ntohs(where.sin_port);
    return fd;
}

void acceptLoop(int listener, Channel channel, AgentContext &context) {
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
                if (errno == EMFILE || errno == ENFILE)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            std::fprintf(stderr, "agent: accept: %s\n", std::strerror(errno));
            return;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        try {
            std::thread([fd, channel, &context] {
                SocketStream stream(fd);
                const char *reason = serveConnection(stream, channel, context);
                if (std::strcmp(reason, "closed by peer") != 0)
                    std::fprintf(stderr, "agent: connection closed: %s\n", reason);
            }).detach();
        } catch (const std::system_error &) {
            ::close(fd); // no thread for it: refuse this one, keep serving
        }
    }
}

// Reads the descriptor until it ends, then ends the process.
void endAtEndOfInput(int fd) {
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR))
            break;
    }
    std::_Exit(0);
}

} // namespace

bool parseOptions(int argc, char **argv, ServerOptions *options, std::string *error) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) {
            *error = "missing value after " + flag;
            return false;
        }
        const char *value = argv[++i];
        if (flag == "--root") {
            options->root = value;
        } else if (flag == "--address") {
            options->address = value;
        } else if (flag == "--file-port") {
            if (!parsePort(value, &options->filePort)) {
                *error = std::string("not a port: ") + value;
                return false;
            }
        } else if (flag == "--media-port") {
            if (!parsePort(value, &options->mediaPort)) {
                *error = std::string("not a port: ") + value;
                return false;
            }
        } else if (flag == "--lifeline") {
            char *end = nullptr;
            errno = 0;
            const long fd = std::strtol(value, &end, 10);
            if (*value == '\0' || *end != '\0' || errno != 0 || fd < 0 || fd > 1023) {
                *error = std::string("not a descriptor: ") + value;
                return false;
            }
            options->lifeline = static_cast<int>(fd);
        } else {
            *error = "unknown option " + flag;
            return false;
        }
    }
    return true;
}

int runServer(const ServerOptions &options) {
    std::signal(SIGPIPE, SIG_IGN);
    uint16_t filePort = options.filePort;
    uint16_t mediaPort = options.mediaPort;
    const int files = listenOn(options.address, &filePort);
    if (files < 0)
        return 1;
    const int media = listenOn(options.address, &mediaPort);
    if (media < 0) {
        ::close(files);
        return 1;
    }
    static AgentContext context(options.root); // lives as long as the detached threads
    std::printf("agent: files on %s:%u, media on %s:%u\n", options.address.c_str(), filePort,
                options.address.c_str(), mediaPort);
    std::fflush(stdout);
    if (options.lifeline >= 0)
        std::thread(endAtEndOfInput, options.lifeline).detach();
    std::thread mediaThread(acceptLoop, media, Channel::Media, std::ref(context));
    acceptLoop(files, Channel::Files, context);
    mediaThread.join();
    return 1;
}

} // namespace agent

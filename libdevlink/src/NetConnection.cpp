/*
 * Wraps an IPv4 TCP socket to the agent in a NetConnection record that carries a mutex, a sticky
 * error, a time limit and the peer's address. Send and receive both go through transfer, which
 * moves the whole count or stores the failure in the sticky error. Once that error is set, every
 * later transfer returns -1 at once until NetConnectionClose clears it. When a time limit is set
 * or the calling thread has registered a wait callback, transfers run non-blocking and wait with
 * poll in one-second ticks, so the callback gets a chance to cancel them. The socket field is
 * swapped atomically, so another thread can close the link while a transfer waits.
 */
#include "devlink/netlink.h"
#include "DevlinkTrace.h"
#include "devlink/memory.h"
#include "NetConnectionInternal.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A request to the system: the kernel caps it to what it allows (rmem_max);
// nothing of this size is ever allocated here.
constexpr int kReceiveBufferBytes = 0x0A000000;

void setOption(int fd, int level, int name, int value) {
    // Failures of the options are not fatal: the link works without them.
    (void)setsockopt(fd, level, name, &value, sizeof value);
}

enum class Direction { Send, Recv };

// How often a waiting transfer asks its thread's wait callback.
constexpr auto kWaitTick = std::chrono::seconds(1);

struct ThreadWait {
    NetConnectionWaitCallback callback = nullptr;
    void *context = nullptr;
};
// Each thread has its own copy, so a callback set on one thread never affects transfers run by
// another.
thread_local ThreadWait threadWait;

// MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
ssize_t moveBytes(int fd, unsigned char *cursor, size_t count, int flags, Direction direction) {
    return direction == Direction::Send ? ::send(fd, cursor, count, flags | MSG_NOSIGNAL)
                                        : ::recv(fd, cursor, count, flags);
}

// Waits until the socket can move bytes in `direction`, asking the thread's
// wait callback each tick. 0 when ready (or the socket has an error or
// hang-up that the next call will report), else ETIMEDOUT when `deadline`
// passes (none when `limited` is false) or ECANCELED.
int waitForPeer(int fd, Direction direction, bool limited, std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    // The first callback call comes one tick after the wait starts, not at once.
    auto nextTick = Clock::now() + kWaitTick;
    for (;;) {
        auto now = Clock::now();
        if (now >= nextTick) { // asked before the limit is checked, so a late wake-up still asks
            if (threadWait.callback != nullptr && threadWait.callback(threadWait.context) != 0)
                return ECANCELED;
            now = Clock::now();
            nextTick = now + kWaitTick;
        }
        if (limited && now >= deadline)
            return ETIMEDOUT;
        // Poll sleeps until the next tick or the deadline, whichever is sooner. Example: a
        // deadline 300 ms away and a tick 1 s away give a 300 ms poll.
        auto until = nextTick;
        if (limited && deadline < until)
            until = deadline;
        // Rounding up turns a remainder of 0.4 ms into 1 ms, so poll never gets a zero timeout and
        // the loop does not spin.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        pollfd watched{fd, static_cast<short>(direction == Direction::Send ? POLLOUT : POLLIN), 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left));
        if (ready > 0)
            return 0;
        // A poll timeout (0) or EINTR loops back, which asks the callback and checks the deadline
        // again.
        if (ready < 0 && errno != EINTR)
            return errno;
    }
}

// One transfer that waits with poll: for the connection's time limit, or
// for the thread's wait callback.
ssize_t waitingTransfer(NetConnection *conn, unsigned char *cursor, size_t count, int flags, Direction direction,
                        int *error) {
    using Clock = std::chrono::steady_clock;
    // The limit is read once per transfer, so a change made by NetConnectionSetTimeout applies
    // from the next call.
    const int seconds = __atomic_load_n(&conn->timeout, __ATOMIC_RELAXED);
    const bool limited = seconds > 0;
    auto deadline = Clock::now() + std::chrono::seconds(limited ? seconds : 0);
    size_t done = 0;
    while (done < count) {
        // Read again on each pass because NetConnectionClose may swap in -1 from another thread.
        const int fd = __atomic_load_n(&conn->socket, __ATOMIC_ACQUIRE);
        if (fd < 0) {
            *error = EBADF;
            break;
        }
        const ssize_t n = moveBytes(fd, cursor + done, count - done, flags | MSG_DONTWAIT, direction);
        if (n > 0) {
            done += static_cast<size_t>(n);
            // The limit restarts after each piece that moves, so it bounds idle time between
            // pieces, not the whole transfer. Example: with 5 seconds, a peer that delivers one
            // byte every 4 seconds never times out.
            deadline = Clock::now() + std::chrono::seconds(limited ? seconds : 0);
            continue;
        }
        if (n == 0 && direction == Direction::Recv) {
            *error = 0; // the peer closed
            break;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = errno;
            break;
        }
        // Reached only on EAGAIN or EWOULDBLOCK, or on a send that moved zero bytes.
        if (const int failure = waitForPeer(fd, direction, limited, deadline)) {
            *error = failure;
            break;
        }
    }
    return static_cast<ssize_t>(done);
}

ssize_t transfer(NetConnection *conn, void *bytes, size_t count, int flags, Direction direction) {
    if (conn == nullptr)
        return -1;
    if (devlink::connectionError(conn) != 0)
        return -1;
    auto *cursor = static_cast<unsigned char *>(bytes);
    size_t done = 0;
    int err = 0;
    // The plain blocking path is taken only when there is neither a time limit nor a wait
    // callback.
    if (__atomic_load_n(&conn->timeout, __ATOMIC_RELAXED) > 0 || threadWait.callback != nullptr) {
        done = static_cast<size_t>(waitingTransfer(conn, cursor, count, flags, direction, &err));
        if (done == count)
            return static_cast<ssize_t>(done);
    } else {
        while (done < count) {
            const int fd = __atomic_load_n(&conn->socket, __ATOMIC_ACQUIRE);
            const ssize_t n = moveBytes(fd, cursor + done, count - done, flags, direction);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            // n == 0 on a receive means the peer closed. err then stays 0, and the stored error
            // becomes EINVAL.
            err = (n < 0) ? errno : 0;
            if (err == EINTR)
                continue;
            break;
        }
        if (done == count)
            return static_cast<ssize_t>(done);
    }
    const int stored = err != 0 ? err : EINVAL; // 22: peer closed, no system error
    // Any short transfer sticks to the connection, so every later call fails until it is closed.
    // The return value still reports the bytes that did move.
    devlink::setConnectionError(conn, static_cast<uint32_t>(stored));
    devlink::trace(direction == Direction::Send ? "NetConnectionSend:%d/%d(%s)\n" : "NetConnectionRecv:%d/%d(%s)\n",
                static_cast<int>(done), static_cast<int>(count), std::strerror(stored));
    return static_cast<ssize_t>(done);
}

} // namespace

namespace devlink {

uint32_t connectionError(const NetConnection *conn) {
    return __atomic_load_n(&conn->error, __ATOMIC_ACQUIRE);
}

void setConnectionError(NetConnection *conn, uint32_t error) {
    __atomic_store_n(&conn->error, error, __ATOMIC_RELEASE);
}

bool receivePayload(NetConnection *conn, uint64_t length, void *keep, size_t keepSize, uint32_t *crc) {
    // Bytes beyond keepSize go through this 64 KiB stack buffer, so a payload of any length is
    // drained in bounded reads.
    unsigned char scratch[64 * 1024];
    auto *kept = static_cast<unsigned char *>(keep);
    uint64_t done = 0;
    uint32_t sum = crc != nullptr ? *crc : 0;
    while (done < length) {
        unsigned char *target;
        size_t piece;
        // Example: length 100000 with keepSize 10 reads 10 bytes into keep, then 65536 and 34454
        // bytes into scratch.
        if (done < keepSize) {
            target = kept + done;
            piece = static_cast<size_t>(std::min<uint64_t>(keepSize - done, length - done));
        } else {
            target = scratch;
            piece = static_cast<size_t>(std::min<uint64_t>(sizeof scratch, length - done));
        }
        if (NetConnectionRecv(conn, target, piece, 0) != static_cast<ssize_t>(piece))
            return false;
        if (crc != nullptr)
            sum = get_crc32(target, piece, sum);
        done += piece;
    }
    if (crc != nullptr)
        *crc = sum;
    return true;
}

} // namespace devlink

// Accepts only a dotted IPv4 text (inet_pton), not host names. On any failure it returns null,
// with the socket closed and the record freed.
NetConnection *NetConnectionOpen(const char *host, uint16_t port) {
    if (host == nullptr)
        return nullptr;
    auto *conn = static_cast<NetConnection *>(DevlinkMalloc(sizeof(NetConnection)));
    if (conn == nullptr)
        return nullptr;
    std::memset(conn, 0, sizeof *conn);
    if (pthread_mutex_init(&conn->lock, nullptr) != 0) {
        DevlinkFree(conn);
        return nullptr;
    }
    // Undoes only the steps done so far: the socket when fd is valid, then the mutex and the
    // record.
    auto fail = [conn](int fd) -> NetConnection * {
        if (fd >= 0)
            ::close(fd);
        pthread_mutex_destroy(&conn->lock);
        DevlinkFree(conn);
        return nullptr;
    };

    // SOCK_CLOEXEC keeps the socket out of child processes started with exec.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(-1);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1) {
        devlink::trace("inet_pton: %s\n", std::strerror(errno != 0 ? errno : EINVAL));
        return fail(fd);
    }
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        devlink::trace("connect: %s\n", std::strerror(errno));
        return fail(fd);
    }

    // TCP_NODELAY sends small request headers at once instead of holding them back to batch them.
    setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    setOption(fd, SOL_SOCKET, SO_RCVBUF, kReceiveBufferBytes);
    setOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);

    conn->socket = fd;
    conn->error = 0;
    // At most 31 characters; the record was zeroed, so the text stays terminated.
    std::strncpy(conn->host, host, sizeof conn->host - 1);
    conn->port = port;
    return conn;
}

ssize_t NetConnectionSend(NetConnection *conn, const void *bytes, size_t count, int flags) {
    return transfer(conn, const_cast<void *>(bytes), count, flags, Direction::Send);
}

ssize_t NetConnectionRecv(NetConnection *conn, void *buffer, size_t count, int flags) {
    return transfer(conn, buffer, count, flags, Direction::Recv);
}

void NetConnectionLock(NetConnection *conn) {
    if (conn != nullptr)
        pthread_mutex_lock(&conn->lock);
}

void NetConnectionUnlock(NetConnection *conn) {
    if (conn != nullptr)
        pthread_mutex_unlock(&conn->lock);
}

void NetConnectionClose(NetConnection *conn) {
    if (conn == nullptr)
        return;
    // The exchange lets only one caller close the descriptor, even if two threads close at once.
    // Transfers that load the socket after this point see -1.
    const int fd = __atomic_exchange_n(&conn->socket, -1, __ATOMIC_ACQ_REL);
    if (fd >= 0) {
        // shutdown wakes a thread blocked in recv on this socket; close alone
        // would leave it waiting.
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    devlink::setConnectionError(conn, 0);
    conn->reserved[0] = 0;
    conn->reserved[1] = 0;
}

void NetConnectionFree(NetConnection *conn) {
    if (conn == nullptr)
        return;
    // Closes first, so the socket is shut down before the mutex and the record are released.
    NetConnectionClose(conn);
    pthread_mutex_destroy(&conn->lock);
    DevlinkFree(conn);
}

int NetConnectionSetTimeout(NetConnection *conn, int seconds) {
    if (conn == nullptr)
        return EINVAL;
    // Zero or a negative value both mean no time limit.
    __atomic_store_n(&conn->timeout, seconds > 0 ? seconds : 0, __ATOMIC_RELAXED);
    return 0;
}

// Affects only the calling thread. Passing null removes the callback and drops the context. A
// nonzero return from the callback cancels the waiting transfer with ECANCELED.
void NetConnectionSetThreadWaitCallback(NetConnectionWaitCallback callback, void *context) {
    threadWait.callback = callback;
    threadWait.context = callback != nullptr ? context : nullptr;
}

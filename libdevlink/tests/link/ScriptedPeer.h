#ifndef DEVLINK_TESTS_SCRIPTEDPEER_H
#define DEVLINK_TESTS_SCRIPTEDPEER_H

// A loopback peer that plays a fixed script (receive so many bytes, send
// these bytes, close) on the first connection it accepts, so framing
// faults can be produced exactly.

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "devlink/netlink.h"
#include "devicewire/devicewire.h"

class ScriptedPeer {
public:
    ScriptedPeer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof where;
        bind(listener_, reinterpret_cast<sockaddr *>(&where), sizeof where);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr *>(&where), &length);
        port_ = ntohs(where.sin_port);
    }
    ~ScriptedPeer() {
        finish();
        close(listener_);
    }

    // Script steps, played in order once start() is called.
    ScriptedPeer &expect(size_t count) { return step(Step{Step::Receive, count, {}}); }
    ScriptedPeer &send(const std::string &bytes) { return step(Step{Step::Send, 0, bytes}); }
    ScriptedPeer &hangUp() { return step(Step{Step::Close, 0, {}}); }
    // Waits, sending nothing: a slow peer.
    ScriptedPeer &pause(int milliseconds) { return step(Step{Step::Pause, static_cast<size_t>(milliseconds), {}}); }
    // Answers nothing more and keeps the connection open until the client
    // closes it (at most the 5-second limit): a stopped peer.
    ScriptedPeer &fallSilent() { return step(Step{Step::Silent, 0, {}}); }
    // Reads nothing more and keeps the connection open until release() (at
    // most 30 seconds): a peer whose buffers fill up. The test releases it
    // once the client has given up, so no timer decides who goes first.
    ScriptedPeer &stopReadingUntilReleased() { return step(Step{Step::Stalled, 0, {}}); }
    void release() {
        std::lock_guard<std::mutex> lock(releaseMutex_);
        released_ = true;
        releaseSignal_.notify_all();
    }

    void start() {
        thread_ = std::thread([this] { play(); });
    }
    // Waits for the script to end; returns every byte the client sent.
    const std::string &finish() {
        if (thread_.joinable())
            thread_.join();
        return received_;
    }
    uint16_t port() const { return port_; }

    // Connects a NetConnection to this peer and starts the script.
    NetConnection *connect() {
        start();
        return NetConnectionOpen("127.0.0.1", port_);
    }

    // Answer packets as the agent would send them.
    static std::string answer(uint32_t command, uint32_t result, const std::string &payload, bool withCrc = true,
                              uint32_t magic = DEVICEWIRE_MAGIC, int lengthDelta = 0) {
        PacketHeader header{magic, static_cast<uint32_t>(static_cast<int>(payload.size()) + lengthDelta), command,
                            withCrc ? get_crc32(payload.data(), payload.size(), 0) : 0, result};
        return std::string(reinterpret_cast<const char *>(&header), sizeof header) + payload;
    }
    static std::string u32(uint32_t value) { return std::string(reinterpret_cast<const char *>(&value), 4); }
    static std::string i64(int64_t value) { return std::string(reinterpret_cast<const char *>(&value), 8); }

private:
    struct Step {
        enum Kind { Receive, Send, Close, Pause, Silent, Stalled } kind;
        size_t count;
        std::string bytes;
    };
    ScriptedPeer &step(Step s) {
        steps_.push_back(std::move(s));
        return *this;
    }
    void play() {
        int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        timeval limit{5, 0}; // a broken test must not hang the suite
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        for (const Step &s : steps_) {
            if (s.kind == Step::Close)
                break;
            if (s.kind == Step::Send) {
                ::send(fd, s.bytes.data(), s.bytes.size(), MSG_NOSIGNAL);
                continue;
            }
            if (s.kind == Step::Pause) {
                std::this_thread::sleep_for(std::chrono::milliseconds(s.count));
                continue;
            }
            if (s.kind == Step::Stalled) {
                std::unique_lock<std::mutex> lock(releaseMutex_);
                releaseSignal_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
                break;
            }
            if (s.kind == Step::Silent) {
                char drop[256];
                while (recv(fd, drop, sizeof drop, 0) > 0) {
                }
                break;
            }
            std::string chunk(s.count, '\0');
            size_t done = 0;
            while (done < s.count) {
                const ssize_t n = recv(fd, chunk.data() + done, s.count - done, 0);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            received_.append(chunk, 0, done);
            if (done < s.count)
                break;
        }
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }

    int listener_ = -1;
    uint16_t port_ = 0;
    std::vector<Step> steps_;
    std::thread thread_;
    std::string received_;
    std::mutex releaseMutex_;
    std::condition_variable releaseSignal_;
    bool released_ = false;
};

#endif

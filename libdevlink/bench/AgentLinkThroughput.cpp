// Pulls the same file (256 MiB unless a size in MiB is given) from a
// simulated phone three ways and prints the throughputs:
//   (a) through the agent link (adb forward to the agent, 16 MiB reads),
//   (b) with "adb pull",
//   (c) as a plain TCP copy over the host's loopback interface,
// and the ratios link/loopback and link/adb-pull.
// Run: stage/tests/agent_link_throughput [MiB]

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AgentOnPhone.h"

namespace {

using Clock = std::chrono::steady_clock;
// Phone path of the test file; the host copy of it is reached through the simulated phone's
// hostPath.
constexpr const char *kPhonePath = "/sdcard/Download/throughput.bin";
// 16 MiB is the size of each read through the link, of the loopback copy buffers, and of the
// blocks makeFile writes.
constexpr size_t kPiece = 16u << 20;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Creates the parent folders, then writes pseudo-random words one 16 MiB block at a time. The last
// block is cut to what remains, so 20 MiB is written as 16 MiB and then 4 MiB.
void makeFile(const std::string &path, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<uint64_t> block(kPiece / 8);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    std::ofstream out(path, std::ios::binary);
    for (size_t done = 0; done < size; done += kPiece) {
        for (auto &word : block)
            word = (x ^= x << 13, x ^= x >> 7, x ^= x << 17);
        out.write(reinterpret_cast<const char *>(block.data()), static_cast<std::streamsize>(std::min(kPiece, size - done)));
    }
}

// (a) the agent link, writing what arrives into `target`.
size_t pullThroughLink(AgentOnPhone &agent, const std::string &target) {
    ConnectionPtr files = agent.files();
    NFCFileRef *file = nullptr;
    if (!files || NFCFileRefOpen(files.get(), kPhonePath, "rb", &file) != 0)
        throw std::runtime_error("open through the link failed");
    std::vector<char> buffer(kPiece);
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    size_t total = 0;
    for (;;) {
        // count goes in as the buffer's capacity and comes back as the bytes received; 0 marks the
        // end of the file.
        uint32_t count = static_cast<uint32_t>(buffer.size());
        if (NFCFileRefRead(files.get(), file, buffer.data(), &count) != 0)
            throw std::runtime_error("read through the link failed");
        if (count == 0)
            break;
        if (write(out, buffer.data(), count) != static_cast<ssize_t>(count))
            throw std::runtime_error("local write failed");
        total += count;
    }
    close(out);
    NFCFileRefClose(files.get(), file);
    return total;
}

// (c) a sender thread streams the file over 127.0.0.1 to a receiver that writes it.
size_t copyOverLoopback(const std::string &source, const std::string &target) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where;
    bind(listener, reinterpret_cast<sockaddr *>(&where), sizeof where);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr *>(&where), &length);
    // The sender accepts the single connection, reads the source in 16 MiB pieces and closes the
    // peer at the end, which ends the receiver's loop.
    std::thread sender([listener, &source] {
        const int peer = accept(listener, nullptr, nullptr);
        std::vector<char> buffer(kPiece);
        const int in = open(source.c_str(), O_RDONLY);
        ssize_t n;
        while ((n = read(in, buffer.data(), buffer.size())) > 0)
            for (ssize_t sent = 0; sent < n;) {
                const ssize_t s = send(peer, buffer.data() + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
                if (s <= 0)
                    return;
                sent += s;
            }
        close(in);
        close(peer);
    });
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    connect(fd, reinterpret_cast<sockaddr *>(&where), sizeof where);
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(kPiece);
    size_t total = 0;
    ssize_t n;
    // The receiver writes and counts whatever arrives until recv returns 0 when the sender closes.
    while ((n = recv(fd, buffer.data(), buffer.size(), 0)) > 0) {
        if (write(out, buffer.data(), static_cast<size_t>(n)) != n)
            break;
        total += static_cast<size_t>(n);
    }
    close(out);
    close(fd);
    // The sender thread is joined before the listener it accepted from is closed.
    sender.join();
    close(listener);
    return total;
}

} // namespace

int main(int argc, char **argv) {
    // The optional argument is a size in MiB, turned into bytes by shifting: 256 gives 268435456.
    const size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const size_t size = mebibytes << 20;
    try {
        AgentOnPhone agent;
        // The file is made through the phone's host path before the agent starts, so it is already
        // there when the link opens it.
        const std::string source = agent.phone().hostPath(kPhonePath);
        makeFile(source, size);
        agent.start();
        const std::string work = phonesim::makeTempDir("agent-link-bench");
        std::printf("file: %zu MiB\n", mebibytes);

        auto start = Clock::now();
        const size_t viaLink = pullThroughLink(agent, work + "/link.bin");
        const double linkSeconds = seconds(start);

        start = Clock::now();
        // adb pull is timed from start to exit, and only its exit code is checked.
        const auto pulled = agent.adb({"pull", kPhonePath, work + "/adb.bin"}, 600000);
        const double adbSeconds = seconds(start);
        if (pulled.exitCode != 0)
            throw std::runtime_error("adb pull failed: " + pulled.output());

        start = Clock::now();
        const size_t viaLoopback = copyOverLoopback(source, work + "/loopback.bin");
        const double loopbackSeconds = seconds(start);
        // Work files are removed before the checks, so a short copy leaves nothing behind.
        phonesim::removeTree(work);

        // The link and loopback copies must each deliver exactly size bytes.
        if (viaLink != size || viaLoopback != size)
            throw std::runtime_error("a copy came out short");
        const double mib = static_cast<double>(mebibytes);
        // Rates are in MiB per second: 256 MiB in 0.5 s gives 512 MiB/s. A ratio above 1 means the
        // link was the faster of the two.
        const double link = mib / linkSeconds, adb = mib / adbSeconds, loopback = mib / loopbackSeconds;
        std::printf("(a) agent link : %8.1f MiB/s (%.2f s)\n", link, linkSeconds);
        std::printf("(b) adb pull   : %8.1f MiB/s (%.2f s)\n", adb, adbSeconds);
        std::printf("(c) loopback   : %8.1f MiB/s (%.2f s)\n", loopback, loopbackSeconds);
        std::printf("link/loopback  : %.2f\n", link / loopback);
        std::printf("link/adb-pull  : %.2f\n", link / adb);
        return 0;
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "agent_link_throughput: %s\n", failure.what());
        return 1;
    }
}

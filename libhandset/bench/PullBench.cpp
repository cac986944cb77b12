// How fast a file comes off a simulated phone, four ways, all written into
// one folder (so one file system):
//   link      AnPullFile: the agent's file channel through "adb forward"
//   adb pull  "adb pull" through the same adb server
//   adb pull+fsync  the same, then its file flushed to disk, as a pull's is
//             (the fair opponent: adb pull ends before its file is on disk)
//   loopback  a plain TCP copy over 127.0.0.1 (the ceiling of any relay)
//   flushed   the same copy flushed to disk before it ends, as a pull is
//             (the ceiling of a pull that keeps whole files or nothing)
//   direct    the same pull code connected straight to the agent, without
//             adb and the simulator's relay in between
// Each round runs them in a rotated order; the figures are medians over
// the rounds, and each ratio is the median of the ratios taken round by
// round, so a machine whose speed drifts moves both sides of a pair alike.
//   handset_pull_bench [MiB] [rounds] [folder] [way,...]
//       (256 MiB, 5 rounds, a new folder under /tmp, every way; naming some
//        ways runs only those, e.g. to profile one under strace or perf)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "PhoneSimFixture.h"
#include "RemoteFiles.h"
#include "devlink/devlink.h"
#include "handset/handset.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char *kPhonePath = "/sdcard/Download/bench.bin";
/* As the device object sets on its file channel (the waiting transfer path). */
constexpr int kSilenceSeconds = 30;

off_t SizeOf(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

void MakeFile(const std::string &path, size_t size)
{
    std::vector<uint64_t> block((1u << 20) / 8);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    std::ofstream out(path, std::ios::binary);
    for (size_t done = 0; done < size; done += block.size() * 8) {
        for (auto &word : block)
            word = (x ^= x << 13, x ^= x >> 7, x ^= x << 17);
        out.write(reinterpret_cast<const char *>(block.data()), std::streamsize(block.size() * 8));
    }
}

/* Flushes a finished copy to disk, as a pull does before it renames. */
bool FlushToDisk(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

bool SameContent(const std::string &a, const std::string &b)
{
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    while (left && right) {
        left.read(x.data(), std::streamsize(x.size()));
        right.read(y.data(), std::streamsize(y.size()));
        if (left.gcount() != right.gcount() || !std::equal(x.begin(), x.begin() + left.gcount(), y.begin()))
            return false;
    }
    return !left && !right;
}

/* A sender thread streams `source` over 127.0.0.1; this thread writes it to
 * `target`, and flushes it to disk when `flush` is set. */
bool CopyOverLoopback(const std::string &source, const std::string &target, bool flush)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where;
    if (bind(listener, reinterpret_cast<sockaddr *>(&where), sizeof where) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&where), &length) != 0) {
        close(listener);
        return false;
    }
    std::thread sender([listener, &source] {
        const int peer = accept(listener, nullptr, nullptr);
        std::vector<char> buffer(1 << 20);
        const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n;
        while (peer >= 0 && in >= 0 && (n = read(in, buffer.data(), buffer.size())) > 0)
            for (ssize_t sent = 0; sent < n;) {
                const ssize_t s = send(peer, buffer.data() + sent, size_t(n - sent), MSG_NOSIGNAL);
                if (s <= 0)
                    break;
                sent += s;
            }
        close(in);
        close(peer);
    });
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&where), sizeof where) == 0;
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char> buffer(1 << 20);
    ssize_t n;
    while (ok && (n = recv(fd, buffer.data(), buffer.size(), 0)) > 0)
        ok = write(out, buffer.data(), size_t(n)) == n;
    if (flush)
        ok = fsync(out) == 0 && ok;
    close(out);
    close(fd);
    sender.join();
    close(listener);
    return ok;
}

/* The machine's load when the rounds start: figures from a busy machine
 * say so. */
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line.substr(0, line.find(' ', line.find(' ', line.find(' ') + 1) + 1)) + "\n";
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Way {
    const char *name;
    std::function<bool(const std::string &target)> run;
    std::vector<double> mibPerSecond;
};

void PrintRatio(const char *name, const Way &a, const Way &b)
{
    if (a.mibPerSecond.empty() || b.mibPerSecond.empty())
        return; /* one of the two was not run */
    std::vector<double> ratios;
    for (size_t i = 0; i < a.mibPerSecond.size(); i++)
        ratios.push_back(a.mibPerSecond[i] / b.mibPerSecond[i]);
    printf("%-24s median %.2f   (min %.2f, max %.2f)\n", name, Median(ratios),
           *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
}

} // namespace

int main(int argc, char **argv)
{
    const size_t mib = argc > 1 ? strtoul(argv[1], nullptr, 10) : 256;
    const int rounds = std::max(1, argc > 2 ? atoi(argv[2]) : 5);
    const size_t size = mib << 20;

    phonesim::PhoneSimFixture sim;
    auto &phone = sim.addPhone();
    const std::string source = phone.hostPath(kPhonePath);
    MakeFile(source, size);
    /* On disk before the first round, so that round does not share the
     * disk with the source's own write-back. */
    FlushToDisk(source);
    AndBaseInfo *list = nullptr;
    int count = 0;
    AndBaseInfo info{};
    if (AdbGetPhoneList(&list, &count) == 0) {
        for (int i = 0; i < count; i++)
            if (phone.serial() == list[i].serial)
                info = list[i];
        DevlinkFree(list);
    }
    AnDevice *device = AnCreateDevice(&info);
    const auto preparing = Clock::now();
    if (int r = device->AnInitialize(nullptr, nullptr); r != 0) {
        fprintf(stderr, "preparation failed: %d\n", r);
        return 1;
    }
    const double preparation = std::chrono::duration<double>(Clock::now() - preparing).count();
    NetConnection *direct = NetConnectionOpen(phone.address().c_str(), DEVLINK_FILE_PORT);
    if (!direct) {
        fprintf(stderr, "the agent cannot be reached at %s\n", phone.address().c_str());
        return 1;
    }
    NetConnectionSetTimeout(direct, kSilenceSeconds);
    const bool ownFolder = argc <= 3 || *argv[3] == '\0';
    const std::string work = ownFolder ? phonesim::makeTempDir("handset-bench") : argv[3];

    auto adbPull = [&](const std::string &t) {
        return sim.adb().adb({"-s", phone.serial(), "pull", kPhonePath, t}, {}, 600000).exitCode == 0;
    };
    std::array<Way, 6> ways{{
        {"link", [&](const std::string &t) {
             return device->AnPullFile(kPhonePath, t.c_str(), nullptr, nullptr) == 0;
         }, {}},
        {"adb pull", adbPull, {}},
        {"adb pull+fsync", [&](const std::string &t) { return adbPull(t) && FlushToDisk(t); }, {}},
        {"loopback", [&](const std::string &t) { return CopyOverLoopback(source, t, false); }, {}},
        {"flushed", [&](const std::string &t) { return CopyOverLoopback(source, t, true); }, {}},
        {"direct", [&](const std::string &t) {
             return handset::PullRemoteFile(direct, kPhonePath, t.c_str(), nullptr, nullptr) == 0;
         }, {}},
    }};

    printf("preparation (agent installed and started, root script, forwards, ping): %.2f s\n", preparation);
    printf("file: %zu MiB, %d rounds, copies in %s, load %s", mib, rounds, work.c_str(), LoadAverage().c_str());
    bool failed = false;
    const std::string chosen = argc > 4 ? "," + std::string(argv[4]) + "," : std::string();
    auto runs = [&](const Way &way) { return chosen.empty() || chosen.find("," + std::string(way.name) + ",") != std::string::npos; };
    for (int round = 0; round < rounds; round++) {
        printf("round %d:", round + 1);
        for (size_t k = 0; k < ways.size(); k++) {
            Way &way = ways[(k + size_t(round)) % ways.size()];
            if (!runs(way))
                continue;
            const std::string target = work + "/copy.bin";
            const auto start = Clock::now();
            bool ok = way.run(target);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            ok = ok && SizeOf(target) == off_t(size) && (round > 0 || SameContent(source, target));
            failed = failed || !ok;
            way.mibPerSecond.push_back(double(mib) / seconds);
            printf("  %s %.1f MiB/s%s", way.name, double(mib) / seconds, ok ? "" : " FAILED");
            std::remove(target.c_str());
        }
        printf("\n");
        fflush(stdout);
    }
    printf("load at the end %s", LoadAverage().c_str());
    printf("medians (MiB/s):");
    for (const Way &way : ways)
        if (!way.mibPerSecond.empty())
            printf("  %s %.1f", way.name, Median(way.mibPerSecond));
    printf("\nratios, round by round:\n");
    /* A pull ends with its file on disk; adb pull and the plain loopback
     * copy do not, so the pairs with "+fsync" and "flushed" are the like
     * for like ones. */
    PrintRatio("link / adb pull", ways[0], ways[1]);
    PrintRatio("link / adb pull+fsync", ways[0], ways[2]);
    PrintRatio("direct / loopback", ways[5], ways[3]);
    PrintRatio("direct / flushed", ways[5], ways[4]);
    PrintRatio("link / loopback", ways[0], ways[3]);
    PrintRatio("link / direct", ways[0], ways[5]);

    NetConnectionFree(direct);
    AnDeleteDevice(device);
    if (ownFolder)
        phonesim::removeTree(work);
    return failed ? 1 : 0;
}

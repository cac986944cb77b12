// Throughput of AnPullFile (the agent's file channel, 16 MiB reads) against
// "adb pull" of the same file, on a simulated phone through the real adb.
//   handset_pull_bench [MiB] [rounds]      (default 256 MiB, 3 rounds)
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "PhoneSimFixture.h"
#include "devlink/devlink.h"
#include "handset/handset.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

off_t SizeOf(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

} // namespace

int main(int argc, char **argv)
{
    const size_t mib = argc > 1 ? strtoul(argv[1], nullptr, 10) : 256;
    const int rounds = argc > 2 ? atoi(argv[2]) : 3;
    const size_t size = mib * 1024 * 1024;

    phonesim::PhoneSimFixture sim;
    auto &phone = sim.addPhone();
    {
        std::string host = phone.hostPath("/sdcard/Download/bench.bin");
        std::ofstream out(host, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); i++)
            block[i] = char(i * 2654435761u >> 24);
        for (size_t done = 0; done < size; done += block.size())
            out.write(block.data(), std::streamsize(block.size()));
    }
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
    if (int r = device->AnInitialize(nullptr, nullptr); r != 0) {
        fprintf(stderr, "preparation failed: %d\n", r);
        return 1;
    }
    std::string work = phonesim::makeTempDir("handset-bench");
    std::string local = work + "/bench.bin";

    printf("file: %zu MiB, %d rounds\n", mib, rounds);
    for (int round = 1; round <= rounds; round++) {
        auto start = std::chrono::steady_clock::now();
        int r = device->AnPullFile("/sdcard/Download/bench.bin", local.c_str(), nullptr, nullptr);
        double pullSeconds = Seconds(std::chrono::steady_clock::now() - start);
        bool pullOk = r == 0 && SizeOf(local) == off_t(size);
        std::remove(local.c_str());

        start = std::chrono::steady_clock::now();
        auto result = sim.adb().adb({"-s", phone.serial(), "pull", "/sdcard/Download/bench.bin", local}, {},
                                    600000);
        double adbSeconds = Seconds(std::chrono::steady_clock::now() - start);
        bool adbOk = result.exitCode == 0 && SizeOf(local) == off_t(size);
        std::remove(local.c_str());

        printf("round %d: AnPullFile %.1f MiB/s (%.2f s%s)   adb pull %.1f MiB/s (%.2f s%s)\n", round,
               mib / pullSeconds, pullSeconds, pullOk ? "" : ", FAILED", mib / adbSeconds, adbSeconds,
               adbOk ? "" : ", FAILED");
        fflush(stdout);
    }
    AnDeleteDevice(device);
    phonesim::removeTree(work);
    return 0;
}

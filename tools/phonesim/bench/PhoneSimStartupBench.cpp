// Prints how long a simulated phone takes to come up: from starting
// "phonesim run" to its "serving" line, and from "adb connect" to the
// phone being listed as "device" by a private adb server.
#include "PhoneSimFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::vector<double> start, connect;
    phonesim::AdbServer server;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        phonesim::SimulatedPhone phone;
        auto t1 = Clock::now();
        server.connect(phone.serial());
        if (!server.waitForState(phone.serial(), "device", 10000)) {
            fprintf(stderr, "phone did not come up\n");
            return 1;
        }
        auto t2 = Clock::now();
        start.push_back(ms(t1 - t0));
        connect.push_back(ms(t2 - t1));
        server.disconnect(phone.serial());
    }
    auto report = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
        printf("%-44s n=%zu min=%.1f ms median=%.1f ms mean=%.1f ms max=%.1f ms\n", what, v.size(), v.front(),
               v[v.size() / 2], mean, v.back());
    };
    report("phonesim start (small phone written + run)", start);
    report("adb connect until listed as device", connect);
    return 0;
}

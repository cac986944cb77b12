// Helpers shared by the integration tests of the device core.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "PhoneSimFixture.h"
#include "devlink/devlink.h"

namespace handset_test {

/* The listener-independent way to get a phone's record: adb's listing. */
inline AndBaseInfo RecordFor(const phonesim::SimulatedPhone &phone)
{
    AndBaseInfo *list = nullptr;
    int count = 0;
    AndBaseInfo found{};
    if (AdbGetPhoneList(&list, &count) == 0 && list) {
        for (int i = 0; i < count; i++)
            if (phone.serial() == list[i].serial)
                found = list[i];
        DevlinkFree(list);
    }
    if (!found.serial[0])
        throw std::runtime_error("phone not listed: " + phone.serial());
    return found;
}

/* Writes a file into the phone (host side of its root), making folders. */
inline void WritePhoneFile(const phonesim::SimulatedPhone &phone, const std::string &phonePath,
                           const std::string &content, mode_t mode = 0664)
{
    std::string host = phone.hostPath(phonePath);
    for (size_t at = phone.rootPath().size() + 1; (at = host.find('/', at)) != std::string::npos; at++) {
        std::string folder = host.substr(0, at);
        if (mkdir(folder.c_str(), 0775) == 0)
            chmod(folder.c_str(), 0775);
    }
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    chmod(host.c_str(), mode);
}

inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/* Bytes that differ from offset to offset, so a misplaced chunk shows. */
inline std::string PatternBytes(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < size; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x);
    }
    return bytes;
}

/* Records progress calls; answers `stopAt` calls with 1 from that call on. */
struct ProgressLog {
    std::vector<std::pair<int64_t, int64_t>> calls;
    int stopAtCall = -1;

    static int Callback(int64_t done, int64_t total, void *context)
    {
        auto *log = static_cast<ProgressLog *>(context);
        log->calls.emplace_back(done, total);
        return log->stopAtCall >= 0 && static_cast<int>(log->calls.size()) > log->stopAtCall ? 1 : 0;
    }
    std::vector<int64_t> Done() const
    {
        std::vector<int64_t> done;
        for (const auto &call : calls)
            done.push_back(call.first);
        return done;
    }
};

/* Ways a phone's link breaks in the user's hands. */
enum class Interruption { Unplug, AdbServerKilled };

inline const char *NameOf(Interruption how)
{
    return how == Interruption::Unplug ? "unplug" : "adb kill-server";
}

/* Breaks the link at once: the cable is pulled, or the adb server ends
 * (another program ran "adb kill-server"). Returns when it has happened. */
inline void Interrupt(phonesim::PhoneSimFixture &sim, const phonesim::SimulatedPhone &phone, Interruption how)
{
    if (how == Interruption::Unplug) {
        std::string answer = phone.control("unplug");
        if (answer != "ok")
            throw std::runtime_error("unplug: " + answer);
    } else {
        sim.adb().killServer();
    }
}

inline bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

/* Names in a local folder, sorted (temporaries and hidden files included). */
inline std::vector<std::string> FolderNames(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

/* Polls `condition` every 10 ms for up to `seconds`. */
inline bool WaitFor(const std::function<bool()> &condition, int seconds = 20)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace handset_test

// A scanner that runs on the simulated phone in place of TestDisk and
// follows a script instead of reading storage, so tests choose the names,
// the order and the timing of the files it announces.
//
// Script: <root>/data/local/tmp/scan-script.txt, one command a line:
//   file NAME [SIZE]   restore NAME (SIZE pattern bytes) and announce it
//   path PHONEPATH     announce a path without making a file
//   progress DONE TOTAL
//   error CODE
//   waitpause | waitresume | waitstop    wait for that control request
// Control requests are logged to <root>/data/local/tmp/scan-log.txt (an
// erase request as "erase PHONEPATH").
#include "devicewire/devicewire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using devicewire::kMagic;
// Plays the phone-side scanner over two TCP listeners: every control connection gets its own
// thread for ping, start, pause, resume, stop and erase requests, while one notify connection
// carries the scripted announcements. main accepts the notify connection only after a start or
// stop request, reads its four-byte greeting, then runs the script. The script's wait commands
// block on flags that the control threads set under g_mutex and signal through g_cv. Phone paths
// such as this restore folder map onto the host by prefixing g_root.
constexpr const char *kRestorePhoneDir = "/data/local/tmp/sv_recover.1/";

using devicewire::Header;

std::string g_root;
std::mutex g_mutex;
std::condition_variable g_cv;
// Guarded by g_mutex and set only by control threads; nothing clears g_started or g_resumed, so a
// waitresume after any earlier resume returns at once.
bool g_started = false, g_paused = false, g_resumed = false, g_stopped = false;
// Raised by the accept thread before each ServeControl thread starts and lowered as that thread
// ends; main's last wait ends at zero or on stop.
int g_openControls = 0;
bool g_scriptDone = false;
int g_notify = -1;

// Loops because send may take only part of the buffer; MSG_NOSIGNAL turns a write to a closed peer
// into a failed return instead of SIGPIPE.
bool SendAll(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool RecvAll(int fd, void *data, size_t size)
{
    char *p = static_cast<char *>(data);
    while (size > 0) {
        ssize_t n = recv(fd, p, size, 0);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

void Log(const std::string &line)
{
    std::ofstream(g_root + "/data/local/tmp/scan-log.txt", std::ios::app) << line << "\n";
}

// A failing bind or listen ends the whole process with status 1.
int Listen(const std::string &address, uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || listen(fd, 8) != 0) {
        perror("scripted scanner: listen");
        _exit(1);
    }
    return fd;
}

void Answer(int fd, uint32_t command, uint32_t result)
{
    Header h{kMagic, 0, command, 0, result};
    SendAll(fd, &h, sizeof h);
}

/* Files below the restore folder, subfolders included; anything else is
 * refused (and logged, so tests see every request). */
uint32_t Erase(const std::string &phonePath)
{
    Log("erase " + phonePath);
    std::string prefix = kRestorePhoneDir;
    // The path must start with the restore folder: /data/local/tmp/sv_recover.1/a/b.jpg passes,
    // while /data/local/tmp/x is refused with 22.
    if (phonePath.compare(0, prefix.size(), prefix) != 0)
        return 22;
    std::string rest = phonePath.substr(prefix.size());
    std::istringstream components(rest);
    std::string component;
    if (rest.empty() || rest.back() == '/')
        return 22;
    // Splitting on '/' turns a//b into an empty component and ../x into '..', and both are
    // refused, so dot components cannot name anything above the folder.
    while (std::getline(components, component, '/'))
        if (component.empty() || component == "." || component == "..")
            return 22;
    return unlink((g_root + phonePath).c_str()) == 0 ? 0 : uint32_t(errno);
}

void ServeControl(int fd)
{
    Header h;
    while (RecvAll(fd, &h, sizeof h)) {
        std::string payload(h.length, '\0');
        if (h.length && !RecvAll(fd, payload.data(), h.length))
            break;
        // Held while a request is handled, so flag changes, log lines and replies do not
        // interleave with other control threads or with RunScript's wait checks.
        std::unique_lock<std::mutex> lock(g_mutex);
        switch (h.command) {
        case DEVICEWIRE_PING: {
            // Ping gets four raw bytes, not a header.
            const unsigned char pong[4] = {0, 0, 0, 1};
            SendAll(fd, pong, sizeof pong);
            break;
        }
        case DEVICEWIRE_SCAN_START:
            g_started = true;
            Log("start");
            Answer(fd, h.command, 0);
            break;
        case DEVICEWIRE_SCAN_STOP:
            g_stopped = true;
            Log("stop");
            Answer(fd, h.command, 0);
            // Shutting down the notify socket makes every later Notify fail, so the peer sees the
            // stream end.
            if (g_notify >= 0)
                shutdown(g_notify, SHUT_RDWR);
            break;
        case DEVICEWIRE_SCAN_RESUME:
            g_paused = false;
            g_resumed = true;
            Log("resume");
            Answer(fd, h.command, 0);
            break;
        case DEVICEWIRE_SCAN_PAUSE:
            g_paused = true;
            Log("pause");
            Answer(fd, h.command, 0);
            break;
        case DEVICEWIRE_SCAN_ERASE:
            // Released around Erase so an unlink does not hold up other control threads or the
            // script; the payload is read as a C string, so the path ends at its first NUL.
            lock.unlock();
            Answer(fd, h.command, Erase(payload.c_str()));
            lock.lock();
            break;
        default:
            Answer(fd, h.command, 95);
        }
        g_cv.notify_all();
    }
    close(fd);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_openControls--;
    g_cv.notify_all();
}

// Send failures are ignored, so after a stop the remaining script lines send nothing until a wait
// line or the end of the script ends the run.
void Notify(uint32_t command, const void *payload, uint32_t length)
{
    Header h{kMagic, length, command, 0, 0};
    SendAll(g_notify, &h, sizeof h);
    if (length)
        SendAll(g_notify, payload, length);
}

void RunScript()
{
    std::ifstream script(g_root + "/data/local/tmp/scan-script.txt");
    std::string line;
    while (std::getline(script, line)) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "file") {
            std::string name;
            size_t size = 1000;
            words >> name >> size;
            std::string content(size, '\0');
            for (size_t i = 0; i < size; i++)
                content[i] = char('a' + (i * 7 + name.size()) % 26);
            std::string host = g_root + kRestorePhoneDir + name;
            std::ofstream(host, std::ios::binary) << content;
            std::string path = kRestorePhoneDir + name;
            // The announced length counts the terminating NUL.
            Notify(DEVICEWIRE_NOTIFY_FILE, path.c_str(), uint32_t(path.size() + 1));
        } else if (verb == "path") {
            std::string path;
            words >> path;
            Notify(DEVICEWIRE_NOTIFY_FILE, path.c_str(), uint32_t(path.size() + 1));
        } else if (verb == "progress") {
            int64_t values[2] = {0, 0};
            words >> values[0] >> values[1];
            Notify(DEVICEWIRE_NOTIFY_PROGRESS, values, sizeof values);
        } else if (verb == "error") {
            int32_t code = 0;
            words >> code;
            Notify(DEVICEWIRE_NOTIFY_ERROR, &code, sizeof code);
        } else if (verb == "waitpause" || verb == "waitresume" || verb == "waitstop") {
            std::unique_lock<std::mutex> lock(g_mutex);
            g_cv.wait(lock, [&] {
                return g_stopped || (verb == "waitpause" && g_paused) || (verb == "waitresume" && g_resumed);
            });
            if (g_stopped)
                return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::string address = "127.0.0.1";
    uint16_t controlPort = 10242, notifyPort = 10243;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--root")
            g_root = argv[i + 1];
        else if (key == "--address")
            address = argv[i + 1];
        else if (key == "--control-port")
            controlPort = uint16_t(atoi(argv[i + 1]));
        else if (key == "--notify-port")
            notifyPort = uint16_t(atoi(argv[i + 1]));
    }
    if (!g_root.empty() && g_root.back() == '/')
        g_root.pop_back();
    // mkdir makes only the last folder, so <root>/data/local/tmp must already exist; an existing
    // folder is kept.
    mkdir((g_root + kRestorePhoneDir).c_str(), 0777);
    int control = Listen(address, controlPort);
    int notify = Listen(address, notifyPort);

    // Counting each connection under the lock before its thread starts keeps main's final wait
    // from seeing zero while a connection is just starting.
    std::thread([control] {
        for (;;) {
            int fd = accept(control, nullptr, nullptr);
            if (fd < 0)
                return;
            std::lock_guard<std::mutex> lock(g_mutex);
            g_openControls++;
            std::thread(ServeControl, fd).detach();
        }
    }).detach();

    {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_cv.wait(lock, [] { return g_started || g_stopped; });
    }
    int fd = accept(notify, nullptr, nullptr);
    char greeting[4];
    // The four greeting bytes must arrive before the script runs; their content is not checked.
    if (fd >= 0 && RecvAll(fd, greeting, sizeof greeting)) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_notify = fd;
        }
        RunScript();
        shutdown(fd, SHUT_RDWR);
    }
    /* Erase requests may still come after the stream ended. */
    std::unique_lock<std::mutex> lock(g_mutex);
    g_scriptDone = true;
    g_cv.wait(lock, [] { return g_openControls == 0 || g_stopped; });
    return 0;
}

// The control socket of a running simulator (a Unix stream socket): one
// command line per connection ("authorize", "unplug", "plug", "root on",
// "root off", "debugging on", "debugging off", "status", "quit"), answered by
// "ok" (or the status lines) or "error: <reason>".
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace phonesim {

class AdbdServer;
class Phone;

class ControlServer {
public:
    ControlServer(Phone& phone, AdbdServer& server, std::function<void()> quit);
    ~ControlServer();
    bool start(const std::string& path, std::string* error);
    std::string execute(const std::string& command);

private:
    void loop();

    Phone& phone_;
    AdbdServer& server_;
    std::function<void()> quit_;
    std::string path_;
    int fd_ = -1;
    std::thread thread_;
};

// Client side: sends one command, returns the answer (or "error: ...").
std::string sendControlCommand(const std::string& socketPath, const std::string& command);

}  // namespace phonesim

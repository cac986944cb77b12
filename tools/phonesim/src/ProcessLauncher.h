// Starts the phone's own programs (agent, pushed scanner) as child processes
// and makes sure none outlives the simulator: every child gets its own
// process group and PR_SET_PDEATHSIG, and all children are started from one
// long-lived thread (the death signal follows the thread that forked).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace phonesim {

struct LaunchRequest {
    std::string program;             // host path of the executable
    std::vector<std::string> args;   // arguments after the program name
    std::string workingDir;          // host path
    bool unprivileged = false;       // run as nobody when the simulator is root
};

class ProcessLauncher {
public:
    ProcessLauncher();
    ~ProcessLauncher();  // ends every child

    // Starts a child; returns its pid or -1 (errno-style reason in `error`).
    pid_t launch(const LaunchRequest& request, std::string* error = nullptr);
    bool isRunning(pid_t pid);
    // SIGTERM to the child's group, SIGKILL after a short grace period.
    void stop(pid_t pid);
    void stopAll();

private:
    void threadMain();
    pid_t spawn(const LaunchRequest& request, std::string* error);
    void reapLocked();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool quit_ = false;
    struct Job {
        const LaunchRequest* request;
        std::string* error;
        pid_t result;
        bool finished;
    };
    std::vector<Job*> jobs_;
    std::vector<pid_t> children_;
    std::thread thread_;
};

// Runs a short helper program (unzip) to its end, collecting its standard
// output; returns its exit status or -1.
int runAndCapture(const std::vector<std::string>& argv, std::string* output);

}  // namespace phonesim

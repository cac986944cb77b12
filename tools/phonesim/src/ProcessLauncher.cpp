/*
 * Starts child processes for the phone on one worker thread and tracks them until they are reaped.
 * launch queues a Job that lives on the caller's stack and blocks until the worker has forked and
 * exec'd the program through spawn. The worker records each started pid in children_ and reaps
 * with WNOHANG after each batch of jobs, or at least every 200 ms. isRunning, stop and stopAll
 * share the same mutex and child list. runAndCapture is separate: it forks in the calling thread
 * and waits for the helper to finish.
 */
#include "ProcessLauncher.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace phonesim {

namespace {

// Used as both the uid and the gid when a request asks to run unprivileged.
constexpr uid_t kNobody = 65534;

// In a forked child before exec: the program starts as it would on a phone,
// with no signal blocked and none ignored. (The simulator blocks SIGTERM,
// SIGINT and SIGHUP in all its threads to take them in one, and ignores
// SIGPIPE; both would pass through exec.) Only async-signal-safe calls.
void resetSignalsForExec()
{
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    // SIGKILL and SIGSTOP are skipped because their disposition cannot be changed.
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP)
            sigaction(s, &defaults, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The pointers borrow from program and args, so those strings must outlive the exec. spawn builds
// this vector before fork, so the child only passes pointers along.
std::vector<char*> makeArgv(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

// thread_ is the last member declared, so the mutex, condition variables and lists are initialised
// before threadMain starts.
ProcessLauncher::ProcessLauncher() : thread_([this] { threadMain(); }) {}

ProcessLauncher::~ProcessLauncher()
{
    // Children are signalled while the worker is still running, so it can reap them; only then is
    // the worker told to quit and joined.
    stopAll();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

pid_t ProcessLauncher::launch(const LaunchRequest& request, std::string* error)
{
    Job job{&request, error, -1, false};
    std::unique_lock lock(mutex_);
    jobs_.push_back(&job);
    wake_.notify_all();
    // The Job on this stack stays valid because the caller waits here until the worker sets
    // finished under the same mutex.
    done_.wait(lock, [&] { return job.finished; });
    return job.result;
}

void ProcessLauncher::threadMain()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        // The timeout lets exited children be reaped even when no launch arrives.
        wake_.wait_for(lock, std::chrono::milliseconds(200));
        while (!jobs_.empty()) {
            Job* job = jobs_.front();
            jobs_.erase(jobs_.begin());
            // spawn runs with the mutex held, so launches happen one at a time, and isRunning
            // waits until the fork-and-exec handshake is done.
            job->result = spawn(*job->request, job->error);
            if (job->result > 0)
                children_.push_back(job->result);
            job->finished = true;
        }
        done_.notify_all();
        reapLocked();
    }
}

void ProcessLauncher::reapLocked()
{
    for (auto it = children_.begin(); it != children_.end();) {
        int status = 0;
        pid_t r = waitpid(*it, &status, WNOHANG);
        // A pid is dropped once it has been reaped, or when waitpid reports it is no longer our
        // child. A result of 0 means the child is still running.
        if (r == *it || (r < 0 && errno == ECHILD))
            it = children_.erase(it);
        else
            ++it;
    }
}

pid_t ProcessLauncher::spawn(const LaunchRequest& request, std::string* error)
{
    // Checked before forking, so a missing program reports its errno without starting a child.
    if (access(request.program.c_str(), F_OK) != 0) {
        if (error)
            *error = strerror(errno);
        return -1;
    }
    int errorPipe[2];
    // Close-on-exec makes a successful exec close the write end, so the parent's read sees end of
    // file. A child that fails writes its errno first.
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        if (error)
            *error = strerror(errno);
        return -1;
    }
    auto argv = makeArgv(request.program, request.args);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        if (error)
            *error = strerror(errno);
        close(errorPipe[0]);
        close(errorPipe[1]);
        return -1;
    }
    if (pid == 0) {
        // Its own process group lets stop reach the child and anything it starts through -pid.
        setpgid(0, 0);
        resetSignalsForExec();
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            dup2(devNull, 0);
        dup2(2, 1);  // the simulator keeps its standard output for itself
        // Only the error pipe (close-on-exec) stays open besides 0-2.
        close_range(3, uint32_t(errorPipe[1]) - 1, 0);
        close_range(uint32_t(errorPipe[1]) + 1, ~0u, 0);
        if (!request.workingDir.empty() && chdir(request.workingDir.c_str()) != 0) {
            int e = errno;
            (void)!write(errorPipe[1], &e, sizeof e);
            _exit(127);
        }
        if (request.unprivileged && geteuid() == 0) {
            // The group must be changed before the user, because after setuid the process can no
            // longer change its groups.
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                int e = errno;
                (void)!write(errorPipe[1], &e, sizeof e);
                _exit(127);
            }
        }
        // Set after the change of user: changing credentials clears it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended before prctl ran, the death signal would never come, so the child
        // quits instead.
        if (getppid() != parent)
            _exit(127);
        execv(request.program.c_str(), argv.data());
        int e = errno;
        (void)!write(errorPipe[1], &e, sizeof e);
        _exit(127);
    }
    close(errorPipe[1]);
    int childErrno = 0;
    // Blocks until exec succeeds, which gives 0 bytes, or the child reports its errno. A failed
    // child is never added to children_, so it is reaped here.
    ssize_t n = read(errorPipe[0], &childErrno, sizeof childErrno);
    close(errorPipe[0]);
    if (n == sizeof childErrno) {
        waitpid(pid, nullptr, 0);
        if (error)
            *error = strerror(childErrno);
        return -1;
    }
    return pid;
}

bool ProcessLauncher::isRunning(pid_t pid)
{
    std::lock_guard lock(mutex_);
    // Reaping first makes a child that has already exited report false.
    reapLocked();
    return std::find(children_.begin(), children_.end(), pid) != children_.end();
}

void ProcessLauncher::stop(pid_t pid)
{
    if (pid <= 0)
        return;
    // Signalling the group reaches what the child started; signalling the pid reaches the child
    // even if it has left that group.
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    // Allows about 0.5 s (50 × 10 ms) after SIGTERM before SIGKILL.
    for (int i = 0; i < 50; ++i) {
        if (!isRunning(pid))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    // After SIGKILL, waits up to another 0.5 s for the child to be reaped.
    for (int i = 0; i < 50 && isRunning(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void ProcessLauncher::stopAll()
{
    std::vector<pid_t> children;
    {
        std::lock_guard lock(mutex_);
        // Copied so that signalling and stop run without the lock, because stop calls isRunning,
        // which takes the same mutex.
        children = children_;
    }
    // All children get SIGTERM first, so their grace periods run together instead of one after
    // another.
    for (pid_t pid : children) {
        kill(-pid, SIGTERM);
        kill(pid, SIGTERM);
    }
    for (pid_t pid : children)
        stop(pid);
}

int runAndCapture(const std::vector<std::string>& argv, std::string* output)
{
    if (argv.empty())
        return -1;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    std::vector<std::string> rest(argv.begin() + 1, argv.end());
    // The remaining arguments follow argv[0]. execvp searches PATH for the program name.
    auto cargv = makeArgv(argv[0], rest);
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    if (pid == 0) {
        resetSignalsForExec();
        dup2(out[1], 1);
        int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, 0);
            dup2(devNull, 2);
        }
        // Everything from fd 3 up is closed, including both pipe ends, since the write end is
        // already duplicated onto 1.
        close_range(3, ~0u, 0);
        execvp(cargv[0], cargv.data());
        _exit(127);
    }
    // The parent closes its copy of the write end so the read loop ends at end of file once the
    // child's side is closed.
    close(out[1]);
    char buffer[65536];
    for (;;) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (output)
            output->append(buffer, size_t(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives -1. A failed exec shows up as exit status 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace phonesim

/*
 * Small POSIX helpers used by the demo writers: path joining, folder creation with explicit modes,
 * whole-file read, write and copy, tree removal, an emptiness check, and running a program while
 * capturing its output. Functions that can fail return false and put a message made of the action,
 * the path and strerror(errno) into error. runProgram finds its executable through findProgram
 * before spawning it.
 */
#include "DemoFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The parent's environment, which runProgram passes unchanged to the child.
extern char** environ;

namespace phonesim::demo {

namespace {

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

// Adds a slash only when a lacks one and uses b as given, so "/r/" with "x" and "/r" with "x" both
// give "/r/x"; an empty a returns b alone.
std::string joinPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (a.back() == '/')
        return a + b;
    return a + "/" + b;
}

// Walks every prefix that ends at a slash: "/r/a/b" checks "/r", "/r/a", then "/r/a/b". Existing
// folders are left alone and a non-folder fails. New ones are created and then chmodded, because
// mkdir's mode passes through the umask.
bool makeDirs(const std::string& path, mode_t mode, std::string* error)
{
    std::string partial;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        partial = path.substr(0, next);
        pos = next + 1;
        if (partial.empty())
            continue;
        struct stat st {};
        if (stat(partial.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                *error = partial + " exists and is not a folder";
                return false;
            }
            continue;
        }
        // EEXIST is accepted in case the folder appears between stat and mkdir.
        if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) {
            *error = systemError("cannot create folder", partial);
            return false;
        }
        if (chmod(partial.c_str(), mode) != 0) {
            *error = systemError("cannot set the mode of", partial);
            return false;
        }
    }
    // The target itself is chmodded even if it already existed, so the caller's mode always ends
    // up on it.
    if (chmod(path.c_str(), mode) != 0) {
        *error = systemError("cannot set the mode of", path);
        return false;
    }
    return true;
}

// O_TRUNC replaces old contents. The loop retries on EINTR and continues after short writes; a
// write of zero bytes counts as failure.
bool writeFile(const std::string& path, const std::string& bytes, mode_t mode, std::string* error)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        *error = systemError("cannot create", path);
        return false;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = systemError("cannot write", path);
            close(fd);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // chmod runs after close because open applies the mode only when it creates the file, and then
    // through the umask.
    if (close(fd) != 0 || chmod(path.c_str(), mode) != 0) {
        *error = systemError("cannot finish", path);
        return false;
    }
    return true;
}

// Returns false only when the file cannot be opened; otherwise the whole stream goes into bytes.
bool readFile(const std::string& path, std::string* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    *bytes = all.str();
    return true;
}

bool copyFile(const std::string& from, const std::string& to, mode_t mode, std::string* error)
{
    std::string bytes;
    if (!readFile(from, &bytes)) {
        *error = systemError("cannot read", from);
        return false;
    }
    return writeFile(to, bytes, mode, error);
}

// Errors are discarded, so a missing path or a failed removal is silent.
void removeTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// True when the path does not exist or holds nothing but "." and "..". Any other opendir failure,
// such as the path not being a folder, gives false.
bool isMissingOrEmptyDir(const std::string& path)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return errno == ENOENT;
    bool empty = true;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

// A name containing a slash is checked as given. Otherwise each PATH entry is tried, then the
// appended sbin and bin folders, and the first executable match wins. Empty entries are skipped,
// and an empty string means not found.
std::string findProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    std::string dirs;
    if (const char* path = std::getenv("PATH"))
        dirs = path;
    dirs += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::stringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        if (dir.empty())
            continue;
        std::string candidate = joinPath(dir, name);
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool runProgram(const std::vector<std::string>& argv, std::string* output, std::string* error)
{
    // at(0) throws std::out_of_range when argv is empty.
    std::string program = findProgram(argv.at(0));
    if (program.empty()) {
        *error = argv[0] + " not found (run scripts/bootstrap.sh)";
        return false;
    }
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 actions below still give it stdout
    // and stderr on the write end.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads from /dev/null, so it cannot block waiting for input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end here; otherwise the read loop would never see end of file
    // after the child exits.
    close(pipeFds[1]);
    // posix_spawn returns an error number instead of setting errno, which is why rc is passed to
    // strerror.
    if (rc != 0) {
        close(pipeFds[0]);
        *error = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    std::string collected;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        collected.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    // Waits for the child, retrying only when interrupted.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // output receives everything collected, even when the program fails.
    if (output)
        *output = collected;
    // Death by a signal or any nonzero exit code counts as failure; at most the last 600 bytes of
    // output go into error.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The last lines of its output usually say what went wrong.
        std::string tail = collected.size() > 600 ? collected.substr(collected.size() - 600) : collected;
        *error = argv[0] + " failed: " + tail;
        return false;
    }
    return true;
}

}  // namespace phonesim::demo

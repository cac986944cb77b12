#ifndef DEVLINK_OCCOMMAND_H
#define DEVLINK_OCCOMMAND_H

// One run of adb as a child task with three pipes; standard output and
// standard error are collected into one text in the order they arrive.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace devlink {

class ocCommand {
public:
    // Keeps at most `resultLimit` bytes of output (the rest is read and
    // dropped so the child never blocks on a full pipe).
    explicit ocCommand(size_t resultLimit = static_cast<size_t>(-1)) : resultLimit_(resultLimit) {}

    // Runs adb with the arguments of `commandLine`. isWaitExit false: the
    // child is terminated after one second. Returns the collected text
    // (empty when adb is missing or could not be started).
    std::string startForCommand(const char *commandLine, bool isWaitExit);

    pid_t task = -1;            // the child, while it runs
    bool taskfinished = false;  // set when the child's output has ended
    std::string result;         // every chunk of stdout and stderr, in order
    std::string pathVariable;   // kept for callers; not used by the runner

private:
    void append(const char *data, size_t length);
    size_t resultLimit_;
};

}  // namespace devlink

#endif

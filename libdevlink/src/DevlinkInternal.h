#ifndef DEVLINK_ADB_INTERNAL_H
#define DEVLINK_ADB_INTERNAL_H

// Pieces shared by the adb units inside libdevlink (not exported).

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace devlink {

// Process-wide adb lock: task-runner commands and root-shell scripts run
// strictly one at a time.
extern std::mutex adb_mutex;

// "<program path cut at its second '/' from the end>/Resources/adb".
std::string AdbPathForProgram(const std::string &programPath);

// Lets tests run a stand-in adb; an empty text restores the bundled one.
void SetAdbPathForTesting(const std::string &path);

// Splits an adb command line in place: blanks separate arguments, a double
// quote counts as a blank and toggles whether blanks separate. At most 255
// arguments.
std::vector<std::string> SplitCommandLine(const char *commandLine);

// Makes sure `path` exists and is executable, adding the execute bits when
// missing. Prints the runner's fixed diagnostics on failure.
bool EnsureExecutable(const std::string &path);

// Copies `text` into a caller buffer of `capacity` bytes, cut to fit and
// always NUL-terminated (nothing is written when capacity is 0).
void CopyToBuffer(const std::string &text, char *buffer, size_t capacity);

// Formats into a command buffer; false when the text did not fit (a cut
// command line would name a different file).
bool FormatCommand(char *buffer, size_t capacity, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// Waits for a child started by a runner while draining its pipes in arrival
// order; `sink` receives every chunk. Without waitExit the child gets
// `stopSignal` after one second (and SIGKILL if it outlives that by another
// second). Once the child has ended, what is already in the pipes is read
// and collecting stops, even if a grandchild (an adb server it started)
// still holds a pipe open. The child is always reaped. Closes the fds.
// `giveUp`, when given, is asked while waiting; true stops the child as if
// its second had run out. Returns the child's wait status (as waitpid gives
// it), or -1 when it could not be had.
using ChunkSink = std::function<void(const char *data, size_t length)>;
int CollectChild(pid_t pid, std::vector<int> readFds, bool waitExit, int stopSignal,
                  const ChunkSink &sink, const std::function<bool()> &giveUp = nullptr);

// Writes all of `data` to a pipe without letting a closed reader raise
// SIGPIPE in the process. False when the pipe refused.
bool WriteToPipe(int fd, const char *data, size_t length);

}  // namespace devlink

#endif

// File, package and port commands on one phone.

#include "DevlinkInternal.h"
#include "DevlinkTrace.h"
#include "DevlinkParse.h"
#include "devlink/adb.h"
#include "devlink/memory.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>

using namespace devlink;

namespace {

// Runs a task-runner command line and returns what adb printed.
std::string RunTask(const char *command) {
    // Holds at most 2047 characters of adb's combined output; longer answers are cut, so callers
    // classify only the first part.
    char output[DEVLINK_OUTPUT_SIZE];
    AdbCommandOC(command, output, sizeof output, true);
    return output;
}

// Runs a script in the phone's root shell and returns the shell's answer to it.
std::string RunRoot(const char *serial, const char *script) {
    char output[DEVLINK_OUTPUT_SIZE];
    // Starts empty so that a script with no answer yields an empty string.
    output[0] = '\0';
    AdbRootShell(serial, script, output, sizeof output);
    return output;
}

std::string RunShell(const char *serial, const char *command) {
    char output[DEVLINK_OUTPUT_SIZE];
    // AdbShellCommand writes the buffer only when the command printed something, so without this
    // start a silent command would return whatever the stack held.
    output[0] = '\0';
    AdbShellCommand(serial, command, output, sizeof output);
    return output;
}

// Runs "-s SERIAL shell COMMAND" straight into a large caller buffer.
int RunShellInto(const char *serial, const char *command, char *buffer, size_t capacity) {
    // Writes into the caller's large buffer instead of a 2048-byte local one, so long package
    // listings are not cut at 2047 characters.
    char line[DEVLINK_CMD_SIZE];
    // A command line that does not fit in 512 bytes is the only failure reported here, because
    // AdbCommandOC always returns 0.
    if (!FormatCommand(line, sizeof line, "-s %s shell %s", serial, command)) return -1;
    return AdbCommandOC(line, buffer, capacity, true);
}

int ListPackages(const char *serial, const char *command, char **listing, size_t *length) {
    // Both outputs are cleared before any other check, so every later failure leaves the caller
    // with NULL and 0.
    if (listing == nullptr || length == nullptr) return -1;
    *listing = nullptr;
    *length = 0;
    if (serial == nullptr) return -1;
    auto *buffer = static_cast<char *>(DevlinkMalloc(DEVLINK_PACKAGE_LIST_SIZE));
    if (buffer == nullptr) return -1;
    buffer[0] = '\0';
    if (RunShellInto(serial, command, buffer, DEVLINK_PACKAGE_LIST_SIZE) != 0) {
        DevlinkFree(buffer);
        return -1;
    }
    *listing = buffer;
    *length = std::strlen(buffer);
    return 0;
}

}  // namespace

int AdbPushFile(const char *serial, const char *localPath, const char *phonePath) {
    if (serial == nullptr || localPath == nullptr || phonePath == nullptr) return -1;
    if (!IsSafeHostPath(localPath)) return -1;
    char command[DEVLINK_CMD_SIZE];
    if (!FormatCommand(command, sizeof command, " -s %s push  \"%s\"  %s", serial, localPath, phonePath))
        return -1;
    return ClassifyA(RunTask(command), true);
}

int AdbPullFile(const char *serial, const char *phonePath, const char *localPath) {
    if (serial == nullptr || phonePath == nullptr || localPath == nullptr) return -1;
    if (!IsSafeBarePath(phonePath) || !IsSafeHostPath(localPath)) return -1;
    timeval now{};
    gettimeofday(&now, nullptr);
    char temporary[64];
    // The name comes from the microseconds of the current time, 0 to 999999; for example tv_usec
    // 123456 gives "/data/local/tmp/123456".
    std::snprintf(temporary, sizeof temporary, "/data/local/tmp/%d", static_cast<int>(now.tv_usec));

    char command[DEVLINK_CMD_SIZE];
    // The pull line is formatted before any script runs, so a local path too long for the command
    // stops the call before anything is copied on the phone.
    if (!FormatCommand(command, sizeof command, " -s %s pull  \"%s\"  \"%s\"", serial, temporary, localPath))
        return -1;
    char script[DEVLINK_CMD_SIZE];
    // dd in the root shell copies a file the adb user may not be able to read; chmod 777 then lets
    // the unprivileged pull read the copy.
    if (!FormatCommand(script, sizeof script, "dd  if=%s of=%s\r\n", phonePath, temporary)) return -1;
    RunRoot(serial, script);
    FormatCommand(script, sizeof script, "chmod 777 %s\r\n", temporary);
    RunRoot(serial, script);
    std::string pulled = RunTask(command);
    // The copy is removed whether or not the pull succeeded.
    FormatCommand(script, sizeof script, "rm %s\r\n", temporary);
    RunRoot(serial, script);
    // The pull's own answer tells whether the file arrived (the removal of
    // the temporary copy says nothing about that).
    return ClassifyA(pulled, false);
}

int AdbRenameFile(const char *serial, const char *oldPath, const char *newPath) {
    // Paths placed in double quotes go through IsSafeQuotedPath, while those written unquoted into
    // a shell line go through IsSafeBarePath.
    if (serial == nullptr || !IsSafeQuotedPath(oldPath) || !IsSafeQuotedPath(newPath)) return -1;
    char script[DEVLINK_CMD_SIZE];
    if (!FormatCommand(script, sizeof script, "mv  \"%s\"  \"%s\"\r\n", oldPath, newPath)) return -1;
    return ClassifyB(RunRoot(serial, script));
}

int AdbRemoveFile(const char *serial, const char *phonePath) {
    if (serial == nullptr || !IsSafeQuotedPath(phonePath)) return -1;
    char script[DEVLINK_CMD_SIZE];
    if (!FormatCommand(script, sizeof script, "rm  \"%s\"\r\n", phonePath)) return -1;
    return ClassifyB(RunRoot(serial, script));
}

int AdbRemoveDirectory(const char *serial, const char *phonePath) {
    if (serial == nullptr || !IsSafeQuotedPath(phonePath)) return -1;
    char script[DEVLINK_CMD_SIZE];
    // rmdir has no -r; "rm -r" removes the folder with what it holds.
    if (!FormatCommand(script, sizeof script, "rm -r \"%s\"\r\n", phonePath)) return -1;
    return ClassifyB(RunRoot(serial, script));
}

int AdbMakeDirectory(const char *serial, const char *phonePath) {
    if (serial == nullptr || !IsSafeBarePath(phonePath)) return -1;
    char script[DEVLINK_CMD_SIZE];
    if (!FormatCommand(script, sizeof script, "mkdir %s\r\n", phonePath)) return -1;
    // mkdir's own output is not examined; the result comes from classifying the chmod answer.
    RunRoot(serial, script);
    FormatCommand(script, sizeof script, "chmod 777 %s\r\n", phonePath);
    return ClassifyA(RunRoot(serial, script), false);
}

int AdbInstallPackage(const char *serial, const char *packageFile) {
    if (serial == nullptr || packageFile == nullptr || !IsSafeHostPath(packageFile)) return -1;
    char command[DEVLINK_CMD_SIZE];
    // With -r, adb install replaces a package that is already installed.
    if (!FormatCommand(command, sizeof command, " -s %s install -r \"%s\"", serial, packageFile)) return -1;
    devlink::trace("%s\n", command);
    return InstallResult(RunTask(command));
}

int AdbUninstallPackage(const char *serial, const char *packageName) {
    if (serial == nullptr || packageName == nullptr || !IsSafeHostPath(packageName)) return -1;
    char command[DEVLINK_CMD_SIZE];
    if (!FormatCommand(command, sizeof command, " -s %s uninstall  \"%s\"", serial, packageName)) return -1;
    return ClassifyC(RunTask(command));
}

int AdbStartActivity(const char *serial, const char *component) {
    if (serial == nullptr || component == nullptr) return -1;
    char command[DEVLINK_CMD_SIZE];
    if (!FormatCommand(command, sizeof command, "am start -n %s", component)) return -1;
    // The component is written after -n without quotes, so further am arguments in it reach the
    // phone's shell.
    return StartActivityResult(RunShell(serial, command));
}

int AdbForceStopApp(const char *serial, const char *packageName) {
    if (serial == nullptr || packageName == nullptr) return -1;
    char command[DEVLINK_CMD_SIZE];
    if (!FormatCommand(command, sizeof command, "am force-stop  %s", packageName)) return -1;
    RunShell(serial, command);
    // Returns 0 whatever the phone answered.
    return 0;
}

int AdbGetTopActivity(const char *serial, char *component, size_t componentSize) {
    if (serial == nullptr || component == nullptr || componentSize == 0) return -1;
    std::string focused;
    // Only the dumpsys line holding mFocusedActivity comes back; ParseTopActivity extracts the
    // package/class text from it, and the buffer stays untouched when it fails.
    if (!ParseTopActivity(RunShell(serial, "dumpsys activity activities | grep mFocusedActivity"), focused))
        return -1;
    CopyToBuffer(focused, component, componentSize);
    return 0;
}

int AdbForward(const char *serial, uint16_t localPort, uint16_t devicePort) {
    if (serial == nullptr) return -1;
    char command[DEVLINK_CMD_SIZE];
    // The ports are widened to unsigned to match %u; for example 10240 gives "tcp:10240".
    if (!FormatCommand(command, sizeof command, " -s %s forward tcp:%u tcp:%u", serial,
                       static_cast<unsigned>(localPort), static_cast<unsigned>(devicePort)))
        return -1;
    RunTask(command);
    // Returns 0 whatever adb printed.
    return 0;
}

int AdbListPackege3(const char *serial, char **listing, size_t *length) {
    // pm's -3 flag lists third-party packages only.
    return ListPackages(serial, "pm list packages -3", listing, length);
}

int AdbListPackegeSys(const char *serial, char **listing, size_t *length) {
    // pm's -s flag lists system packages only.
    return ListPackages(serial, " pm list packages -s", listing, length);
}

// These stubs ignore their arguments and return 0.
int AdbStartService(const char *, const char *) { return 0; }
int AdbStopService(const char *, const char *) { return 0; }
int AdbSendBroadcast(const char *, const char *) { return 0; }
int AdbCaptureScreen(const char *, const char *) { return 0; }
int AdbGetFileInfo(const char *, const char *) { return 0; }

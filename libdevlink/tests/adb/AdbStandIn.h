#ifndef DEVLINK_TESTS_ADB_STAND_IN_H
#define DEVLINK_TESTS_ADB_STAND_IN_H

// A stand-in adb for unit tests: a bash script in a temporary folder that
// records every call and answers with canned output.
//
//   answer("devices", "List of devices attached\n...")   stdout for one call
//   answerError("-s X shell id", "error: ...\n")         stderr for one call
//   shellAnswer("chmod 777 /x", "text")                  interactive line
//
// Calls are keyed by their arguments joined with blanks. "adb [-s S] shell"
// alone plays an interactive shell: it prints the prompt (default "$ "),
// answers "su" with "# ", "echo WORDS" with the words (quotes removed),
// every other line with its canned answer and a prompt in one write, and
// logs each line it read (carriage returns removed). setShellDelay makes it
// a slow phone: it waits that long before each answer.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DevlinkInternal.h"

namespace devlink_test {

namespace fs = std::filesystem;

inline std::string KeyOf(const std::string &line) {
    std::string key;
    for (char c : line) key.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_');
    return key;
}

class AdbStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/devlink-adb-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "answers");
        fs::create_directories(dir_ / "shell");
        writeScript(DefaultScript());
        devlink::SetAdbPathForTesting((dir_ / "adb").string());
    }

    void TearDown() override {
        devlink::SetAdbPathForTesting("");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Replaces the whole stand-in with `body` (run by bash; $D is the folder).
    void writeScript(const std::string &body) {
        std::ofstream script(dir_ / "adb", std::ios::trunc);
        script << "#!/bin/bash\nD='" << dir_.string() << "'\n" << body;
        script.close();
        chmod((dir_ / "adb").c_str(), 0755);
    }

    void answer(const std::string &arguments, const std::string &text) {
        writeFile(dir_ / "answers" / KeyOf(arguments), text);
    }
    void answerError(const std::string &arguments, const std::string &text) {
        writeFile(dir_ / "answers" / (KeyOf(arguments) + ".err"), text);
    }
    void shellAnswer(const std::string &line, const std::string &text) {
        writeFile(dir_ / "shell" / KeyOf(line), text);
    }
    void setPrompt(const std::string &prompt) { writeFile(dir_ / "prompt", prompt); }
    void setShellDelay(const std::string &seconds) { writeFile(dir_ / "delay", seconds); }

    // Every call's argument vector, in order.
    std::vector<std::vector<std::string>> calls() const {
        std::vector<std::vector<std::string>> result;
        std::ifstream in(dir_ / "calls");
        std::string line;
        std::vector<std::string> current;
        while (std::getline(in, line)) {
            if (line == "\x1e") {
                result.push_back(current);
                current.clear();
            } else {
                current.push_back(line);
            }
        }
        return result;
    }

    // Lines the interactive shell read, without the root shell's marker
    // lines (the "echo" it types after su and after each script).
    std::vector<std::string> shellLines() const {
        std::vector<std::string> lines;
        for (const std::string &line : shellLinesWithMarkers())
            if (line.rfind("echo \"devlink-", 0) != 0) lines.push_back(line);
        return lines;
    }
    std::vector<std::string> shellLinesWithMarkers() const {
        std::vector<std::string> lines;
        std::ifstream in(dir_ / "shell.log");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    const fs::path &dir() const { return dir_; }

    static void writeFile(const fs::path &path, const std::string &text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

    // Bash lines for a hand-written stand-in shell: `echoWords "$line"`
    // prints the words of an "echo" line with their quotes removed.
    static std::string EchoFunction() {
        return R"SH(echoWords() { local w=${1#echo }; printf '%s\n' "${w//\"/}"; }
)SH";
    }

private:
    static std::string DefaultScript() {
        return EchoFunction() + R"SH(
{ printf '%s\n' "$@"; printf '\036\n'; } >> "$D/calls"
if [ "$#" -ge 1 ] && [ "${!#}" = shell ] && { [ "$#" -eq 1 ] || { [ "$1" = -s ] && [ "$#" -eq 3 ]; }; }; then
  prompt='$ '
  [ -f "$D/prompt" ] && prompt=$(cat "$D/prompt")
  delay=0
  [ -f "$D/delay" ] && delay=$(cat "$D/delay")
  printf '%s' "$prompt"
  while IFS= read -r line; do
    line=${line//$'\r'/}
    printf '%s\n' "$line" >> "$D/shell.log"
    [ -z "$line" ] && continue
    sleep "$delay"
    if [ "$line" = su ]; then prompt='# '; printf '# '; continue; fi
    if [ "${line#echo }" != "$line" ]; then echoWords "$line"; printf '%s' "$prompt"; continue; fi
    key=$(printf '%s' "$line" | tr -c 'A-Za-z0-9.-' '_')
    # The answer and the prompt leave in one write, as one burst: the
    # runner reads until the shell falls quiet, and a gap between two
    # writes on a loaded machine would end its reading early.
    answer=''
    [ -f "$D/shell/$key" ] && { answer=$(cat "$D/shell/$key"; printf x); answer=${answer%x}; }
    printf '%s%s' "$answer" "$prompt"
  done
  exit 0
fi
key=$(printf '%s' "$*" | tr -c 'A-Za-z0-9.-' '_')
[ -f "$D/answers/$key" ] && cat "$D/answers/$key"
[ -f "$D/answers/$key.err" ] && cat "$D/answers/$key.err" >&2
exit 0
)SH";
    }

    fs::path dir_;
};

}  // namespace devlink_test

#endif

// The phone's shell: runs command lines as the shell user or, after `su` on
// a rooted phone, as root. Output is handed to `Emit` with plain "\n" line
// ends; the stream layer turns them into what a pty would send.
#pragma once

#include "ShellParser.h"

#include <functional>
#include <string>
#include <vector>

namespace phonesim {

class Phone;

class Shell {
public:
    using Emit = std::function<void(const std::string&)>;

    Shell(Phone& phone, bool interactive);

    // Runs one line (without its line end). Returns the last status.
    int runLine(const std::string& line, const Emit& emit);

    std::string prompt() const;
    bool isRoot() const { return levels_.back().root; }
    int depth() const { return int(levels_.size()); }
    bool finished() const { return finished_; }

private:
    struct Io {
        std::string input;
        Emit out;
        Emit err;
    };
    struct Level {
        bool root;
        std::string cwd;
    };
    using Args = std::vector<std::string>;

    static constexpr const char* kShellName = "/system/bin/sh";

    int runPipeline(const ShellPipeline& pipeline, bool background, const Emit& terminal);
    int runCommand(const ShellCommand& command, Io& io, bool background);
    int runProgram(const Args& args, Io& io, bool background);

    int cmdGetprop(const Args& a, Io& io);
    int cmdId(const Args& a, Io& io);
    int cmdSu(const Args& a, Io& io);
    int cmdExit(const Args& a, Io& io);
    int cmdCd(const Args& a, Io& io);
    int cmdLs(const Args& a, Io& io);
    int cmdCat(const Args& a, Io& io);
    int cmdChmod(const Args& a, Io& io);
    int cmdMkdir(const Args& a, Io& io);
    int cmdRm(const Args& a, Io& io);
    int cmdRmdir(const Args& a, Io& io);
    int cmdMv(const Args& a, Io& io);
    int cmdCp(const Args& a, Io& io);
    int cmdDd(const Args& a, Io& io);
    int cmdEcho(const Args& a, Io& io);
    int cmdTouch(const Args& a, Io& io);
    int cmdGrep(const Args& a, Io& io);
    int cmdPm(const Args& a, Io& io);
    int cmdAm(const Args& a, Io& io);
    int cmdDumpsys(const Args& a, Io& io);
    int cmdPower(const Args& a, Io& io, bool shutdown);
    int cmdSleep(const Args& a, Io& io);

    std::string resolve(const std::string& path) const;
    // Host paths with links resolved inside the phone's root; entryHost
    // leaves a link at the end as it is (for lstat, rm, mv).
    std::string host(const std::string& phonePath) const;
    std::string entryHost(const std::string& phonePath) const;
    // True (and reports "<cmd>: <path>: Permission denied") when the current
    // user may not touch the phone path.
    bool denied(const std::string& command, const std::string& shown, const std::string& phonePath, Io& io) const;
    bool readFileAs(const std::string& phonePath, std::string& data, int& error) const;

    Phone& phone_;
    bool interactive_;
    bool finished_ = false;
    std::vector<Level> levels_;
};

}  // namespace phonesim

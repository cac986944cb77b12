// Parses the command lines the phone's shell receives: words with single and
// double quotes and backslashes, ";", "&&", "||", "&", pipes and the simple
// redirections "<", ">", ">>", "2>", "2>&1".
#pragma once

#include <string>
#include <vector>

namespace phonesim {

struct ShellCommand {
    std::vector<std::string> argv;
    std::string input;       // "<" file, empty if none
    std::string output;      // ">" or ">>" file, empty if none
    bool append = false;
    std::string errorOutput; // "2>" file
    bool errorToOutput = false;
};

struct ShellPipeline {
    std::vector<ShellCommand> commands;
    std::string connector;  // what follows it: ";", "&&", "||", "&" or "" at the end
};

// Returns false with a message when the line cannot be parsed (e.g. a
// redirection without a file); the shell then reports a syntax error.
bool parseShellLine(const std::string& line, std::vector<ShellPipeline>& pipelines, std::string* error);

}  // namespace phonesim

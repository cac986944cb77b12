// File-system and process helpers of the demo phone generator.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace phonesim::demo {

// Creates `path` and its missing parents; every folder it creates, and
// `path` itself, gets `mode` (set explicitly, so the umask does not matter).
bool makeDirs(const std::string& path, mode_t mode, std::string* error);

bool writeFile(const std::string& path, const std::string& bytes, mode_t mode, std::string* error);
bool copyFile(const std::string& from, const std::string& to, mode_t mode, std::string* error);
bool readFile(const std::string& path, std::string* bytes);

// Removes a folder tree we created ourselves (temporary work folders).
void removeTree(const std::string& path);

// Whether `path` is missing or an empty folder.
bool isMissingOrEmptyDir(const std::string& path);

// Finds a program on PATH, then in /usr/sbin and /sbin (mke2fs and debugfs
// live there and PATH of an ordinary user often lacks them). Empty if none.
std::string findProgram(const std::string& name);

// Runs a program (argv[0] is looked up with findProgram) with stdin from
// /dev/null and waits for it. Its standard output and error are collected
// into `output` when given. True when it exited with status 0.
bool runProgram(const std::vector<std::string>& argv, std::string* output, std::string* error);

std::string joinPath(const std::string& a, const std::string& b);

}  // namespace phonesim::demo

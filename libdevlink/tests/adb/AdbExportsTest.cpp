// libdevlink.so exports every name of the adb layer and its log as a plain
// C symbol, and every name the public headers declare.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Runs nm -D --defined-only on the library and keeps the third field of each line whose type
// letter is T, the symbols defined in the text section; lines with fewer than three fields are
// skipped, and a failed popen gives an empty set.
std::set<std::string> DefinedDynamicSymbols(const std::string &library) {
    std::set<std::string> names;
    std::string command = "nm -D --defined-only '" + library + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name && kind == "T") names.insert(name);
    }
    pclose(pipe);
    return names;
}

// Reads the whole header and collects, for each DEVLINK_API, the word just before the next opening
// parenthesis; the text between may not hold a semicolon or a parenthesis, so "DEVLINK_API int
// AdbGetPhoneCount(void);" yields AdbGetPhoneCount.
std::set<std::string> DeclaredNames(const std::string &header) {
    std::ifstream in(header);
    std::stringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    std::set<std::string> names;
    std::regex declaration(R"(DEVLINK_API[^;(]*?\b(\w+)\s*\()");
    for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

TEST(Exports, AdbLayerNamesAreUndecorated) {
    std::set<std::string> exported = DefinedDynamicSymbols(DEVLINK_SO);
    // Stops here with one message, instead of one failure per name, when nm printed nothing or
    // could not run.
    ASSERT_FALSE(exported.empty()) << "nm -D found nothing in " << DEVLINK_SO;
    const char *required[] = {
        "AdbCommandOC", "AdbCommandPosix", "AdbShellCommand", "AdbRootShell", "AdbRestartAdb",
        "AdbKillOtherADB", "GetAdbPath", "log_open", "log_open_default", "log_set_levels",
        "log_redirect", "log_flush", "log_close", "AdbGetPhoneList", "AdbGetPhoneCount",
        "AdbRereshDevInfo", "AdbGetPhoneSoftVersion", "AdbGetPhoneManufacture",
        "AdbGetPhoneProductModel", "AdbIsAdbRoot", "DevlinkMalloc", "DevlinkFree", "AdbPushFile",
        "AdbPullFile", "AdbRenameFile", "AdbRemoveFile", "AdbRemoveDirectory", "AdbMakeDirectory",
        "AdbInstallPackage", "AdbUninstallPackage", "AdbStartActivity", "AdbForceStopApp",
        "AdbGetTopActivity", "AdbForward", "AdbListPackege3", "AdbListPackegeSys", "AdbStartService",
        "AdbStopService", "AdbSendBroadcast", "AdbCaptureScreen", "AdbGetFileInfo",
    };
    for (const char *name : required) EXPECT_TRUE(exported.count(name)) << name;

    std::set<std::string> declared = DeclaredNames(DEVLINK_ADB_HEADER);
    for (const std::string &name : DeclaredNames(DEVLINK_LOG_HEADER)) declared.insert(name);
    // With 41 required names, at least 39 must be found in the two headers, so a pattern or header
    // path that matches nothing fails here.
    EXPECT_GE(declared.size(), std::size(required) - 2);  // all but the memory pair
    for (const std::string &name : declared) EXPECT_TRUE(exported.count(name)) << name;
}

TEST(Exports, InternalsStayHidden) {
    for (const std::string &name : DefinedDynamicSymbols(DEVLINK_SO)) {
        // No exported symbol may carry the mangled devlink::ocCommand prefix or the
        // SplitCommandLine name, so these helpers stay out of the dynamic symbol table.
        EXPECT_EQ(name.find("_ZN7devlink9ocCommand"), std::string::npos) << name;
        EXPECT_EQ(name.find("SplitCommandLine"), std::string::npos) << name;
    }
}

}  // namespace

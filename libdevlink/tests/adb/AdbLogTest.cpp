// The leveled diagnostic log.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "devlink/log.h"

namespace {

std::string ReadAll(const std::filesystem::path &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DiagnosticLog, SilentUntilOpenedThenWritesEnabledLevels) {
    EXPECT_EQ(log_redirect(DEVLINK_LOG_FORK, "fork faile:%d ", 12), 0);  // nothing open
    // Closing still returns 0 when nothing was opened.
    EXPECT_EQ(log_close(), 0);

    std::filesystem::path path = std::filesystem::temp_directory_path() / "devlink-log-test.txt";
    int error = -1;
    // The second argument 1 truncates the file, and error receives 0 on success.
    ASSERT_NE(log_open(path.c_str(), 1, &error), nullptr);
    EXPECT_EQ(error, 0);
    // The result is the number of characters written: "start read pipe" has 15.
    EXPECT_EQ(log_redirect(DEVLINK_LOG_PROGRESS, "start read pipe"), 15);
    EXPECT_EQ(log_redirect(1, "level one is off by default"), 0);
    // The enabled set is replaced by level 1 alone, and the set it replaced is returned, so the
    // fork level is off for the next write.
    EXPECT_EQ(log_set_levels(1), DEVLINK_LOG_DEFAULT_LEVELS);
    EXPECT_EQ(log_redirect(1, "|one"), 4);
    EXPECT_EQ(log_redirect(DEVLINK_LOG_FORK, "|hidden"), 0);
    // Restores the default levels so that later writes in this run see them.
    log_set_levels(DEVLINK_LOG_DEFAULT_LEVELS);
    EXPECT_EQ(log_close(), 0);
    // No separator or line end is added between writes.
    EXPECT_EQ(ReadAll(path), "start read pipe|one");

    ASSERT_NE(log_open(path.c_str(), 0, &error), nullptr);  // append
    log_redirect(DEVLINK_LOG_REDIRECT, "+more");
    // After the flush the appended text can be read while the log is still open.
    log_flush();
    EXPECT_EQ(ReadAll(path), "start read pipe|one+more");
    log_close();
    std::filesystem::remove(path);

    // A failed open returns null and leaves the errno value in error.
    EXPECT_EQ(log_open("/nonexistent-folder/x.log", 1, &error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

TEST(DiagnosticLog, DefaultFileLivesInHome) {
    std::filesystem::path home = std::filesystem::temp_directory_path() / "devlink-log-home";
    std::filesystem::create_directories(home);
    const char *old = std::getenv("HOME");
    // HOME is copied because setenv may overwrite the text that getenv pointed at.
    std::string saved = old != nullptr ? old : "";
    setenv("HOME", home.c_str(), 1);
    int error = -1;
    EXPECT_NE(log_open_default("devlink.log", 1, &error), nullptr);
    log_close();
    EXPECT_TRUE(std::filesystem::exists(home / "devlink.log"));
    if (old != nullptr) setenv("HOME", saved.c_str(), 1); else unsetenv("HOME");
    std::filesystem::remove_all(home);
}

}  // namespace

// The sift tool from the outside: one JSON line per delivered chunk and a
// summary line last.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "support.h"

using namespace dbsift::test;

namespace {

// A sift that waits (on a FIFO) is stopped and ends with status 124.
std::vector<std::string> runSift(const std::string &arguments, int *status, const char *errors = "2>/dev/null") {
    const std::string command =
        "timeout 60 " + std::string(std::getenv("PS_STAGE_DIR")) + "/bin/sift " + arguments + " " + errors;
    FILE *pipe = popen(command.c_str(), "r");
    std::vector<std::string> lines;
    char buffer[65536];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) lines.emplace_back(buffer);
    *status = pipe ? pclose(pipe) : -1;
    return lines;
}

TEST(Sift, PrintsEveryDeliveryAndASummary) {
    TempDir dir;
    const std::string db = dir.path("calllog.db");
    std::filesystem::copy_file(testdata("calllog-v10.db"), db);
    int status = 0;
    auto lines = runSift("calls --rom 30 --version 12.0 " + db, &status);
    EXPECT_EQ(status, 0);
    ASSERT_GE(lines.size(), 67u);
    EXPECT_EQ(lines[0].rfind("{\"type\":\"call\",\"isDeleted\":false,", 0), 0u) << lines[0];
    EXPECT_NE(lines.back().find("\"summary\""), std::string::npos);
    EXPECT_NE(lines.back().find("\"existingDeliveries\":66"), std::string::npos) << lines.back();
}

TEST(Sift, BadArgumentsGiveUsage) {
    int status = 0;
    for (const char *arguments : {"", "nonsense x.db", "calls", "calls --rom x a.db", "calls --bogus a.db"}) {
        runSift(arguments, &status);
        EXPECT_NE(status, 0) << arguments;
    }
}

TEST(Sift, FilesItCannotReadAreRefusedWithoutWaiting) {
    TempDir dir;
    const Fifo fifo(dir.path("fifo.db"));
    const std::string db = dir.path("calllog.db");
    std::filesystem::copy_file(testdata("calllog-v10.db"), db);
    const std::pair<std::string, std::string> cases[] = {
        {"calls " + fifo.path(), fifo.path() + ": not a regular file or block device"},
        {"calls /dev/null", "/dev/null: not a regular file or block device"},
        {"messages " + db + " --extra " + fifo.path(), fifo.path() + ": not a regular file or block device"},
        {"calls " + dir.path("absent.db"), "absent.db: No such file or directory"},
    };
    for (const auto &[arguments, message] : cases) {
        int status = 0;
        const auto lines = runSift(arguments, &status, "2>&1");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << arguments << ": status " << status;
        ASSERT_EQ(lines.size(), 1u) << arguments;
        EXPECT_NE(lines[0].find(message), std::string::npos) << lines[0];
    }
    EXPECT_FALSE(fifo.readerWaited());
}

TEST(Sift, TextThatIsNotUtf8IsEscapedInTheJson) {
    TempDir dir;
    const std::string db = dir.path("mmssms.db");
    execSql(db, layout::sms44());
    execSql(db, "INSERT INTO sms (thread_id, address, date, type, body) VALUES "
                "(1, CAST(X'3535FF' AS TEXT), 1, 1, 'quote \" and tab \t');");
    int status = 0;
    auto lines = runSift("messages --version 6.0 " + db, &status);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"55\xEF\xBF\xBD\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("quote \\\" and tab \\u0009"), std::string::npos) << lines[0];
}

}  // namespace

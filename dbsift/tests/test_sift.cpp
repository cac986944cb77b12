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

// The carver finds the rows deleted from a 4.4 table; a conversation of
// three deleted messages is delivered three times but is one chunk.
TEST(Sift, SummaryCountsEachCarvedConversationOnce) {
    TempDir dir;
    const std::string db = dir.path("mmssms.db");
    execSql(db, layout::sms44());
    execSql(db, "INSERT INTO sms (thread_id, address, date, type, body) VALUES "
                "(1, '5550001', 1500000000000, 1, 'still here'), "
                "(7, '5550100', 1500000100000, 2, 'first deleted'), "
                "(7, '5550100', 1500000101000, 2, 'second deleted'), "
                "(7, '5550100', 1500000102000, 2, 'third deleted');");
    deleteRows(db, "DELETE FROM sms WHERE thread_id = 7;");
    int status = 0;
    auto lines = runSift("messages --version 4.4 " + db, &status);
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(lines.empty());
    size_t deletedLines = 0;
    for (const auto &line : lines)
        deletedLines += line.find("\"isDeleted\":true") != std::string::npos &&
                        line.find("\"numbers\":[\"5550100\"]") != std::string::npos;
    EXPECT_EQ(deletedLines, 3u);
    // the existing conversation, the carved one, and the live row the
    // fixed-column carver also returns on a 4.x phone (sift keeps every
    // carved record)
    EXPECT_NE(lines.back().find("\"chunks\":3,"), std::string::npos) << lines.back();
}

// A carved message whose body holds a byte that is not UTF-8 is kept, with
// only that byte replaced; an address that is not UTF-8 means the record
// was read at the wrong place, and it is skipped.
TEST(Sift, CarvedBodyWithBadBytesIsKeptRepairedAndABadAddressIsSkipped) {
    TempDir dir;
    const std::string db = dir.path("mmssms.db");
    execSql(db, layout::sms44());
    execSql(db, "INSERT INTO sms (thread_id, address, date, type, body) VALUES "
                "(9, '5550200', 1500000200000, 1, CAST(X'636166FF206F6B' AS TEXT)), "
                "(9, CAST(X'353535FF' AS TEXT), 1500000300000, 1, 'plain body'), "
                "(1, '5550001', 1500000000000, 1, 'still here');");
    deleteRows(db, "DELETE FROM sms WHERE thread_id = 9;");
    int status = 0;
    auto lines = runSift("messages --version 4.4 " + db, &status);
    EXPECT_EQ(status, 0);
    bool badBody = false, badAddress = false, plainBody = false;
    for (const auto &line : lines) {
        if (line.find("\"isDeleted\":true") == std::string::npos) continue;
        badBody = badBody || line.find("\"context\":\"caf\xEF\xBF\xBD ok\"") != std::string::npos;
        badAddress = badAddress || line.find("\"555\xEF\xBF\xBD\"") != std::string::npos;
        plainBody = plainBody || line.find("\"context\":\"plain body\"") != std::string::npos;
    }
    EXPECT_TRUE(badBody);
    EXPECT_FALSE(badAddress);
    EXPECT_FALSE(plainBody);
}

}  // namespace

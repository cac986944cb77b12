// The sift tool from the outside: one JSON line per delivered chunk and a
// summary line last.
#include <gtest/gtest.h>

#include <cstdio>

#include "support.h"

using namespace dbsift::test;

namespace {

std::vector<std::string> runSift(const std::string &arguments, int *status) {
    const std::string command = std::string(std::getenv("PS_STAGE_DIR")) + "/bin/sift " + arguments + " 2>/dev/null";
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

TEST(Sift, TextThatIsNotUtf8IsEscapedInTheJson) {
    TempDir dir;
    const std::string db = dir.path("mmssms.db");
    execSql(db, layout::kSms44);
    execSql(db, "INSERT INTO sms (thread_id, address, date, type, body) VALUES "
                "(1, CAST(X'3535FF' AS TEXT), 1, 1, 'quote \" and tab \t');");
    int status = 0;
    auto lines = runSift("messages --version 6.0 " + db, &status);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"55\xEF\xBF\xBD\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("quote \\\" and tab \\u0009"), std::string::npos) << lines[0];
}

}  // namespace

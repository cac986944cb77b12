// The rowcarve command-line tool: one JSON line per record, the count last,
// every text escaped.
#include "CarveFixture.h"
#include "JsonText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

using namespace carvetest;

namespace {

TEST(JsonText, EscapesEverythingJsonCannotHoldAsIs) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain 555-0100", "\"plain 555-0100\""},
        {"quote \" backslash \\", "\"quote \\\" backslash \\\\\""},
        {"line\nbreak\ttab\rcr", "\"line\\nbreak\\ttab\\rcr\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {"Grüße 你好 👍", "\"Grüße 你好 👍\""},
        {"bad \xff byte", "\"bad \\ufffd byte\""},
        {"cut \xe4\xbd", "\"cut \\ufffd\\ufffd\""},                      // sequence cut short
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
        {"too high \xf4\x90\x80\x80", "\"too high \\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const auto &[input, expected] : cases) {
        std::string out;
        rowcarve::appendJsonString(out, input.c_str());
        EXPECT_EQ(expected, out) << input;
    }
    std::string out;
    // A null pointer appends the bare literal null, not a quoted empty string.
    rowcarve::appendJsonString(out, nullptr);
    EXPECT_EQ("null", out);
}

// status holds the tool's exit code, or -1 when it ended by a signal; out holds stdout and stderr
// interleaved.
struct ToolRun {
    int status;
    std::string out;
};

// PS_STAGE_DIR must be set before this is called, since getenv's result feeds a std::string; each
// test skips first when it is missing.
ToolRun runTool(const std::string &arguments) {
    // A tool that waits (on a FIFO) is stopped and fails with status 124.
    const std::string command =
        "timeout 60 " + std::string(std::getenv("PS_STAGE_DIR")) + "/bin/rowcarve " + arguments + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    // Reading to end of file drains the pipe so the child can finish before pclose waits for it.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    // A child killed by a signal has no exit status, so it is reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(RowcarveTool, PrintsOneJsonLinePerRecordAndTheCountLast) {
    if (std::getenv("PS_STAGE_DIR") == nullptr) GTEST_SKIP() << "PS_STAGE_DIR is not set";
    TempDir dir;
    const std::string path = dir.file("mmssms.db");
    {
        Database db(path);
        // The table is created with the same layout whose insertColumns order the 16 values below
        // follow.
        db.exec(smsLayout(16).createSql());
        db.insert("sms", smsLayout(16).insertColumns(),
                  {integer(1), text("+49 151\t1"), null(), integer(1372000000000), integer(0), integer(0), integer(1),
                   integer(-1), integer(1), integer(0), null(), text("Hi \"you\"\nbad \xff end"), null(), integer(0),
                   integer(0), integer(1)});
        // An empty calls table gives the contacts run below a file it can open but where nothing
        // is found.
        db.exec("CREATE TABLE calls (_id INTEGER PRIMARY KEY, number TEXT)");
    }
    const ToolRun sms = runTool("sms --version 4.4 --rom 17 " + path);
    EXPECT_EQ(0, sms.status);
    // The date 1372000000000 ms is 1372000000 s, which is 2013-06-23 15:06:40 UTC; the tab and the
    // 0xff byte are escaped, and the count line always comes last.
    EXPECT_EQ("{\"name\":null,\"address\":\"+49 151\\t1\",\"date\":\"2013-06-23 15:06:40\","
              "\"body\":\"Hi \\\"you\\\"\\nbad \\ufffd end\",\"type\":1,\"lengthMismatch\":0}\n{\"count\":1}\n",
              sms.out);

    // "6.0.1" is read as 6.0; a Xiaomi phone uses the same layout.
    EXPECT_EQ(sms.out, runTool("sms --version 6.0.1 --rom 0 " + path).out);

    const ToolRun contacts = runTool("contacts --version 4.4 " + path);
    EXPECT_EQ(0, contacts.status);
    // With no records, only the count line is printed.
    EXPECT_EQ("{\"count\":0}\n", contacts.out);
}

// Usage errors (no command, unknown command, missing or unparsable version, rom 18, no path) exit
// 2; files that cannot be opened or carved exit 1.
TEST(RowcarveTool, ReportsBadUseAndFilesItCannotCarve) {
    if (std::getenv("PS_STAGE_DIR") == nullptr) GTEST_SKIP() << "PS_STAGE_DIR is not set";
    TempDir dir;
    // Opening a FIFO for reading would block; status 1 rather than timeout's 124 shows the tool
    // rejects it without waiting.
    const Fifo fifo(dir.file("fifo.db"));
    const std::pair<std::string, int> cases[] = {
        {"", 2},
        {"photos --version 4.4 x.db", 2},
        {"sms x.db", 2},
        {"sms --version abc x.db", 2},
        {"sms --version 4.4 --rom 18 x.db", 2},
        {"sms --version 4.4", 2},
        {"sms --version 4.4 /nonexistent/mmssms.db", 1},
        {"sms --version 4.4 " + fifo.path(), 1},
        {"calls --version 4.4 /dev/null", 1},
    };
    for (const auto &[arguments, status] : cases) {
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(status, run.status) << arguments << ": " << run.out;
    }
    EXPECT_THAT(runTool("sms --version 4.4 /nonexistent/mmssms.db").out, testing::HasSubstr("open file error:"));
    EXPECT_THAT(runTool("contacts --version 4.4 " + fifo.path()).out,
                testing::HasSubstr("not a regular file or block device"));
}

TEST(RowcarveTool, TablePrintsEachDeletedRecordAsOneJsonLine) {
    if (std::getenv("PS_STAGE_DIR") == nullptr) GTEST_SKIP() << "PS_STAGE_DIR is not set";
    TempDir dir;
    const std::string path = dir.file("any.db");
    {
        Database db(path);
        db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, r REAL, b BLOB, n INTEGER)");
        db.exec("INSERT INTO t VALUES (300, 'Grüße \"x\"' || char(10), 1.5, x'00ff', NULL)");
        db.exec("INSERT INTO t VALUES (301, 'kept', 2.0, x'', 7)");
        db.exec("DELETE FROM t WHERE id = 300");
        db.startWalTail();
        db.exec("INSERT INTO t VALUES (302, 'only in the wal', -0.25, NULL, 9)");
        db.exec("DELETE FROM t WHERE id = 302");
        // Keeping the -wal on close leaves row 302's frames for the carve to find.
        db.close(/*keepWal=*/true);
    }
    const ToolRun run = runTool("table " + path + " t");
    EXPECT_EQ(0, run.status) << run.out;
    // The freed cell lost its first bytes, rowid included: the alias column
    // is unknown, not NULL. The copy in the "-wal" is whole.
    EXPECT_THAT(run.out, testing::MatchesRegex(
                             "(.*\n)?\\{\"table\":\"t\",\"rowid\":null,\"values\":\\[null,\"Grüße \\\\\"x\\\\\"\\\\n\",1\\.5,"
                             "\"x'00ff'\",null\\],\"source\":\"(freeblock|wal)\",\"offset\":[0-9]+,\"missing\":\\[0\\]\\}\n.*"));
    // The WAL copy keeps the cell's start, so rowid 302 and its alias column come back.
    EXPECT_THAT(run.out, testing::HasSubstr("{\"table\":\"t\",\"rowid\":302,\"values\":[302,\"only in the wal\",-0.25,null,9],"
                                            "\"source\":\"wal\",\"offset\":"));
    EXPECT_THAT(run.out, testing::Not(testing::HasSubstr("kept")));
    // With no table name every table is carved; t is the only one, so the output matches.
    EXPECT_EQ(run.out, runTool("table " + path).out);  // every table: there is only t

    // A missing path or an extra argument is a usage error (2); a missing file or unknown table is
    // a carve failure (1).
    const std::pair<std::string, int> cases[] = {
        {"table", 2}, {"table a b c", 2}, {"table /nonexistent/x.db", 1}, {"table " + path + " nosuch", 1}};
    for (const auto &[arguments, status] : cases) EXPECT_EQ(status, runTool(arguments).status) << arguments;
}

}  // namespace

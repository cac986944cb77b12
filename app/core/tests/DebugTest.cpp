/*
 * Tests the SvDebug log file and stopwatch. Each log test closes the log, finds its path and
 * creates its folder, then prepares the file before writing. A file one byte over the limit makes
 * the next write start a new file; a file exactly at the limit is appended to after a blank line.
 * Other tests check the timestamped line format, with and without the source place that SV_LOG
 * adds, and that lines written from four threads at once come out whole.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <thread>

#include "platform/SvDebug.h"

namespace {

class Log : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Closes any open log so that the next write reopens the file this test has prepared.
        SvDebug::closeLog();
        path_ = SvDebug::logFilePath();
        QDir().mkpath(QFileInfo(path_).absolutePath());
    }
    void TearDown() override { SvDebug::closeLog(); }
    void makeLog(qint64 size)
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Grows the file to exactly size bytes so the limit check can be tested at its edge.
        ASSERT_TRUE(file.resize(size));
    }
    QByteArray content()
    {
        QFile file(path_);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    QString path_;
};

TEST_F(Log, LivesInTheUserStateFolder)
{
    // The path is built from XDG_STATE_HOME.
    EXPECT_EQ(path_, qEnvironmentVariable("XDG_STATE_HOME") + "/phone-salvage/log");
}

TEST_F(Log, OneByteOverTenMebibytesStartsAfresh)
{
    makeLog(SvDebug::kLogLimit + 1);
    SvDebug::log("first");
    QByteArray text = content();
    EXPECT_LT(text.size(), 100);
    EXPECT_TRUE(text.startsWith("[")) << "no separator in a fresh log";
}

TEST_F(Log, ExactlyTenMebibytesIsKept)
{
    makeLog(SvDebug::kLogLimit);
    SvDebug::log("kept");
    QByteArray text = content();
    ASSERT_GT(text.size(), SvDebug::kLogLimit);
    // The old content is kept whole, and the new run starts right after it with two newlines.
    EXPECT_EQ(text.mid(SvDebug::kLogLimit, 2), "\n\n") << "runs are separated";
}

TEST_F(Log, LineFormat)
{
    QFile::remove(path_);
    SvDebug::log("plain");
    SV_LOG(QStringLiteral("with place"));
    QStringList lines = QString::fromUtf8(content()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // A bracketed timestamp, five dashes, then the message in brackets.
    QRegularExpression plain(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]-----\[plain\]$)");
    EXPECT_TRUE(plain.match(lines[0]).hasMatch()) << lines[0].toStdString();
    QRegularExpression placed(
        R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]-----\[DebugTest\.cpp\]\[TestBody\]\[\d+\]-----\[with place\]$)");
    EXPECT_TRUE(placed.match(lines[1]).hasMatch()) << lines[1].toStdString();
}

TEST_F(Log, LinesFromManyThreadsStayWhole)
{
    QFile::remove(path_);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; i++)
                SvDebug::log(QString("thread %1 line %2 ").arg(t).arg(i) + QString(50, 'x'));
        });
    for (auto &thread : threads)
        thread.join();
    QStringList lines = QString::fromUtf8(content()).split('\n', Qt::SkipEmptyParts);
    // 4 threads × 200 lines = 800. A line split or mixed with another would change the count or
    // lose the 50-x ending.
    ASSERT_EQ(lines.size(), 800);
    for (const QString &line : lines)
        ASSERT_TRUE(line.endsWith(QString(50, 'x') + "]")) << line.toStdString();
}

// Readings are in microseconds: a 20 ms sleep gives at least 20000. timeElapsed reads and then
// resets the start, while timeElapsedWithoutReset only reads.
TEST(Stopwatch, MeasuresAndResets)
{
    SvDebug::timeStart();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint64_t first = SvDebug::timeElapsedWithoutReset();
    EXPECT_GE(first, 20000u);
    uint64_t second = SvDebug::timeElapsed();
    EXPECT_GE(second, first);
    /* After the reset the start is 0: the next reading is the time since the epoch. */
    EXPECT_GT(SvDebug::timeElapsedWithoutReset(), 1000000000000000ull);
}

} // namespace

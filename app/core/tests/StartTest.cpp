/*
 * Checks two effects of SvStart::applicationStarted, which is called at the start of each test.
 * The first test checks that an analysis reports its begin and end callbacks on the main thread.
 * The second checks that diagnostics printed by the device libraries end up in the application log
 * file, one line per message.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>

#include "SvStart.h"
#include "dbsift/analysis.h"
#include "devlink/netlink.h"
#include "platform/SvDebug.h"
#include "rowcarve/rowcarve.h"

namespace {

// Stores the thread each callback ran on. The fields are atomic so the waiting loop below can read
// them whichever thread writes them.
class BeginEnd : public dbsift::AnalysisCallback {
public:
    void onBegin() override { begin = QThread::currentThread(); }
    void onEnd() override { end = QThread::currentThread(); }
    std::atomic<QThread *> begin{nullptr}, end{nullptr};
};

TEST(Start, AnalysesReportBeginAndEndOnTheMainThread)
{
    SvStart::applicationStarted();
    auto callback = std::make_shared<BeginEnd>();
    dbsift::AnalysisPtr analysis = dbsift::AnalysisFactory::CreateAnalysisObj(dbsift::kAnalysisContacts, 17, 10.0);
    ASSERT_TRUE(analysis);
    /* A database that could not be pulled: the analysis still begins and ends. */
    analysis->parse({"/nonexistent/contacts2.db"}, callback, {});
    QElapsedTimer timer;
    timer.start();
    // Runs the event loop for up to 10 s so callbacks queued to the main thread get delivered. On
    // a timeout, end stays null and both checks below fail.
    while (!callback->end.load() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread *main = QCoreApplication::instance()->thread();
    EXPECT_EQ(callback->begin.load(), main);
    EXPECT_EQ(callback->end.load(), main);
}

TEST(Start, DeviceLibraryDiagnosticsGoIntoTheApplicationLog)
{
    SvStart::applicationStarted();
    // Closes and deletes the log so that the file read below holds only the lines this test
    // causes.
    SvDebug::closeLog();
    QFile::remove(SvDebug::logFilePath());

    // Both calls get inputs they cannot use, so each library prints a trace line. The return
    // values confirm that each call took its failure path.
    EXPECT_EQ(NetConnectionOpen("not-an-address", 9), nullptr);
    SmsInfo *records = nullptr;
    int count = 0;
    EXPECT_EQ(searchSmsDeleteData(4.4, ROM_OTHER, "/nonexistent/mmssms.db", &records, &count), 1);

    QFile log(SvDebug::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("[libdevlink][trace][0]-----[inet_pton: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("[librowcarve][trace][0]-----[open file error: ")) << text.toStdString();
    /* One line per text: the line end the library printed is not doubled. */
    EXPECT_FALSE(text.contains("\n\n")) << text.toStdString();
}

} // namespace

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

#include "SvStart.h"
#include "dbsift/analysis.h"

namespace {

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
    while (!callback->end.load() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread *main = QCoreApplication::instance()->thread();
    EXPECT_EQ(callback->begin.load(), main);
    EXPECT_EQ(callback->end.load(), main);
}

} // namespace

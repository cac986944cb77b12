#include "platform/SvDispatch.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace {

/* Its own pool: some tasks (listener, status loop) run for the life of the
 * process and must not starve Qt's global pool. */
QThreadPool &backgroundPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(32);
        return p;
    }();
    return *pool;
}

QObject *mainQueue()
{
    return QCoreApplication::instance();
}

} // namespace

void SvDispatch::background(Work work)
{
    backgroundPool().start(std::move(work));
}

bool SvDispatch::isMainThread()
{
    QObject *app = mainQueue();
    return !app || QThread::currentThread() == app->thread();
}

void SvDispatch::mainSync(const Work &work)
{
    if (isMainThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(mainQueue(), work, Qt::BlockingQueuedConnection);
}

void SvDispatch::mainAsync(Work work)
{
    QObject *app = mainQueue();
    if (!app) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void SvDispatch::waitForBackground()
{
    backgroundPool().waitForDone();
}

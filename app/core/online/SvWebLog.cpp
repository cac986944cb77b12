/*
 * Sends numbered usage events and feedback reports as JSON to configured addresses.
 * addUserLogWithId only queues under the lock and schedules drain when no drain is pending. drain
 * then sends the events in order on a background thread. addUserLogBlockWithId and AddReportLog
 * send on the calling thread instead. When no address is configured, the text goes only to the
 * application log.
 */
#include "online/SvWebLog.h"

#include <QJsonObject>
#include <QMutex>
#include <QUrl>

#include <deque>

#include "online/SvHttp.h"
#include "platform/SvCommon.h"
#include "platform/SvConfig.h"
#include "platform/SvDebug.h"
#include "platform/SvDispatch.h"

namespace {

struct LogItemInfo {
    int opId = 0;
    int opRes = 0;
    QString msg;
};

struct Queue {
    QMutex lock;
    std::deque<LogItemInfo> items;
    // True from the moment a drain is scheduled until that drain finds the queue empty under the
    // lock.
    bool isRunning = false;
};

Queue &queue()
{
    static Queue q;
    return q;
}

QUrl address(const char *key)
{
    return SvConfig::config(QLatin1String(key)).toUrl();
}

/* What every message to the log service says about the application. */
QJsonObject describeApplication(QJsonObject object)
{
    object.insert(QStringLiteral("product"), SvWebLog::kProductNumber);
    object.insert(QStringLiteral("language"), SvCommon::languageId());
    object.insert(QStringLiteral("siteId"), SvConfig::siteId());
    object.insert(QStringLiteral("version"), SvConfig::version());
    return object;
}

int report(const LogItemInfo &item)
{
    QUrl url = address("Url_EventLog");
    if (url.isEmpty()) {
        SV_LOG(QStringLiteral("usage event %1 result %2 message \"%3\" (no address: not sent)")
                   .arg(item.opId)
                   .arg(item.opRes)
                   .arg(item.msg));
        return SvWebLog::kNotConfigured;
    }
    QJsonObject event{{QStringLiteral("event"), item.opId}, {QStringLiteral("result"), item.opRes}};
    // A null message is sent as JSON null; an empty but non-null one is sent as "".
    event.insert(QStringLiteral("message"), item.msg.isNull() ? QJsonValue() : QJsonValue(item.msg));
    return SvHttp::postJson(url, describeApplication(event)).logCode();
}

void drain()
{
    Queue &q = queue();
    QMutexLocker locker(&q.lock);
    while (!q.items.empty()) {
        LogItemInfo item = std::move(q.items.front());
        q.items.pop_front();
        // The lock is released during the HTTP call, so callers can keep queuing while a send is
        // in flight.
        locker.unlock();
        SV_LOG(QString::number(report(item)));
        locker.relock();
    }
    // Cleared while still locked: an event added before this point was taken by the loop, and one
    // added after sees false and schedules a new drain.
    q.isRunning = false;
}

} // namespace

void SvWebLog::addUserLogWithId(int eventId, int result, const QString &message)
{
    Queue &q = queue();
    QMutexLocker locker(&q.lock);
    q.items.push_back({eventId, result, message});
    if (q.isRunning)
        return;
    q.isRunning = true;
    SvDispatch::background(drain);
}

int SvWebLog::addUserLogBlockWithId(int eventId, int result, const QString &message)
{
    return report({eventId, result, message});
}

int SvWebLog::AddReportLog(int kind, const QString &email, const QString &message, const QString &uploadIds)
{
    QUrl url = address("Url_Feedback");
    if (url.isEmpty()) {
        SV_LOG(QStringLiteral("feedback from <%1>: \"%2\" uploads \"%3\" (no address: not sent)")
                   .arg(email, message, uploadIds));
        return kNotConfigured;
    }
    QJsonObject object{{QStringLiteral("kind"), kind},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("message"), message},
                       {QStringLiteral("uploads"), uploadIds}};
    SvHttpResult result = SvHttp::postJson(url, describeApplication(object));
    // An accepted report gives 0; any other outcome gives the result's log code.
    return result.accepted() ? 0 : result.logCode();
}

bool SvWebLog::idle()
{
    Queue &q = queue();
    QMutexLocker locker(&q.lock);
    return !q.isRunning && q.items.empty();
}

/*
 * Keeps observer registrations in a mutex-guarded map keyed by increasing tokens. post collects a
 * snapshot of the registrations matching the name, then calls each one inline or queues it through
 * SvDispatch::mainAsync. Registrations are shared pointers, so a queued delivery keeps its
 * observer alive even after removal. The token check at delivery time skips observers that were
 * removed.
 */
#include "platform/SvNotificationCenter.h"

#include <QMutex>

#include <map>
#include <memory>
#include <vector>

#include "platform/SvDispatch.h"

namespace {

struct Registration {
    QString name;
    SvDelivery delivery;
    SvNotificationCenter::Observer observer;
};

struct Registry {
    QMutex mutex;
    // Tokens start at 1 and only increase, so a removed token is never handed out again.
    SvNotificationCenter::Token next = 1;
    std::map<SvNotificationCenter::Token, std::shared_ptr<Registration>> observers;
};

Registry &registry()
{
    static Registry r;
    return r;
}

bool stillRegistered(SvNotificationCenter::Token token)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.observers.count(token) != 0;
}

} // namespace

SvNotificationCenter::Token SvNotificationCenter::addObserver(const QString &name,
                                                              SvDelivery delivery,
                                                              Observer observer)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    Token token = r.next++;
    r.observers[token] = std::make_shared<Registration>(Registration{name, delivery, std::move(observer)});
    return token;
}

void SvNotificationCenter::removeObserver(Token token)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.observers.erase(token);
}

void SvNotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    /* Observers are called outside the lock so they may add or remove
     * observers and post themselves. */
    std::vector<std::pair<Token, std::shared_ptr<Registration>>> matching;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        // The map is ordered by token, so observers are called in the order they registered.
        for (const auto &[token, registration] : r.observers)
            if (registration->name == name)
                matching.emplace_back(token, registration);
    }
    SvNotification notification{name, userInfo};
    for (const auto &[token, registration] : matching) {
        if (registration->delivery == SvDelivery::PostingThread) {
            registration->observer(notification);
            continue;
        }
        // Each queued call holds its own copy of the notification and of the registration.
        SvDispatch::mainAsync([token = token, registration = registration, notification] {
            if (stillRegistered(token))
                registration->observer(notification);
        });
    }
}

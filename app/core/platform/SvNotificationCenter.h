#ifndef SV_NOTIFICATIONCENTER_H
#define SV_NOTIFICATIONCENTER_H

/* Application-wide notifications by name, posted from any thread with a
 * user-information map. Each observer says where it wants them: on the
 * posting thread (at once, before post returns) or on the main thread
 * (queued; post does not wait). An observer removed before a queued
 * delivery runs does not get it. */

#include <QString>
#include <QVariantMap>

#include <functional>

#include "SvExport.h"

struct SvNotification {
    QString name;
    QVariantMap userInfo;
};

enum class SvDelivery { PostingThread, MainThread };

class SV_API SvNotificationCenter {
public:
    using Observer = std::function<void(const SvNotification &)>;
    using Token = quint64;

    static Token addObserver(const QString &name, SvDelivery delivery, Observer observer);
    static void removeObserver(Token token);
    static void post(const QString &name, const QVariantMap &userInfo = {});
};

/* Removes its observer when it goes out of scope. */
class SV_API SvObservation {
public:
    SvObservation(const QString &name, SvDelivery delivery, SvNotificationCenter::Observer observer)
        : token_(SvNotificationCenter::addObserver(name, delivery, std::move(observer)))
    {
    }
    ~SvObservation() { SvNotificationCenter::removeObserver(token_); }
    SvObservation(const SvObservation &) = delete;
    SvObservation &operator=(const SvObservation &) = delete;

private:
    SvNotificationCenter::Token token_;
};

#endif

#include "online/SvReachability.h"

#include <QNetworkInformation>
#include <QObject>

namespace {

/* Only a network known to be down counts as unreachable: a local or site
 * network may still lead to the server (a proxy, a mirror), and stopping a
 * transfer for it would be wrong. */
bool reachableFrom(QNetworkInformation::Reachability reachability)
{
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

class SystemReachability : public SvReachability {
public:
    SystemReachability()
    {
        if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            information_ = QNetworkInformation::instance();
    }
    ~SystemReachability() override { QObject::disconnect(connection_); }

    bool isReachable() const override
    {
        return !information_ || reachableFrom(information_->reachability());
    }

    void watch(Listener listener) override
    {
        if (!information_)
            return;
        QObject::disconnect(connection_);
        connection_ = QObject::connect(information_, &QNetworkInformation::reachabilityChanged, information_,
                                       [listener](QNetworkInformation::Reachability reachability) {
                                           listener(reachableFrom(reachability));
                                       });
    }

private:
    QNetworkInformation *information_ = nullptr;
    QMetaObject::Connection connection_;
};

} // namespace

std::unique_ptr<SvReachability> SvReachability::system()
{
    return std::make_unique<SystemReachability>();
}

void SvManualReachability::setReachable(bool reachable)
{
    if (reachable == reachable_)
        return;
    reachable_ = reachable;
    if (listener_)
        listener_(reachable);
}

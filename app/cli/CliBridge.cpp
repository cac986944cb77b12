#include "CliBridge.h"

#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "device/SvAndDeviceInfo.h"
#include "device/SvHandset.h"
#include "platform/SvNotificationCenter.h"

namespace {

/* How often the wait looks again whether every listed phone has been
 * announced. */
constexpr auto kAnnouncementPoll = std::chrono::milliseconds(50);

/* Whether the bridge has announced every phone adb lists now. */
bool everyListedPhoneAnnounced()
{
    QStringList announced;
    for (const auto &info : SvHandset::attachedDevices())
        announced << info->serial();
    for (const QString &serial : SvHandset::adbListedSerials())
        if (!announced.contains(serial))
            return false;
    return true;
}

} // namespace

void CliBridge::waitForPhones(std::chrono::milliseconds wait)
{
    std::mutex mutex;
    std::condition_variable cv;
    bool ready = false;
    SvObservation watch(SvConnectStateChanged, SvDelivery::PostingThread, [&](const SvNotification &n) {
        if (n.userInfo.value(SvConnectStatusKey).toUInt() != SvConnectReady)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        ready = true;
        cv.notify_all();
    });
    auto deadline = std::chrono::steady_clock::now() + wait;
    SvHandset::startListenDevice();
    std::unique_lock<std::mutex> lock(mutex);
    if (!cv.wait_until(lock, deadline, [&] { return ready; }))
        return;
    /* Other phones adb lists are announced one after the other, and a
     * loaded machine can take seconds per phone. */
    lock.unlock();
    while (!everyListedPhoneAnnounced() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kAnnouncementPoll);
}

bool CliBridge::isRooted(const SvAndDeviceInfo &info)
{
    return info.isRoot() || SvHandset::deviceIsRoot(info);
}

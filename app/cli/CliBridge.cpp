#include "CliBridge.h"

#include <condition_variable>
#include <mutex>

#include "device/SvAndDeviceInfo.h"
#include "device/SvHandset.h"
#include "platform/SvNotificationCenter.h"

namespace {

constexpr auto kSettle = std::chrono::milliseconds(500);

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
    if (cv.wait_until(lock, deadline, [&] { return ready; }))
        cv.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kSettle),
                      [] { return false; });
}

bool CliBridge::isRooted(const SvAndDeviceInfo &info)
{
    return info.isRoot() || SvHandset::deviceIsRoot(info);
}

/*
 * Keeps one process-wide bridge state, guarded by its mutex, that the listener callback, the
 * status loop and the public getters all share. An arrival makes the reporting phone current and
 * appends it to the attached list. A removal drops the phone and, if it was current, falls back to
 * the last phone still attached. The status loop re-checks debugging and authorisation on each
 * interval, posting a status every pass until the current phone is known authorised. Both run as
 * counted background tasks, so stopListenDevice can signal them, stop the listener and wait for
 * the count to reach zero before resetting the state.
 */
#include "device/SvHandset.h"

#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "device/SvAndDevice.h"
#include "device/SvAndDeviceInfo.h"
#include "devlink/adb.h"
#include "devlink/memory.h"
#include "handset/handset.h"
#include "online/SvWebLog.h"
#include "platform/SvDebug.h"
#include "platform/SvDispatch.h"
#include "platform/SvNotificationCenter.h"

namespace {

/* Usage events of the bridge. */
constexpr int kEventPhoneArrived = 12301;
constexpr int kEventRootState = 12321;

/* Last listener code (1 arrival, 2 removal), or kAuthorised once the
 * current phone is known to have authorised the computer. */
constexpr int kAuthorised = 3;
// This is the pause between status passes, and also what setStatusLoopIntervalForTesting restores
// for a zero or negative value.
constexpr int kDefaultIntervalMs = 5000;

// status holds the last listener code or kAuthorised. device and deviceInfo describe the current
// phone. attached keeps arrival order, so its last element is the fallback when the current phone
// leaves.
struct BridgeState {
    std::mutex mutex;
    std::condition_variable changed;
    int status = AN_DEVICE_REMOVED;
    std::shared_ptr<SvAndDevice> device;
    std::shared_ptr<SvAndDeviceInfo> deviceInfo;
    std::vector<std::shared_ptr<SvAndDeviceInfo>> attached;

    // started guards against a second start. runningTasks counts the background tasks a stop waits
    // for. changed wakes both the loop's pause and the stop's wait.
    bool started = false;
    bool stopping = false;
    int runningTasks = 0;
    int intervalMs = kDefaultIntervalMs;
    bool (*debuggingCheck)() = nullptr;
};

BridgeState &bridge()
{
    static BridgeState s;
    return s;
}

int status()
{
    std::lock_guard<std::mutex> lock(bridge().mutex);
    return bridge().status;
}

void setStatus(int value)
{
    std::lock_guard<std::mutex> lock(bridge().mutex);
    bridge().status = value;
}

void post(SvConnectStatus value)
{
    SvNotificationCenter::post(QLatin1String(SvConnectStateChanged),
                               {{QLatin1String(SvConnectStatusKey), QVariant::fromValue(unsigned(value))}});
}

/* The phone has authorised the computer: its root state is found before
 * the ready status goes out. */
void becomeReady(const std::shared_ptr<SvAndDeviceInfo> &info)
{
    // The status is set first, so later status passes return early while the root query runs.
    // Ready is posted only after the root flag is stored on the record.
    setStatus(kAuthorised);
    SV_LOG(QStringLiteral("Authorized"));
    bool root = SvHandset::deviceIsRoot(*info);
    info->setIsRoot(root);
    SvWebLog::addUserLogWithId(kEventRootState, 0, root ? QStringLiteral("yes") : QStringLiteral("no"));
    post(SvConnectReady);
}

void statusPass()
{
    // Once authorised, the pass does nothing. A later arrival or removal puts a listener code back
    // into status, and probing resumes.
    int current = status();
    if (current == kAuthorised)
        return;
    SV_LOG(QStringLiteral("AnIsAllDevOpenDBG---start"));
    // The test hook is copied under the lock and called outside it, so a slow check never blocks
    // the listener callback.
    bool (*check)() = nullptr;
    {
        std::lock_guard<std::mutex> lock(bridge().mutex);
        check = bridge().debuggingCheck;
    }
    // Debugging is checked before arrival, so a phone on USB with debugging off gives DebugOff
    // even when adb has reported no arrival.
    if (!(check ? check() : SvHandset::isAllDevOpenDBG())) {
        SV_LOG(QStringLiteral("AnIsAllDevOpenDBG---NO"));
        post(SvConnectDebugOff);
        return;
    }
    SV_LOG(QStringLiteral("AnIsAllDevOpenDBG---YES"));
    // This branch covers status 2 (removed) and any other code that is not an arrival.
    if (current != AN_DEVICE_ARRIVED) {
        SV_LOG(QStringLiteral("s_status!=1"));
        post(SvConnectNoDevice);
        return;
    }
    SV_LOG(QStringLiteral("s_status=1"));
    std::shared_ptr<SvAndDeviceInfo> info = SvHandset::currentDeviceInfo();
    // deviceInfo is null until the first listener event. A null or unauthorised record is reported
    // as Unauthorized.
    if (info && info->authorized()) {
        becomeReady(info);
        return;
    }
    SV_LOG(QStringLiteral("No authorized"));
    post(SvConnectUnauthorized);
}

/* Runs `work` as a counted background task, so a stop can wait for it. */
void startTask(void (*work)())
{
    {
        std::lock_guard<std::mutex> lock(bridge().mutex);
        // The task is counted before it is queued, so a stop issued right after start still waits
        // for it.
        bridge().runningTasks++;
    }
    SvDispatch::background([work] {
        work();
        // The decrement and notify happen under the lock, so the stop's predicate wait cannot miss
        // the last task ending.
        std::lock_guard<std::mutex> lock(bridge().mutex);
        bridge().runningTasks--;
        bridge().changed.notify_all();
    });
}

void listen()
{
    AnStartListenDevice(SvHandset::deviceNotificationCall);
}

void statusLoop()
{
    BridgeState &s = bridge();
    for (;;) {
        statusPass();
        std::unique_lock<std::mutex> lock(s.mutex);
        // The loop sleeps for the interval or until stopping is set. The predicate covers spurious
        // wakeups and a stop set before the wait began.
        s.changed.wait_for(lock, std::chrono::milliseconds(s.intervalMs), [&] { return s.stopping; });
        if (s.stopping)
            return;
    }
}

/* The current phone's status after it arrived or became current. */
void announceCurrent(const std::shared_ptr<SvAndDeviceInfo> &info)
{
    if (!info->authorized()) {
        SV_LOG(QStringLiteral("No authorized"));
        post(SvConnectUnauthorized);
        return;
    }
    becomeReady(info);
}

/* A removal concerns the status only when it is the current phone's: the
 * phone arrived last among those still attached then becomes current (as
 * if it had just arrived), and with none left there is no device. */
void phoneRemoved(AndBaseInfo *record)
{
    std::shared_ptr<SvAndDeviceInfo> next;
    {
        BridgeState &s = bridge();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The phone is dropped from attached whether or not it is current, matched by record
        // pointer identity.
        auto known = std::find_if(s.attached.begin(), s.attached.end(),
                                  [&](const auto &phone) { return phone->baseInfo() == record; });
        if (known != s.attached.end())
            s.attached.erase(known);
        // With no current record, any removal is treated as the current phone's.
        bool current = !s.deviceInfo || s.deviceInfo->baseInfo() == record;
        if (!current) {
            SV_LOG(QStringLiteral("another phone left"));
            return;
        }
        if (s.attached.empty()) {
            s.status = AN_DEVICE_REMOVED;
            // The removed record is kept as current info, so currentDeviceInfo still describes the
            // phone that left while currentDevice is empty.
            s.deviceInfo = std::make_shared<SvAndDeviceInfo>(record);
            s.device.reset();
        } else {
            // Example: A then B arrive, so B is current. When B leaves, attached is [A], and A
            // becomes current with status arrived and a fresh device object. Had A left first,
            // only the list would shrink.
            next = s.attached.back();
            s.status = AN_DEVICE_ARRIVED;
            s.deviceInfo = next;
            s.device = std::make_shared<SvAndDevice>(next->baseInfo());
        }
    }
    // Posting and the root query run after the lock is released, because becomeReady and post lock
    // the same non-recursive mutex again.
    if (!next) {
        post(SvConnectNoDevice);
        return;
    }
    announceCurrent(next);
}

} // namespace

void SvHandset::startListenDevice()
{
    {
        std::lock_guard<std::mutex> lock(bridge().mutex);
        // A second start without a stop in between is ignored.
        if (bridge().started)
            return;
        bridge().started = true;
        bridge().stopping = false;
    }
    startTask(listen);
    startTask(statusLoop);
}

void SvHandset::stopListenDevice()
{
    BridgeState &s = bridge();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.started)
            return;
        s.stopping = true;
        // This wakes the status loop from its pause so it can return.
        s.changed.notify_all();
    }
    /* The listener may not have begun listening yet: stop until its task
     * has ended. */
    for (;;) {
        // Each round retries the stop and then waits up to 100 ms for runningTasks to reach zero.
        AnStopListenDevice();
        std::unique_lock<std::mutex> lock(s.mutex);
        if (s.changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return s.runningTasks == 0; }))
            break;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.started = false;
    s.stopping = false;
    // The state is reset so a later start begins as if no phone had ever arrived.
    s.status = AN_DEVICE_REMOVED;
    s.device.reset();
    s.deviceInfo.reset();
    s.attached.clear();
}

int SvHandset::startAdbServer()
{
    return AnStartAdbServer();
}

bool SvHandset::isAllDevOpenDBG()
{
    return AnIsAllDevOpenDBG();
}

int SvHandset::refreshDeviceList()
{
    return AnRefreshDeviceList();
}

bool SvHandset::deviceIsRoot(const SvAndDeviceInfo &info)
{
    return AnDeviceIsRoot(info.baseInfo());
}

int SvHandset::phonesWithDebuggingOff()
{
    int mtp = AnGetMtpCount();
    int adb = AdbGetPhoneCount();
    // Example: 3 MTP devices and 1 adb phone give 2. When adb lists more phones than MTP, the
    // result is 0, never negative.
    return mtp > adb ? mtp - adb : 0;
}

std::shared_ptr<SvAndDevice> SvHandset::currentDevice()
{
    std::lock_guard<std::mutex> lock(bridge().mutex);
    return bridge().device;
}

std::shared_ptr<SvAndDeviceInfo> SvHandset::currentDeviceInfo()
{
    std::lock_guard<std::mutex> lock(bridge().mutex);
    return bridge().deviceInfo;
}

std::vector<std::shared_ptr<SvAndDeviceInfo>> SvHandset::attachedDevices()
{
    std::lock_guard<std::mutex> lock(bridge().mutex);
    return bridge().attached;
}

QStringList SvHandset::adbListedSerials()
{
    QStringList serials;
    AndBaseInfo *list = nullptr;
    int count = 0;
    // The list is read only when the call returns 0 and hands back a buffer, which is then freed
    // with the library's own release function.
    if (AdbGetPhoneList(&list, &count) == 0 && list) {
        for (int i = 0; i < count; i++)
            serials << QString::fromUtf8(list[i].serial, int(strnlen(list[i].serial, sizeof list[i].serial)));
        DevlinkFree(list);
    }
    return serials;
}

void SvHandset::deviceNotificationCall(AndBaseInfo *record, int code)
{
    SV_LOG(QStringLiteral("status=(%1)").arg(code));
    // A removal is handled apart because it changes the current phone only when that phone is the
    // one leaving.
    if (code == AN_DEVICE_REMOVED) {
        phoneRemoved(record);
        return;
    }
    auto info = std::make_shared<SvAndDeviceInfo>(record);
    {
        BridgeState &s = bridge();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Any code other than removal makes the reporting phone current with a new device object.
        // Only arrivals join the attached list and get announced.
        s.status = code;
        s.deviceInfo = info;
        s.device = std::make_shared<SvAndDevice>(record);
        if (code == AN_DEVICE_ARRIVED)
            s.attached.push_back(info);
    }
    if (code != AN_DEVICE_ARRIVED)
        return;
    SvWebLog::addUserLogWithId(kEventPhoneArrived, 0);
    announceCurrent(info);
}

void SvHandset::setStatusLoopIntervalForTesting(int milliseconds)
{
    std::lock_guard<std::mutex> lock(bridge().mutex);
    bridge().intervalMs = milliseconds > 0 ? milliseconds : kDefaultIntervalMs;
}

void SvHandset::setDebuggingCheckForTesting(bool (*check)())
{
    std::lock_guard<std::mutex> lock(bridge().mutex);
    bridge().debuggingCheck = check;
}

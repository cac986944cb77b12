/*
 * Phones are followed through three feeds that all end in AnnounceIfNew and AnnounceGone: the adb
 * listing read once in StartListen, libusb hot-plug callbacks that start helper threads to read
 * adb's listing again, and a helper that follows adb's device tracking. The known list holds one
 * record per serial and is changed under listMutex, while the stored callback is called outside
 * that lock. Every helper thread is counted, so AnStopListenDevice can set done to 2, raise
 * generation (which ends authorisation polls and tracking), wait until StartListen has returned
 * and no helper runs, and only then clear the list. Records are allocated once and never freed.
 */
#include "handset/AndListener.h"
#include "HandsetTrace.h"

#include <libusb.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AndListenerTracking.h"
#include "ListenerState.h"
#include "MtpProbe.h"

/* Exported loop state: the loop runs while done is below 2; handle, when
 * set, is closed as the loop ends. */
extern "C" {
HANDSET_API int done = 0;
HANDSET_API libusb_device_handle *handle = nullptr;
}

using handset::KnownPhone;
using handset::ListenerState;

namespace {

ListenerState &state()
{
    return handset::TheListenerState();
}

bool LoopShouldRun()
{
    // done is a plain exported int that AnStopListenDevice writes from another thread, so it is
    // read atomically here.
    return __atomic_load_n(&done, __ATOMIC_SEQ_CST) < 2;
}

// The count is raised before the thread exists, so a stop that begins at once already waits for
// it. The thread is detached, and its lowering of the count followed by the notify is the only
// sign that it has finished.
void StartHelper(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(state().helperMutex);
        state().helpers++;
    }
    std::thread([work = std::move(work)] {
        work();
        std::lock_guard<std::mutex> lock(state().helperMutex);
        state().helpers--;
        state().helperCv.notify_all();
    }).detach();
}

void Announce(AndBaseInfo *info, int code)
{
    // With no callback stored, nothing is reported, but the known list is still kept up to date.
    AnDeviceCallback call = state().callback.load();
    if (call)
        call(info, code);
}

/* Records keep their address for the life of the process (the host and the
 * polls hold pointers to them), so they are allocated one by one and never
 * released. */
AndBaseInfo *NewRecord(const AndBaseInfo &listed)
{
    return new AndBaseInfo(listed);
}

/* One adb listing; an empty vector when adb lists no phone. */
std::vector<AndBaseInfo> ListPhones()
{
    AndBaseInfo *list = nullptr;
    int count = 0;
    std::vector<AndBaseInfo> phones;
    if (AdbGetPhoneList(&list, &count) == 0 && list) {
        // A negative count gives an empty vector. The list returned by adb is copied and then
        // freed at once.
        phones.assign(list, list + (count > 0 ? count : 0));
        DevlinkFree(list);
    }
    return phones;
}

/* Polls an unauthorised phone until it authorises the computer or leaves. */
void RereshInfoThread(AndBaseInfo *info)
{
    // The generation taken at the start ends the poll after AnStopListenDevice raises it, even for
    // a phone that neither authorises the computer nor leaves. Until then it refreshes every 100
    // ms.
    unsigned generation = state().generation.load();
    while (info->present && !info->authorized && state().generation.load() == generation) {
        AdbRereshDevInfo(info);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void StartAuthorisationPoll(AndBaseInfo *info)
{
    StartHelper([info] { RereshInfoThread(info); });
}

int LIBUSB_CALL OnArrival(libusb_context *, libusb_device *device, libusb_hotplug_event, void *)
{
    handset::trace("Device attached\n");
    libusb_device_descriptor desc;
    memset(&desc, 0, sizeof desc);
    if (libusb_get_device_descriptor(device, &desc) != LIBUSB_SUCCESS)
        handset::traceError("Error getting device descriptor\n");
    // desc was zeroed beforehand, so when the descriptor read fails this prints 0000:0000.
    handset::trace("Device attached: %04x:%04x\n", desc.idVendor, desc.idProduct);
    // The add refresh runs on a helper, so its adb calls and its retries of up to about a second
    // do not hold up the event loop.
    StartHelper(AndListener::RefreshPhonelistAddThread);
    return 0; /* stay registered */
}

int LIBUSB_CALL OnDeparture(libusb_context *, libusb_device *, libusb_hotplug_event, void *)
{
    handset::trace("Device detached\n");
    StartHelper(AndListener::RefreshPhonelistDelThread);
    return 0;
}

void RunEventLoop()
{
    while (LoopShouldRun()) {
        /* A short wait so a stop is seen promptly. */
        timeval wait = {0, 100 * 1000};
        // Each wait lasts at most 100 ms, so a stop takes effect within about that long.
        libusb_handle_events_timeout_completed(nullptr, &wait, nullptr);
    }
}

/* USB listening could not start: phones are still followed through adb's
 * device tracking until the stop; the result tells that USB was missing. */
int WithoutUsb(bool followsAdb)
{
    // Without adb tracking this returns 1 at once. With it, the call blocks until the stop so that
    // the tracking helper keeps phones followed.
    while (followsAdb && LoopShouldRun())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 1;
}

/* Marks StartListen as running for the span of one call. */
struct ListeningScope {
    ListeningScope()
    {
        // The flag is set under helperMutex because AnStopListenDevice's wait predicate reads it
        // under the same lock. The destructor notifies so that this waiter checks again.
        std::lock_guard<std::mutex> lock(state().helperMutex);
        state().listening = true;
    }
    ~ListeningScope()
    {
        std::lock_guard<std::mutex> lock(state().helperMutex);
        state().listening = false;
        state().helperCv.notify_all();
    }
};

/* What became of a listed phone offered for announcement. */
enum class Offer { Announced, Known, StillLeaving };

/* Announces a listed phone unless it is known already (one record per
 * phone, whichever source saw it first). */
Offer AnnounceIfNew(const AndBaseInfo &listed)
{
    AndBaseInfo *info = nullptr;
    {
        std::lock_guard<std::mutex> lock(state().listMutex);
        // Serials are compared only up to the size of the array. A match whose removal is still
        // being announced returns StillLeaving, so the caller can offer the phone again once it
        // has been erased.
        for (const KnownPhone &phone : state().known)
            if (strncmp(phone.info->serial, listed.serial, sizeof listed.serial) == 0)
                return phone.leaving ? Offer::StillLeaving : Offer::Known;
        info = NewRecord(listed);
        // The record is listed before the lock is released, so another source that offers the same
        // serial afterwards gets Known rather than a second record.
        state().known.push_back({info, false});
    }
    // The device properties are refreshed before the announcement. A poll starts only for a phone
    // that is present but not yet authorised.
    AdbRereshDevInfo(info);
    if (info->present && !info->authorized)
        StartAuthorisationPoll(info);
    Announce(info, AN_DEVICE_ARRIVED);
    return Offer::Announced;
}

/* Announces the removal of every known phone whose serial is not listed;
 * a phone whose removal is already being announced is left to that. */
void AnnounceGone(const std::vector<std::string> &listedSerials)
{
    std::vector<AndBaseInfo *> gone;
    {
        std::lock_guard<std::mutex> lock(state().listMutex);
        for (KnownPhone &phone : state().known) {
            if (phone.leaving)
                continue;
            bool stillListed = false;
            for (const std::string &serial : listedSerials)
                if (strncmp(serial.c_str(), phone.info->serial, sizeof phone.info->serial) == 0)
                    stillListed = true;
            if (!stillListed) {
                // The phone is marked leaving under the lock, and the host is told outside it. For
                // example, with known {A, B} and listed {A}, B is marked leaving, its present flag
                // is set to 0, it is announced removed and then erased.
                phone.leaving = true;
                gone.push_back(phone.info);
            }
        }
    }
    for (AndBaseInfo *info : gone) {
        // present is set to 0 before the callback runs, so the host sees the record as absent.
        info->present = 0;
        Announce(info, AN_DEVICE_REMOVED);
        /* Taken off the list only after the host has been told. */
        std::lock_guard<std::mutex> lock(state().listMutex);
        for (auto it = state().known.begin(); it != state().known.end(); ++it)
            if (it->info == info) {
                // Until this erase, a new arrival with the same serial is reported StillLeaving.
                // After it, that arrival gets a fresh record.
                state().known.erase(it);
                break;
            }
    }
}

std::vector<std::string> SerialsOf(const std::vector<AndBaseInfo> &listed)
{
    std::vector<std::string> serials;
    for (const AndBaseInfo &phone : listed)
        serials.emplace_back(phone.serial, strnlen(phone.serial, sizeof phone.serial));
    return serials;
}

/* One list from adb's device tracking: removals first, then arrivals, so a
 * phone that left and came back is announced in that order. An arrival
 * whose earlier removal another thread is still announcing is offered
 * again shortly. */
void FollowTrackedList(const std::vector<handset::TrackedPhone> &tracked, unsigned generation)
{
    std::vector<std::string> serials;
    for (const handset::TrackedPhone &phone : tracked)
        serials.push_back(phone.serial);
    AnnounceGone(serials);
    for (const handset::TrackedPhone &phone : tracked) {
        // The tracked line gives only the serial and the authorised state. The remaining fields
        // start zeroed and AnnounceIfNew fills them in.
        AndBaseInfo listed{};
        snprintf(listed.serial, sizeof listed.serial, "%s", phone.serial.c_str());
        listed.authorized = phone.authorized ? 1 : 0;
        listed.present = 1;
        // A phone still being announced as removed is offered up to 50 times, 20 ms apart, which
        // is about one second. If it is still leaving after that, this list does not announce it.
        // A stop ends the retries early.
        for (int attempt = 0; attempt < 50 && state().generation.load() == generation; attempt++) {
            if (AnnounceIfNew(listed) != Offer::StillLeaving)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

void FollowAdbTracking()
{
    unsigned generation = state().generation.load();
    // Tracking ends when a stop is requested or when generation moves on from the value taken
    // here.
    handset::FollowAdbDevices(
        [generation] { return state().generation.load() != generation || !LoopShouldRun(); },
        [generation](const std::vector<handset::TrackedPhone> &tracked) {
            FollowTrackedList(tracked, generation);
        });
}

} // namespace

AndListener::AndListener(AnDeviceCallback callback)
{
    // The object holds nothing itself; the callback goes into the shared state, stored atomically.
    state().callback.store(callback);
}

int AndListener::StartListen()
{
    ListeningScope scope;
    handset::trace("AndListener::StartListen\n");
    AdbKillOtherADB();
    // done is reset to 0 so that listening can start again after an earlier stop.
    __atomic_store_n(&done, 0, __ATOMIC_SEQ_CST);

    // addFlag starts at 1, so the first AnRefreshDeviceList runs an add refresh.
    state().addFlag = 1;
    // These first phones are recorded without a duplicate check. Unlike AnnounceIfNew, a poll
    // starts for any unauthorised phone, whatever its present flag.
    for (const AndBaseInfo &listed : ListPhones()) {
        AndBaseInfo *info = NewRecord(listed);
        {
            std::lock_guard<std::mutex> lock(state().listMutex);
            state().known.push_back({info, false});
        }
        if (!info->authorized)
            StartAuthorisationPoll(info);
        Announce(info, AN_DEVICE_ARRIVED);
    }
    bool followsAdb = state().followsAdb.load();
    // The tracking helper is started before libusb, so it also runs when USB listening cannot
    // start.
    if (followsAdb)
        StartHelper(FollowAdbTracking);

    int r = libusb_init(nullptr);
    // Each failure below undoes what was set up so far (a registered callback, libusb_init) before
    // falling back to WithoutUsb.
    if (r < 0) {
        handset::trace("failed to initialise libusb: %s\n", libusb_error_name(r));
        return WithoutUsb(followsAdb);
    }
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        handset::trace("Hotplug capabilites are not supported on this platform\n");
        libusb_exit(nullptr);
        return WithoutUsb(followsAdb);
    }
    libusb_hotplug_callback_handle arrival = 0, departure = 0;
    r = libusb_hotplug_register_callback(nullptr, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED,
                                         LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY,
                                         LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                         OnArrival, nullptr, &arrival);
    if (r != LIBUSB_SUCCESS) {
        handset::traceError("Error registering callback 0\n");
        libusb_exit(nullptr);
        return WithoutUsb(followsAdb);
    }
    r = libusb_hotplug_register_callback(nullptr, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                                         LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY,
                                         LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                         OnDeparture, nullptr, &departure);
    if (r != LIBUSB_SUCCESS) {
        handset::traceError("Error registering callback 1\n");
        libusb_hotplug_deregister_callback(nullptr, arrival);
        libusb_exit(nullptr);
        return WithoutUsb(followsAdb);
    }

    // Other code reads this flag through ListenerReceivesHotplug while the loop runs.
    state().hotplugRegistered = true;
    RunEventLoop();
    state().hotplugRegistered = false;

    libusb_hotplug_deregister_callback(nullptr, arrival);
    libusb_hotplug_deregister_callback(nullptr, departure);
    // handle is only set outside this file, and it is closed here once the loop ends.
    if (handle) {
        libusb_close(handle);
        handle = nullptr;
    }
    libusb_exit(nullptr);
    return 0;
}

void AndListener::RefreshPhonelistAddThread()
{
    // addFlag is cleared first and set again only when a phone is newly announced.
    // AnRefreshDeviceList therefore starts another refresh only after one that found something
    // new.
    state().addFlag = 0;
    std::vector<AndBaseInfo> listed;
    // A phone that was just plugged in may not be listed yet, so the listing is retried up to 10
    // times, 100 ms apart.
    for (int attempt = 0; attempt < 10; attempt++) {
        listed = ListPhones();
        if (!listed.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (const AndBaseInfo &phone : listed)
        if (AnnounceIfNew(phone) == Offer::Announced)
            state().addFlag = 1;
}

void AndListener::RefreshPhonelistDelThread()
{
    std::vector<AndBaseInfo> listed = ListPhones();
    // After the short wait, the same listing is used. An empty listing announces the removal of
    // every known phone that is not already leaving.
    if (listed.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    AnnounceGone(SerialsOf(listed));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

handset::ListenerState &handset::TheListenerState()
{
    // A function-local static, built on first use.
    static ListenerState s;
    return s;
}

bool handset::ListenerReceivesHotplug()
{
    return state().hotplugRegistered;
}

void handset::SetListenerFollowsAdb(bool follow)
{
    state().followsAdb = follow;
}

extern "C" HANDSET_API int AnStartListenDevice(AnDeviceCallback callback)
{
    handset::trace("AnStartListenDevice\n");
    // The listener object only stores the callback. The call then blocks until the stop.
    AndListener listener(callback);
    return AndListener::StartListen();
}

extern "C" HANDSET_API void AnStopListenDevice(void)
{
    // The order matters. done ends the event loop and WithoutUsb, generation ends the polls and
    // tracking, and the wait then lets every helper finish. The known list is cleared last, and
    // its records are not freed, so pointers held by the host stay valid.
    __atomic_store_n(&done, 2, __ATOMIC_SEQ_CST);
    state().generation++;
    std::unique_lock<std::mutex> lock(state().helperMutex);
    state().helperCv.wait(lock, [] { return !state().listening && state().helpers == 0; });
    lock.unlock();
    std::lock_guard<std::mutex> listLock(state().listMutex);
    state().known.clear();
}

extern "C" HANDSET_API int AnRefreshDeviceList(void)
{
    if (state().addFlag)
        StartHelper(AndListener::RefreshPhonelistAddThread);
    return 0;
}

extern "C" HANDSET_API int AnStartAdbServer(void)
{
    return AdbRestartAdb();
}

extern "C" HANDSET_API bool AnDeviceIsRoot(AndBaseInfo *info)
{
    if (!info)
        return false;
    char command[DEVLINK_CMD_SIZE];
    snprintf(command, sizeof command, "-s %s shell su", info->serial);
    char output[2048] = {0};
    AdbCommandPosix(command, output, sizeof output, false);
    // The phone counts as rooted when the output of running su contains '#'.
    return strchr(output, '#') != nullptr;
}

extern "C" HANDSET_API int AnGetMtpCount(void)
{
    // libusb is set up and torn down within this call, apart from the listener's own use of it. A
    // negative libusb error is returned as it is.
    int r = libusb_init(nullptr);
    if (r < 0)
        return r;
    libusb_device **devices = nullptr;
    ssize_t n = libusb_get_device_list(nullptr, &devices);
    if (n < 0) {
        libusb_exit(nullptr);
        return static_cast<int>(n);
    }
    int count = 0;
    handset::MtpDeviceProbe probe = handset::CurrentMtpDeviceProbe();
    // Each device on the bus is checked with the MTP probe currently in use, and those that match
    // are counted.
    for (ssize_t i = 0; i < n; i++)
        if (probe(devices[i]))
            count++;
    libusb_free_device_list(devices, 1);
    libusb_exit(nullptr);
    return count;
}

extern "C" HANDSET_API bool AnIsAllDevOpenDBG(void)
{
    int mtp = AnGetMtpCount();
    int adb = AdbGetPhoneCount();
    handset::trace("mtp:%d adb:%d\r\n", mtp, adb);
    return adb >= mtp;
}

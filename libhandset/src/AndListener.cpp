#include "handset/AndListener.h"

#include <libusb.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ListenerState.h"
#include "MtpProbe.h"

/* Exported loop state: the loop runs while done is below 2; handle, when
 * set, is closed as the loop ends. */
extern "C" {
HANDSET_API int done = 0;
HANDSET_API libusb_device_handle *handle = nullptr;
}

namespace {

struct KnownPhone {
    AndBaseInfo *info;
    bool leaving; /* its removal is being announced */
};

std::mutex s_listMutex; /* guards s_an_list */
std::vector<KnownPhone> s_an_list;
std::atomic<AnDeviceCallback> s_call{nullptr};
std::atomic<unsigned char> s_RefreshPhoneListAddFlag{0};

/* Helper threads (refreshes, polls) are counted so a stop can wait for
 * them; a stop also raises the generation, which ends the polls. */
std::mutex s_helperMutex;
std::condition_variable s_helperCv;
int s_helpers = 0;
std::atomic<unsigned> s_generation{0};
bool s_listening = false; /* StartListen runs; guarded by s_helperMutex */
std::atomic<bool> s_hotplugRegistered{false};

bool LoopShouldRun()
{
    return __atomic_load_n(&done, __ATOMIC_SEQ_CST) < 2;
}

void StartHelper(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(s_helperMutex);
        s_helpers++;
    }
    std::thread([work = std::move(work)] {
        work();
        std::lock_guard<std::mutex> lock(s_helperMutex);
        s_helpers--;
        s_helperCv.notify_all();
    }).detach();
}

void Announce(AndBaseInfo *info, int code)
{
    AnDeviceCallback call = s_call.load();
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

bool KnownLocked(const char *serial)
{
    for (const KnownPhone &phone : s_an_list)
        if (strncmp(phone.info->serial, serial, sizeof phone.info->serial) == 0)
            return true;
    return false;
}

/* One adb listing; an empty vector when adb lists no phone. */
std::vector<AndBaseInfo> ListPhones()
{
    AndBaseInfo *list = nullptr;
    int count = 0;
    std::vector<AndBaseInfo> phones;
    if (AdbGetPhoneList(&list, &count) == 0 && list) {
        phones.assign(list, list + (count > 0 ? count : 0));
        DevlinkFree(list);
    }
    return phones;
}

/* Polls an unauthorised phone until it authorises the computer or leaves. */
void RereshInfoThread(AndBaseInfo *info)
{
    unsigned generation = s_generation.load();
    while (info->present && !info->authorized && s_generation.load() == generation) {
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
    printf("Device attached\n");
    libusb_device_descriptor desc;
    memset(&desc, 0, sizeof desc);
    if (libusb_get_device_descriptor(device, &desc) != LIBUSB_SUCCESS)
        fprintf(stderr, "Error getting device descriptor\n");
    printf("Device attached: %04x:%04x\n", desc.idVendor, desc.idProduct);
    fflush(stdout);
    StartHelper(AndListener::RefreshPhonelistAddThread);
    return 0; /* stay registered */
}

int LIBUSB_CALL OnDeparture(libusb_context *, libusb_device *, libusb_hotplug_event, void *)
{
    printf("Device detached\n");
    fflush(stdout);
    StartHelper(AndListener::RefreshPhonelistDelThread);
    return 0;
}

void RunEventLoop()
{
    while (LoopShouldRun()) {
        /* A short wait so a stop is seen promptly. */
        timeval wait = {0, 100 * 1000};
        libusb_handle_events_timeout_completed(nullptr, &wait, nullptr);
    }
}

/* Marks StartListen as running for the span of one call. */
struct ListeningScope {
    ListeningScope()
    {
        std::lock_guard<std::mutex> lock(s_helperMutex);
        s_listening = true;
    }
    ~ListeningScope()
    {
        std::lock_guard<std::mutex> lock(s_helperMutex);
        s_listening = false;
        s_helperCv.notify_all();
    }
};

} // namespace

AndListener::AndListener(AnDeviceCallback callback)
{
    s_call.store(callback);
}

int AndListener::StartListen()
{
    ListeningScope scope;
    printf("AndListener::StartListen\n");
    fflush(stdout);
    AdbKillOtherADB();
    __atomic_store_n(&done, 0, __ATOMIC_SEQ_CST);

    s_RefreshPhoneListAddFlag = 1;
    for (const AndBaseInfo &listed : ListPhones()) {
        AndBaseInfo *info = NewRecord(listed);
        {
            std::lock_guard<std::mutex> lock(s_listMutex);
            s_an_list.push_back({info, false});
        }
        if (!info->authorized)
            StartAuthorisationPoll(info);
        Announce(info, AN_DEVICE_ARRIVED);
    }

    int r = libusb_init(nullptr);
    if (r < 0) {
        printf("failed to initialise libusb: %s\n", libusb_error_name(r));
        return 1;
    }
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        printf("Hotplug capabilites are not supported on this platform\n");
        libusb_exit(nullptr);
        return 1;
    }
    libusb_hotplug_callback_handle arrival = 0, departure = 0;
    r = libusb_hotplug_register_callback(nullptr, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED,
                                         LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY,
                                         LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                         OnArrival, nullptr, &arrival);
    if (r != LIBUSB_SUCCESS) {
        fprintf(stderr, "Error registering callback 0\n");
        libusb_exit(nullptr);
        return 1;
    }
    r = libusb_hotplug_register_callback(nullptr, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                                         LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY,
                                         LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                         OnDeparture, nullptr, &departure);
    if (r != LIBUSB_SUCCESS) {
        fprintf(stderr, "Error registering callback 1\n");
        libusb_hotplug_deregister_callback(nullptr, arrival);
        libusb_exit(nullptr);
        return 1;
    }

    s_hotplugRegistered = true;
    RunEventLoop();
    s_hotplugRegistered = false;

    libusb_hotplug_deregister_callback(nullptr, arrival);
    libusb_hotplug_deregister_callback(nullptr, departure);
    if (handle) {
        libusb_close(handle);
        handle = nullptr;
    }
    libusb_exit(nullptr);
    return 0;
}

void AndListener::RefreshPhonelistAddThread()
{
    s_RefreshPhoneListAddFlag = 0;
    std::vector<AndBaseInfo> listed;
    for (int attempt = 0; attempt < 10; attempt++) {
        listed = ListPhones();
        if (!listed.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (const AndBaseInfo &phone : listed) {
        AndBaseInfo *info = nullptr;
        {
            std::lock_guard<std::mutex> lock(s_listMutex);
            if (KnownLocked(phone.serial))
                continue;
            info = NewRecord(phone);
            s_an_list.push_back({info, false});
        }
        AdbRereshDevInfo(info);
        if (info->present && !info->authorized)
            StartAuthorisationPoll(info);
        Announce(info, AN_DEVICE_ARRIVED);
        s_RefreshPhoneListAddFlag = 1;
    }
}

void AndListener::RefreshPhonelistDelThread()
{
    std::vector<AndBaseInfo> listed = ListPhones();
    if (listed.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::vector<AndBaseInfo *> gone;
    {
        std::lock_guard<std::mutex> lock(s_listMutex);
        for (KnownPhone &phone : s_an_list) {
            if (phone.leaving)
                continue;
            bool stillListed = false;
            for (const AndBaseInfo &now : listed)
                if (strncmp(now.serial, phone.info->serial, sizeof now.serial) == 0)
                    stillListed = true;
            if (!stillListed) {
                phone.leaving = true;
                gone.push_back(phone.info);
            }
        }
    }
    for (AndBaseInfo *info : gone) {
        info->present = 0;
        Announce(info, AN_DEVICE_REMOVED);
        /* Taken off the list only after the host has been told. */
        std::lock_guard<std::mutex> lock(s_listMutex);
        for (auto it = s_an_list.begin(); it != s_an_list.end(); ++it)
            if (it->info == info) {
                s_an_list.erase(it);
                break;
            }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool handset::ListenerReceivesHotplug()
{
    return s_hotplugRegistered;
}

extern "C" HANDSET_API int AnStartListenDevice(AnDeviceCallback callback)
{
    printf("AnStartListenDevice\n");
    AndListener listener(callback);
    return AndListener::StartListen();
}

extern "C" HANDSET_API void AnStopListenDevice(void)
{
    __atomic_store_n(&done, 2, __ATOMIC_SEQ_CST);
    s_generation++;
    std::unique_lock<std::mutex> lock(s_helperMutex);
    s_helperCv.wait(lock, [] { return !s_listening && s_helpers == 0; });
    lock.unlock();
    std::lock_guard<std::mutex> listLock(s_listMutex);
    s_an_list.clear();
}

extern "C" HANDSET_API int AnRefreshDeviceList(void)
{
    if (s_RefreshPhoneListAddFlag)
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
    return strchr(output, '#') != nullptr;
}

extern "C" HANDSET_API int AnGetMtpCount(void)
{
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
    printf("mtp:%d adb:%d\r\n", mtp, adb);
    return adb >= mtp;
}

#ifndef HANDSET_LISTENER_STATE_H
#define HANDSET_LISTENER_STATE_H

/* The listener's process-wide state, in one place. */

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "handset/AndListener.h"

namespace handset {

struct KnownPhone {
    AndBaseInfo *info;
    bool leaving; /* its removal is being announced */
};

struct ListenerState {
    /* Phones announced and not yet removed, in order of arrival. */
    std::mutex listMutex;
    std::vector<KnownPhone> known;

    std::atomic<AnDeviceCallback> callback{nullptr};
    /* Set when listening starts and when an add refresh announces a phone;
     * AnRefreshDeviceList looks again only while it is set. */
    std::atomic<unsigned char> addFlag{0};

    /* Helper threads (refreshes, polls, adb tracking) are counted so a stop
     * can wait for them; a stop also raises the generation, which ends the
     * polls and the tracking. */
    std::mutex helperMutex;
    std::condition_variable helperCv;
    int helpers = 0;
    std::atomic<unsigned> generation{0};
    bool listening = false; /* StartListen runs; guarded by helperMutex */

    std::atomic<bool> hotplugRegistered{false};
    std::atomic<bool> followsAdb{true};
};

ListenerState &TheListenerState();

/* True while the listener's USB hot-plug callbacks are registered, so an
 * arrival is seen. Tests wait for it before plugging devices in: one that
 * arrives earlier is only enumerated, never announced as an arrival. */
bool ListenerReceivesHotplug();

/* Whether the next StartListen also follows adb's device tracking (on by
 * default). Tests of the USB path alone switch it off. */
void SetListenerFollowsAdb(bool follow);

} // namespace handset

#endif

#ifndef HANDSET_ANDLISTENERTRACKING_H
#define HANDSET_ANDLISTENERTRACKING_H

/* adb's own device tracking: the adb server's "host:track-devices" service
 * sends the whole device list at once and again on every change. Phones
 * that reach adb over TCP (Wi-Fi debugging, the simulator) raise no USB
 * event, so the listener follows this as well. */

#include <functional>
#include <string>
#include <vector>

namespace handset {

struct TrackedPhone {
    std::string serial;
    bool authorized; /* "device"; otherwise "unauthorized" */
};

/* The phones of one message body ("SERIAL\tSTATE\n" lines): those in the
 * states a listing counts ("device", "unauthorized"), in order. */
std::vector<TrackedPhone> ParseTrackedDevices(const std::string &body);

/* The adb server's port: ANDROID_ADB_SERVER_PORT when it is a valid port,
 * else 5037. */
int AdbServerPort();

/* Follows the adb server's device list until `stopRequested` answers true
 * (asked at least every 100 ms), calling `onListing` with every list the
 * server sends, the first one included. When the server cannot be reached
 * or goes away, connects again every `retryMs`. */
void FollowAdbDevices(const std::function<bool()> &stopRequested,
                      const std::function<void(const std::vector<TrackedPhone> &)> &onListing,
                      int retryMs = 500);

} // namespace handset

#endif

#ifndef HANDSET_ANDLISTENER_H
#define HANDSET_ANDLISTENER_H

/* The device listener: follows phones arriving and leaving (adb's listing,
 * looked at again on every USB hot-plug event, and adb's own device
 * tracking, which also sees phones reached over TCP) and tells the host
 * through one callback, once per arrival and once per removal.
 *
 * Records handed to the callback belong to the listener and keep their
 * address for the life of the process: a record announced removed stays
 * readable (present 0, its last values) and is never reused. */

#include <stdbool.h>

#include "devlink/devlink.h"
#include "handset/export.h"

/* Callback codes. */
#define AN_DEVICE_ARRIVED 1 /* newly listed; serial, flags (and properties when authorised) set */
#define AN_DEVICE_REMOVED 2 /* no longer listed; its present flag is already 0 */

typedef void (*AnDeviceCallback)(AndBaseInfo *info, int code);

#ifdef __cplusplus
extern "C" {
#endif

struct libusb_device_handle;

/* Stores the callback, announces the phones adb lists now, then follows
 * adb's device tracking and runs the USB hot-plug loop in the calling
 * thread. Returns only after AnStopListenDevice: 1 when USB listening could
 * not start (phones were then followed through adb alone), else 0. */
HANDSET_API int AnStartListenDevice(AnDeviceCallback callback);

/* Ends the listening started by AnStartListenDevice: the event loop stops,
 * the listener's helper threads are waited for, and the known phones are
 * forgotten (their records stay readable). For tests and orderly shutdown;
 * the application never calls it. */
HANDSET_API void AnStopListenDevice(void);

/* When the last add refresh announced a phone (or none has run since
 * listening started), looks for new phones again on a helper thread. 0. */
HANDSET_API int AnRefreshDeviceList(void);

/* Restarts the adb server; its result (0). */
HANDSET_API int AnStartAdbServer(void);

/* Whether the phone offers a root shell. */
HANDSET_API bool AnDeviceIsRoot(AndBaseInfo *info);

/* Whether adb lists at least as many phones as there are MTP devices on the
 * USB bus (false means a phone with USB debugging off is attached). */
HANDSET_API bool AnIsAllDevOpenDBG(void);

/* Number of MTP devices on the USB bus, or a negative libusb error. */
HANDSET_API int AnGetMtpCount(void);

/* Event-loop stop counter (the loop runs while it is below 2) and a device
 * handle closed when the loop ends. */
HANDSET_API extern int done;
HANDSET_API extern struct libusb_device_handle *handle;

#ifdef __cplusplus
}

/* Holds nothing itself: constructing one stores the callback. */
class HANDSET_API AndListener {
public:
    explicit AndListener(AnDeviceCallback callback);
    ~AndListener() = default;

    static int StartListen();
    static void RefreshPhonelistAddThread();
    static void RefreshPhonelistDelThread();
};
#endif

#endif

#ifndef SV_HANDSET_H
#define SV_HANDSET_H

/* The session bridge: runs the device listener and a status loop on the
 * background queue and turns what they see into one connection status,
 * posted as SvConnectStateChanged (see SvConnectState.h) from their
 * threads. The status is the current phone's: the one that arrived last
 * among those attached. */

#include <QStringList>

#include <memory>
#include <vector>

#include "SvExport.h"
#include "device/SvConnectState.h"

class SvAndDevice;
class SvAndDeviceInfo;
struct AndBaseInfo;

class SV_API SvHandset {
public:
    /* Once: starts the listener and the status loop (one pass every 5
     * seconds) on the background queue. */
    static void startListenDevice();
    /* Ends both and waits for them (tests, orderly exit); the bridge
     * forgets its phones and may be started again. */
    static void stopListenDevice();

    /* Restarts the adb server (the user has just switched debugging on). */
    static int startAdbServer();
    /* False when a phone is on USB with debugging off. */
    static bool isAllDevOpenDBG();
    static int refreshDeviceList();
    static bool deviceIsRoot(const SvAndDeviceInfo &info);
    /* How many phones are on USB with debugging off: MTP devices beyond
     * the phones adb lists. */
    static int phonesWithDebuggingOff();

    /* The current phone's device object (none once no phone is left), and
     * the view of its record (kept after its removal). */
    static std::shared_ptr<SvAndDevice> currentDevice();
    static std::shared_ptr<SvAndDeviceInfo> currentDeviceInfo();
    /* Every phone announced and not yet removed, in order of arrival. */
    static std::vector<std::shared_ptr<SvAndDeviceInfo>> attachedDevices();
    /* The serials adb lists right now (authorised or not), asked of adb
     * directly: what attachedDevices() holds once every arrival has been
     * announced. */
    static QStringList adbListedSerials();

    /* The listener callback (code 1 arrival, 2 removal). */
    static void deviceNotificationCall(AndBaseInfo *record, int code);

    /* Tests shorten the status loop's pause (milliseconds; 0 restores
     * 5 seconds). */
    static void setStatusLoopIntervalForTesting(int milliseconds);
    /* Tests answer the status loop's debugging check themselves (no MTP
     * device can be opened on a simulated bus); nullptr restores
     * isAllDevOpenDBG. */
    static void setDebuggingCheckForTesting(bool (*check)());
};

#endif

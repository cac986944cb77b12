#ifndef SV_CLIBRIDGE_H
#define SV_CLIBRIDGE_H

/* The session bridge as the commands use it: started, and given a moment
 * to announce the attached phones. */

#include <chrono>

class SvAndDeviceInfo;

class CliBridge {
public:
    /* Starts the bridge and waits up to `wait` for a ready phone; after the
     * first one, until every other phone adb lists has been announced too
     * (still within `wait`). */
    static void waitForPhones(std::chrono::milliseconds wait);
    /* The bridge checks root for the phone it announces ready; a phone
     * authorised later is checked here. */
    static bool isRooted(const SvAndDeviceInfo &info);
};

#endif

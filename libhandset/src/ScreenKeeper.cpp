/*
 * Keeps the computer from idling or sleeping during a scan by holding a logind inhibitor. Start
 * takes the inhibitor over the system bus and keeps its descriptor, and Stop closes that
 * descriptor, which releases the lock. One process-wide instance holds this state behind a mutex.
 * A refused inhibitor still counts as started, and the refusal is traced at most once per process.
 */
#include "handset/ScreenKeeper.h"
#include "HandsetTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <systemd/sd-bus.h>

namespace {

/* Asks logind for an idle and sleep inhibitor. Returns its descriptor, or -1
 * with a reason in `why`. */
int TakeInhibitor(const char **why)
{
    sd_bus *bus = nullptr;
    int r = sd_bus_open_system(&bus);
    if (r < 0) {
        *why = "no system bus";
        return -1;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message *reply = nullptr;
    r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss",
                           "idle:sleep", "Phone Salvage", "Scanning a phone for deleted files",
                           "block");
    int fd = -1;
    if (r < 0) {
        *why = "logind refused the inhibitor";
    } else {
        int busFd = -1;
        if (sd_bus_message_read(reply, "h", &busFd) >= 0)
            fd = fcntl(busFd, F_DUPFD_CLOEXEC, 3); /* the reply owns busFd */
        if (fd < 0)
            *why = "logind sent no inhibitor";
    }
    // sd-bus accepts a null reply here and an unset error, so one cleanup path serves the bus
    // failure, the refusal and success alike.
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return fd;
}

} // namespace

ScreenKeeper *ScreenKeeper::sharedInstance()
{
    static ScreenKeeper *instance = new ScreenKeeper; /* lives for the process */
    return instance;
}

void ScreenKeeper::Start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A second Start while started keeps the first inhibitor and asks logind for nothing.
    if (started_)
        return;
    started_ = true;
    // Set to a valid string before the call, since TakeInhibitor writes `why` only when it fails.
    const char *why = "";
    inhibitorFd_ = TakeInhibitor(&why);
    if (inhibitorFd_ < 0 && !warned_) {
        warned_ = true;
        handset::trace("ScreenKeeper: %s, the computer may sleep during the scan\n", why);
    }
}

void ScreenKeeper::Stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared even when no inhibitor was held, so a later Start tries logind again.
    started_ = false;
    if (inhibitorFd_ >= 0) {
        close(inhibitorFd_);
        inhibitorFd_ = -1;
    }
}

bool ScreenKeeper::InStartStatus()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

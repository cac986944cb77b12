#ifndef SV_DEVICETRACE_H
#define SV_DEVICETRACE_H

/* Where the diagnostics of libdevlink and libhandset go. */
class SvDeviceTrace {
public:
    /* Into the application log (see SvDebug). */
    static void routeToLog();
};

#endif

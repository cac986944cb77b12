#ifndef SV_CONNECTSTATE_H
#define SV_CONNECTSTATE_H

/* The connection status of the attached phone, posted application-wide as
 * SvConnectStateChanged with the status under "status" (an unsigned
 * number) and no object. It is posted again on every status-loop pass
 * while it holds; observers act on changes. */

inline constexpr const char *SvConnectStateChanged = "SvConnectStateChanged";
inline constexpr const char *SvConnectStatusKey = "status";

enum SvConnectStatus : unsigned {
    SvConnectReady = 0,         /* attached, debugging on, computer authorised */
    SvConnectNoDevice = 1,      /* no usable phone */
    SvConnectPrepareFailed = 3, /* preparing for a scan failed (posted by the scan) */
    SvConnectDebugOff = 4,      /* a phone is on USB with debugging off */
    SvConnectUnauthorized = 5   /* listed by adb but the computer is not authorised */
};

#endif

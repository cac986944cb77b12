#ifndef DEVLINK_DISKSCAN_H
#define DEVLINK_DISKSCAN_H

/* Scan control channel: drives the device-side scanner TestDisk.
 *
 * The control connection (port 10242) carries start, stop, resume, pause
 * and erase requests; each answer is a bare header whose result field is
 * the request's outcome. The notification connection (port 10243, opened by
 * NDDStartScan on the control connection's host) carries progress (205),
 * errors (206) and restored files (207) until the scanner closes it.
 *
 * Every function returns 0, the scanner's result, a system error number or
 * one of the DEVLINK_ERR_* codes of netlink.h. */

#include <stdint.h>

#include "devlink/export.h"
#include "devlink/netlink.h"

DEVLINK_EXTERN_C_BEGIN

/* A restored file's phone path (NUL-terminated, at most 2047 bytes; "" for
 * an empty notification). */
typedef void (*NDDFileCallback)(const char *path, void *context);
/* The scanner's error code, or 22 when the stream ended before the last
 * progress reached its total. */
typedef void (*NDDErrorCallback)(int code, void *context);
/* Bytes scanned of bytes total. */
typedef void (*NDDProgressCallback)(int64_t done, int64_t total, void *context);

/* Sends start. When the scanner accepts, opens the notification connection
 * and runs the notification loop in the calling thread, calling the three
 * callbacks from it; returns 0 once the scanner ends the stream (or stop
 * closed it). A refused start returns the scanner's result without opening
 * the notification connection; when that connection cannot be opened, stop
 * is sent and the connect's system error is returned. `reserved` is 0.
 * One scan at a time per process. */
DEVLINK_API uint32_t NDDStartScan(NetConnection *control, int reserved, NDDFileCallback onFile,
                                  NDDErrorCallback onError, NDDProgressCallback onProgress, void *context);

/* Sends stop; once the answer arrived, closes the control connection and
 * the running scan's notification connection (which ends the loop). */
DEVLINK_API uint32_t NDDStopScan(NetConnection *control);
DEVLINK_API uint32_t NDDPauseScan(NetConnection *control);
DEVLINK_API uint32_t NDDResumeScan(NetConnection *control);

/* Asks the scanner to delete one file it restored (phone path). Paths
 * outside its restore folder are refused with an error result. */
DEVLINK_API uint32_t NDDEraseFile(NetConnection *control, const char *phonePath);

DEVLINK_EXTERN_C_END

#endif

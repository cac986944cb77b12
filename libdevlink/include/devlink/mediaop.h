#ifndef DEVLINK_MEDIAOP_H
#define DEVLINK_MEDIAOP_H

/* The agent's media catalogue on the media channel (port 10241): listings
 * of images, music and videos as chains of MediaBean, and adding a file to
 * or removing one from the agent's index.
 *
 * Results: 0, a DEVLINK_ERR_* framing code, a system error number of a
 * failed transfer, or the agent's result. These requests do not take the
 * connection's lock: one thread at a time uses the media channel. */

#include <stddef.h>
#include <stdint.h>

#include "devlink/export.h"
#include "devlink/netlink.h"

DEVLINK_EXTERN_C_BEGIN

/* One listed item. Records after the caller's head and their three texts are
 * allocated by libdevlink and released with DevlinkFree (or all at once with
 * MediaBeanFreeChain). */
typedef struct MediaBean {
    uint32_t type;      /* the agent's media type code, passed through */
    char *thumbPath;    /* phone path of the thumbnail, "" when none */
    int64_t duration;   /* whole seconds, 0 when unknown */
    char *path;         /* phone path of the item */
    int64_t size;       /* bytes */
    char *name;         /* display name */
    struct MediaBean *next;
} MediaBean;

/* List the agent's images / music / videos: the items are appended to the
 * chain that starts at `head` (a zeroed record of the caller) and *count is
 * set to their number. On failure nothing is linked and *count is untouched. */
DEVLINK_API uint32_t NMCListImages(NetConnection *conn, MediaBean *head, uint32_t *count);
DEVLINK_API uint32_t NMCListMusics(NetConnection *conn, MediaBean *head, uint32_t *count);
DEVLINK_API uint32_t NMCListVideo(NetConnection *conn, MediaBean *head, uint32_t *count);

/* Add a phone file to / remove it from the agent's index of that kind. */
DEVLINK_API uint32_t NMCAddImage(NetConnection *conn, const char *path);
DEVLINK_API uint32_t NMCAddMusic(NetConnection *conn, const char *path);
DEVLINK_API uint32_t NMCAddIVideo(NetConnection *conn, const char *path);
DEVLINK_API uint32_t NMCDelImage(NetConnection *conn, const char *path);
DEVLINK_API uint32_t NMCDelMusic(NetConnection *conn, const char *path);
DEVLINK_API uint32_t NMCDelIVideo(NetConnection *conn, const char *path);

/* Decodes a listing payload and appends one record per complete item to the
 * chain at `head`. Each item: type (u32), thumbnail text + NUL, duration
 * (i64), path text + NUL, size (i64), name text + NUL, little-endian. An item
 * that runs past `length` ends the decoding; the items before it stay.
 * Returns the number of records linked. */
DEVLINK_API int ParseMediaBeanFromBytes(MediaBean *head, const void *bytes, size_t length);

/* Releases every record after `head` with its texts and sets head->next to
 * NULL; the head itself belongs to the caller. */
DEVLINK_API void MediaBeanFreeChain(MediaBean *head);

DEVLINK_EXTERN_C_END

#endif

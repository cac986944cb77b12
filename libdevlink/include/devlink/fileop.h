#ifndef DEVLINK_FILEOP_H
#define DEVLINK_FILEOP_H

/* Remote file access on the agent's file channel (port 10240).
 *
 * Every operation but NFCFileRefDelete is one request and its answer under
 * the connection's lock. Results: 0, a DEVLINK_ERR_* framing code, a system
 * error number of a failed transfer (then stored in the connection), or the
 * phone's error number from the answer (the connection stays healthy). */

#include <stdint.h>

#include "devlink/export.h"
#include "devlink/netlink.h"

DEVLINK_EXTERN_C_BEGIN

/* Origins of NFCFileRefSeek. */
#define NFC_SEEK_SET 0u
#define NFC_SEEK_CUR 1u
#define NFC_SEEK_END 2u

/* An open phone file: made by NFCFileRefOpen, released by NFCFileRefClose. */
typedef struct NFCFileRef {
    uint32_t handle;  /* the agent's handle (never 0 for an open file) */
    int64_t position; /* where the next read or write goes */
} NFCFileRef;

/* Opens the phone file `path` with a stdio mode text ("rb"). On success *out
 * is a new record at position 0; on any failure *out is NULL. */
DEVLINK_API uint32_t NFCFileRefOpen(NetConnection *conn, const char *path, const char *mode,
                                    NFCFileRef **out);

/* Reads up to *count bytes at the record's position into buffer; *count
 * becomes the number read (0 at end of file) and the position advances by it. */
DEVLINK_API uint32_t NFCFileRefRead(NetConnection *conn, NFCFileRef *file, void *buffer,
                                    uint32_t *count);

/* Reading ahead, for a caller that reads a file in order. The agent answers
 * requests in the order they came, so several reads may be on the wire at
 * once and the link never waits for the next request. The caller holds the
 * connection's lock (NetConnectionLock) from its first NFCFileRefSendRead
 * until it has received every answer it asked for, even after a failure
 * (unless the connection itself failed), so the stream stays in step for
 * the next exchange. Neither call moves the record's position.
 *
 * NFCFileRefSendRead asks for `count` bytes at `position`.
 * NFCFileRefReceiveRead takes the oldest unanswered read's answer: *count
 * is the count that read asked for and becomes the number received (a
 * NULL buffer with *count 0 drops the answer's bytes). Results as for
 * NFCFileRefRead. */
DEVLINK_API uint32_t NFCFileRefSendRead(NetConnection *conn, const NFCFileRef *file, int64_t position,
                                        uint32_t count);
DEVLINK_API uint32_t NFCFileRefReceiveRead(NetConnection *conn, void *buffer, uint32_t *count);

/* The same answer taken in parts, for a caller that writes each part while
 * it is still in the processor's cache instead of gathering a whole large
 * answer first. NFCFileRefReceiveReadBegin takes the oldest unanswered
 * read's header (`asked` is the count that read asked for); on success
 * answer->left is the number of bytes the answer carries for the caller
 * (at most asked). An answer with the phone's error has its bytes dropped
 * and gives that error. NFCFileRefReceiveReadPart receives the next `count`
 * bytes (at most answer->left) into buffer, or drops them when buffer is
 * NULL; bytes an answer carries beyond what was asked are dropped after its
 * last part. Results as for NFCFileRefRead. */
typedef struct NFCReadAnswer {
    uint32_t left;    /* bytes still to be taken by the caller */
    uint32_t surplus; /* bytes beyond the count asked, dropped at the end */
} NFCReadAnswer;
DEVLINK_API uint32_t NFCFileRefReceiveReadBegin(NetConnection *conn, uint32_t asked, NFCReadAnswer *answer);
DEVLINK_API uint32_t NFCFileRefReceiveReadPart(NetConnection *conn, NFCReadAnswer *answer, void *buffer,
                                               uint32_t count);

/* Writes count bytes at the record's position; the position advances by count. */
DEVLINK_API uint32_t NFCFileRefWrite(NetConnection *conn, NFCFileRef *file, const void *bytes,
                                     uint32_t count);

/* Asks the agent for the file's position (the record's position is unchanged). */
DEVLINK_API uint32_t NFCFileRefTell(NetConnection *conn, NFCFileRef *file, int64_t *position);

/* Moves the agent's position (origin NFC_SEEK_*), then sets the record's
 * position from a tell (to `offset` if the tell fails). Seeking 0 from the
 * end and telling gives the file's size. */
DEVLINK_API uint32_t NFCFileRefSeek(NetConnection *conn, NFCFileRef *file, int64_t offset,
                                    uint32_t origin);

/* Closes the phone file and releases the record, whatever the outcome. */
DEVLINK_API uint32_t NFCFileRefClose(NetConnection *conn, NFCFileRef *file);

/* Does nothing and returns 0; *deleted is left as the caller set it. */
DEVLINK_API uint32_t NFCFileRefDelete(NetConnection *conn, const char *path, int *deleted);

DEVLINK_EXTERN_C_END

#endif

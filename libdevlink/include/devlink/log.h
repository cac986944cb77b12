#ifndef DEVLINK_LOG_H
#define DEVLINK_LOG_H

/* libdevlink's leveled diagnostic log. Silent until a file is opened; every
 * call is safe without one. Not locked: open and close it before and after
 * the work it records. */

#include <stdint.h>
#include <stdio.h>

#include "devlink/export.h"

DEVLINK_EXTERN_C_BEGIN

/* Levels in use. */
#define DEVLINK_LOG_PROGRESS 2u
#define DEVLINK_LOG_REDIRECT 8u
#define DEVLINK_LOG_FORK 128u
#define DEVLINK_LOG_DEFAULT_LEVELS 0x3FEu

/* mode 1 truncates, anything else appends. *error receives errno (0 when
 * opened). Returns the open file or NULL. */
DEVLINK_API FILE *log_open(const char *path, int mode, int *error);
/* As log_open with the file in $HOME ("HOME/name"), or `name` alone when
 * HOME is not set. */
DEVLINK_API FILE *log_open_default(const char *name, int mode, int *error);
/* Returns the previous mask. */
DEVLINK_API uint32_t log_set_levels(uint32_t mask);
/* Writes the formatted text (no line end added) when `level` shares a bit
 * with the mask and a file is open; returns the characters written, else 0. */
DEVLINK_API int log_redirect(uint32_t level, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* Both return the failure status: 1 after any failed write or close. */
DEVLINK_API int log_flush(void);
DEVLINK_API int log_close(void);

DEVLINK_EXTERN_C_END

#endif

#ifndef DEVLINK_TRACE_H
#define DEVLINK_TRACE_H

/* libdevlink's diagnostics (short fixed texts) go to standard output until
 * the application installs a sink, for instance to write them into its own
 * log. The sink gets each text as it would have been printed, line end
 * included, on the thread that printed it; it must not call libdevlink. */

#include "devlink/export.h"

DEVLINK_EXTERN_C_BEGIN

typedef void (*DevlinkTraceSink)(void *context, const char *text);

/* NULL sends the texts to standard output again. */
DEVLINK_API void DevlinkSetTraceSink(DevlinkTraceSink sink, void *context);

DEVLINK_EXTERN_C_END

#endif

#ifndef HANDSET_TRACE_H
#define HANDSET_TRACE_H

/* libhandset's diagnostics (short fixed texts) go to standard output (a
 * few to standard error) until the application installs a sink, for
 * instance to write them into its own log. The sink gets each text as it
 * would have been printed, line end included, on the thread that printed
 * it; it must not call libhandset. */

#include "handset/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*AnTraceSink)(void *context, const char *text);

/* NULL sends the texts to the standard streams again. */
HANDSET_API void AnSetTraceSink(AnTraceSink sink, void *context);

#ifdef __cplusplus
}
#endif

#endif

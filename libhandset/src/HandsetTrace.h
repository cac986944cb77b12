#ifndef HANDSET_HANDSET_TRACE_H
#define HANDSET_HANDSET_TRACE_H

namespace handset {

// One diagnostic text through the library's sink (see handset/trace.h);
// without a sink, trace prints to standard output and traceError to
// standard error.
void trace(const char *format, ...) __attribute__((format(printf, 1, 2)));
void traceError(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace handset

#endif

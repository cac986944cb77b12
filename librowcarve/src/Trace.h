// The carver's diagnostics, through the sink the application may install.
#ifndef ROWCARVE_TRACE_H
#define ROWCARVE_TRACE_H

namespace rowcarve {

// One text to standard error, or to the installed sink.
void traceError(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace rowcarve

#endif

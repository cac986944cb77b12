#ifndef DEVLINK_DEVLINK_TRACE_H
#define DEVLINK_DEVLINK_TRACE_H

namespace devlink {

// Prints one diagnostic text through the library's sink (see devlink/trace.h).
void trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace devlink

#endif

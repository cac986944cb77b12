/*
 * Routes libdevlink's printf-style trace lines to one shared DeviceTrace, whose output a caller
 * can redirect with DevlinkSetTraceSink.
 */
#include "devlink/trace.h"

#include "DevlinkTrace.h"
#include "devicetrace/DeviceTrace.h"

namespace {
devicetrace::DeviceTrace &libraryTrace() {
    // A function-local static, so it is built on first use, whichever trace call comes first.
    static devicetrace::DeviceTrace trace;
    return trace;
}
} // namespace

namespace devlink {

void trace(const char *format, ...) {
    va_list args;
    va_start(args, format);
    libraryTrace().print(devicetrace::DeviceTrace::Stream::Output, format, args);
    va_end(args);
}

} // namespace devlink

void DevlinkSetTraceSink(DevlinkTraceSink sink, void *context) { libraryTrace().setSink(sink, context); }

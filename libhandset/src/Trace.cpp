/*
 * Sends the library's trace and error messages through one shared DeviceTrace, to its output or
 * error stream. AnSetTraceSink lets the embedding program choose where both streams go.
 */
#include "handset/trace.h"

#include "HandsetTrace.h"
#include "devicetrace/DeviceTrace.h"

namespace {
devicetrace::DeviceTrace &libraryTrace() {
    // A function-local static, built on first use, so a trace from any file finds it constructed.
    static devicetrace::DeviceTrace trace;
    return trace;
}
} // namespace

namespace handset {

void trace(const char *format, ...) {
    va_list args;
    va_start(args, format);
    libraryTrace().print(devicetrace::DeviceTrace::Stream::Output, format, args);
    va_end(args);
}

void traceError(const char *format, ...) {
    va_list args;
    va_start(args, format);
    libraryTrace().print(devicetrace::DeviceTrace::Stream::Error, format, args);
    va_end(args);
}

} // namespace handset

void AnSetTraceSink(AnTraceSink sink, void *context) { libraryTrace().setSink(sink, context); }

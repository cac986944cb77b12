/*
 * Routes the library's error texts through one process-wide DeviceTrace; setRowcarveTraceSink
 * replaces its sink for every later traceError.
 */
#include "Trace.h"

#include "devicetrace/DeviceTrace.h"
#include "rowcarve/rowcarve.h"

namespace rowcarve {
namespace {

devicetrace::DeviceTrace &libraryTrace() {
    // A function-local static is built on first use, so any caller reaches it.
    static devicetrace::DeviceTrace trace;
    return trace;
}

}  // namespace

void traceError(const char *format, ...) {
    va_list args;
    va_start(args, format);
    libraryTrace().print(devicetrace::DeviceTrace::Stream::Error, format, args);
    va_end(args);
}

}  // namespace rowcarve

extern "C" void setRowcarveTraceSink(RowcarveTraceSink sink, void *context) {
    rowcarve::libraryTrace().setSink(sink, context);
}

/*
 * Sends the trace output of both device libraries into the application log, passing each library's
 * name along with the shared log function.
 */
#include "device/SvDeviceTrace.h"

#include <devlink/trace.h>
#include <handset/trace.h>

#include "platform/SvDebug.h"

namespace {
char kDevlink[] = "libdevlink";
char kHandset[] = "libhandset";
} // namespace

void SvDeviceTrace::routeToLog()
{
    DevlinkSetTraceSink(&SvDebug::logLibraryText, kDevlink);
    AnSetTraceSink(&SvDebug::logLibraryText, kHandset);
}


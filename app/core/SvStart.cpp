/*
 * Once the application object exists, this sends analyses to the main queue, routes carver and
 * device traces to the log, then chooses the language.
 */
#include "SvStart.h"

#include "device/SvDeviceTrace.h"
#include "platform/SvCommon.h"
#include "scan/SvAnalysisDispatch.h"

void SvStart::applicationStarted()
{
    SvAnalysisDispatch::useMainQueue();
    SvAnalysisDispatch::routeCarverTraceToLog();
    SvDeviceTrace::routeToLog();
    SvCommon::autoSetLanguage();
}

/*
 * Connects the analysis library's main-thread tasks to the application's main queue, and the
 * carver's trace output to the application log.
 */
#include "scan/SvAnalysisDispatch.h"

#include <dbsift/analysis.h>
#include <rowcarve/rowcarve.h>

#include "platform/SvDebug.h"
#include "platform/SvDispatch.h"

namespace {
char kRowcarve[] = "librowcarve";
}

void SvAnalysisDispatch::useMainQueue()
{
    dbsift::setMainThreadDispatcher(
        [](dbsift::MainThreadTask task) { SvDispatch::mainAsync(std::move(task)); });
}

void SvAnalysisDispatch::routeCarverTraceToLog()
{
    setRowcarveTraceSink(&SvDebug::logLibraryText, kRowcarve);
}

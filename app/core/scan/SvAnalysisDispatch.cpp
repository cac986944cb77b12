#include "scan/SvAnalysisDispatch.h"

#include <dbsift/analysis.h>

#include "platform/SvDispatch.h"

void SvAnalysisDispatch::useMainQueue()
{
    dbsift::setMainThreadDispatcher(
        [](dbsift::MainThreadTask task) { SvDispatch::mainAsync(std::move(task)); });
}

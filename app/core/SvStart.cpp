#include "SvStart.h"

#include "platform/SvCommon.h"
#include "scan/SvAnalysisDispatch.h"

void SvStart::applicationStarted()
{
    SvAnalysisDispatch::useMainQueue();
    SvCommon::autoSetLanguage();
}

/*
 * Maps connection statuses to the screen to show and to the question asked on the results screen,
 * and decides slide direction and whether an update is offered. Every function is static and keeps
 * no state.
 */
#include "SvShellLogic.h"

#include "device/SvConnectState.h"
#include "platform/SvCommon.h"

std::optional<SvScreen> SvShellLogic::screenForStatus(unsigned status)
{
    switch (status) {
    case SvConnectReady:
        return SvScreenSelectToRecover;
    case SvConnectNoDevice:
        return SvScreenNoConnect;
    case SvConnectPrepareFailed:
        return SvScreenFailedDetectDevice;
    case SvConnectDebugOff:
        return SvScreenEnableUsbDebugging;
    case SvConnectUnauthorized:
        return SvScreenNoAuthorized;
    default:
        return std::nullopt;
    }
}

SvStatusQuestion SvShellLogic::questionForStatus(unsigned status)
{
    // Every status but no-device, unknown ones included, gets the connected question.
    if (status == SvConnectNoDevice)
        return {SvQuestionDisconnected, "The device has been disconnected. Please re-connected device and scan "
                                        "it again. Would you like to restart the scan?"};
    return {SvQuestionConnected, "The device is connected. Would you like to restart the scan?"};
}

SvQuestionFlag SvShellLogic::questionClosedBy(unsigned status)
{
    // Always the opposite flag of the one questionForStatus opens for the same status.
    return status == SvConnectNoDevice ? SvQuestionConnected : SvQuestionDisconnected;
}

bool SvShellLogic::slidesFromRight(std::optional<SvScreen> previous, SvScreen next)
{
    // An empty `previous` never equals NoConnect, so the first screen comes from the right only
    // when it is the data display.
    return previous == SvScreenNoConnect || next == SvScreenDataDisplay;
}

bool SvShellLogic::offersUpdate(const QString &offered, const QString &ignored)
{
    // An empty offer is never shown; otherwise it is shown unless compareVersion finds it equal to
    // the ignored version.
    if (offered.isEmpty())
        return false;
    return SvCommon::compareVersion(offered, ignored) != 0;
}

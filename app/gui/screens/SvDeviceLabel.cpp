/*
 * Returns the current phone's upper-case manufacturer, a space and the model, or an empty string.
 */
#include "SvDeviceLabel.h"

#include "device/SvAndDeviceInfo.h"
#include "device/SvHandset.h"

QString svDeviceLabelText()
{
    auto info = SvHandset::currentDeviceInfo();
    if (!info)
        return {};
    return info->manufacturer().toUpper() + QLatin1Char(' ') + info->model();
}

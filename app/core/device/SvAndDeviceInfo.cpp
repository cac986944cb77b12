/*
 * Reads one listener-owned record on every call, turning its fixed-size text fields into strings
 * and its flags into booleans; a null record gives empty strings and false. The static helpers
 * parse a version string into a number and map a manufacturer name to a ROM family.
 */
#include "device/SvAndDeviceInfo.h"

#include <QStringList>

#include <cstdlib>
#include <cstring>

#include "devlink/devlink.h"

namespace {

/* The record's texts are fixed-size fields, not always terminated. */
template <size_t N>
QString fieldText(const char (&field)[N])
{
    return QString::fromUtf8(field, qsizetype(strnlen(field, N)));
}

double leadingNumber(const QString &part)
{
    // strtod reads the leading number and stops at the first other character, so "2-beta" gives 2
    // and text without digits gives 0.
    return std::strtod(part.toLatin1().constData(), nullptr);
}

} // namespace

SvAndDeviceInfo::SvAndDeviceInfo(AndBaseInfo *record) : record_(record) {}

QString SvAndDeviceInfo::osVersion() const
{
    return record_ ? fieldText(record_->version) : QString();
}

QString SvAndDeviceInfo::manufacturer() const
{
    return record_ ? fieldText(record_->manufacturer) : QString();
}

QString SvAndDeviceInfo::model() const
{
    return record_ ? fieldText(record_->model) : QString();
}

QString SvAndDeviceInfo::serial() const
{
    return record_ ? fieldText(record_->serial) : QString();
}

bool SvAndDeviceInfo::authorized() const
{
    // A relaxed load reads the flag the listener may be writing, without ordering any other field.
    return record_ && __atomic_load_n(&record_->authorized, __ATOMIC_RELAXED) != 0;
}

bool SvAndDeviceInfo::connected() const
{
    return record_ && __atomic_load_n(&record_->present, __ATOMIC_RELAXED) != 0;
}

double SvAndDeviceInfo::versionDouble() const
{
    return versionDouble(osVersion());
}

SvRomType SvAndDeviceInfo::romType() const
{
    return romType(manufacturer());
}

double SvAndDeviceInfo::versionDouble(const QString &version)
{
    QStringList parts = version.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return 0;
    if (parts.size() == 1)
        return leadingNumber(parts[0]);
    // Parts after the second are ignored and empty parts were skipped, so "8.1.0" gives 8 + 0.1 =
    // 8.1 and "9..1" gives 9.1.
    return leadingNumber(parts[0]) + leadingNumber(parts[1]) / 10.0;
}

SvRomType SvAndDeviceInfo::romType(const QString &manufacturer)
{
    QString upper = manufacturer.toUpper();
    if (upper == QLatin1String("XIAOMI"))
        return SvRomXiaomi;
    if (upper == QLatin1String("HUAWEI"))
        return SvRomHuawei;
    if (upper == QLatin1String("SAMSUNG"))
        return SvRomSamsung;
    return SvRomOther;
}

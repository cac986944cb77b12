/*
 * Well-known folders, version comparison and short texts. location maps codes 0–10 to Qt's
 * standard user folders and creates them, 11 to a created temporary folder named by the
 * application's identifier, and 12–15 to the application folders. Version comparison reads up to
 * four dot-separated numbers.
 */
#include <QDir>
#include <QMutex>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

#include "platform/SvAppFolders.h"
#include "platform/SvCommon.h"

namespace {

/* The user folders of codes 0 to 10. */
constexpr QStandardPaths::StandardLocation kUserFolders[] = {
    QStandardPaths::ApplicationsLocation,  /* 0 */
    QStandardPaths::GenericDataLocation,   /* 1 application data */
    QStandardPaths::GenericCacheLocation,  /* 2 */
    QStandardPaths::DesktopLocation,       /* 3 */
    QStandardPaths::DownloadLocation,      /* 4 */
    QStandardPaths::FontsLocation,         /* 5 */
    QStandardPaths::HomeLocation,          /* 6 */
    QStandardPaths::MoviesLocation,        /* 7 */
    QStandardPaths::MusicLocation,         /* 8 */
    QStandardPaths::PicturesLocation,      /* 9 */
    QStandardPaths::GenericConfigLocation, /* 10 preferences */
};
constexpr int kTemporaryFolder = 11;

QString created(const QString &path)
{
    // The result of mkpath is not checked; the path is returned either way.
    if (!path.isEmpty())
        QDir().mkpath(path);
    return path;
}

/* A version part's leading digits; 0 without any. */
qulonglong leadingNumber(const QString &part)
{
    qulonglong value = 0;
    for (QChar c : part) {
        // isDigit also accepts digits of other scripts, so the second test keeps only ASCII
        // digits. For example, "12rc3" gives 12.
        if (!c.isDigit() || c.unicode() > '9')
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

QString SvCommon::location(int code)
{
    if (code >= 0 && code < int(std::size(kUserFolders)))
        return created(QStandardPaths::writableLocation(kUserFolders[code]));
    switch (code) {
    case kTemporaryFolder:
        return created(QDir::tempPath() + QLatin1Char('/') + SvAppFolders::identifier());
    case 12:
        return SvAppFolders::root();
    case 13:
        return SvAppFolders::bin();
    case 14:
        return SvAppFolders::resources();
    case 15:
        return SvAppFolders::lib();
    default:
        return {};
    }
}

QString SvCommon::uniqueTempLocation()
{
    return created(location(kTemporaryFolder) + QLatin1Char('/') +
                   QUuid::createUuid().toString(QUuid::WithoutBraces));
}

int SvCommon::compareVersion(const QString &a, const QString &b)
{
    QStringList left = a.split(QLatin1Char('.'));
    QStringList right = b.split(QLatin1Char('.'));
    for (int i = 0; i < 4; i++) {
        qulonglong l = i < left.size() ? leadingNumber(left[i]) : 0;
        qulonglong r = i < right.size() ? leadingNumber(right[i]) : 0;
        if (l != r)
            return l > r ? 1 : -1;
    }
    return 0;
}

int SvCommon::versionSort(const QString &a, const QString &b)
{
    // Negated so that a newer a sorts first: compareVersion gives 1, and the sort key is -1.
    return -compareVersion(a, b);
}

QString SvCommon::secondsToString(uint64_t seconds, bool withHour)
{
    // With hours, 3725 s gives "01:02:05"; without them minutes are not capped, so 3725 s gives
    // "62:05".
    if (withHour)
        return QString::asprintf("%02llu:%02i:%02i", (unsigned long long)(seconds / 3600),
                                 int(seconds % 3600 / 60), int(seconds % 60));
    return QString::asprintf("%02llu:%02i", (unsigned long long)(seconds / 60), int(seconds % 60));
}

QString SvCommon::sizeToString(uint64_t bytes)
{
    // Units step by 1024. For example, 1536 bytes give "1.50 KB" and 1048576 bytes give "1.00 MB".
    if (bytes < 1024)
        return QString::asprintf("%llu B", (unsigned long long)bytes);
    if (bytes < 1048576)
        return QString::asprintf("%.2f KB", bytes / 1024.0);
    if (bytes < 1073741824)
        return QString::asprintf("%.2f MB", bytes / 1048576.0);
    return QString::asprintf("%.2f GB", bytes / 1073741824.0);
}

QString SvCommon::dotsString()
{
    static QMutex mutex;
    static int counter = 3;
    QMutexLocker lock(&mutex);
    // Starting from 3, successive calls give 1, 2, 3, 1, …, that is ".", "..", "...".
    counter = counter % 3 + 1;
    return QString(counter, QLatin1Char('.'));
}

QString SvCommon::osVersion()
{
    QString version = QSysInfo::productVersion();
    // QSysInfo reports "unknown" when it cannot tell, which becomes an empty string here.
    return version == QLatin1String("unknown") ? QString() : version;
}

QString SvCommon::appName()
{
    return QStringLiteral("Phone Salvage");
}

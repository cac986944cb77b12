#include "export/SvExportNames.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "results/SvDataItem.h"

namespace {

/* File systems take 255 bytes per name; the rest is room for " (n)". */
constexpr qsizetype kMaxNameBytes = 240;
/* A longer "extension" is just part of a long name. */
constexpr qsizetype kMaxExtensionBytes = 32;
/* Enough for any real export; the limit only ends a hopeless search. */
constexpr int kMaxSuffix = 100000;

qsizetype utf8Size(const QString &text)
{
    return text.toUtf8().size();
}

/* Cut whole characters (never half a surrogate pair) until it fits. */
QString cutToBytes(QString text, qsizetype maxBytes)
{
    while (!text.isEmpty() && utf8Size(text) > maxBytes) {
        text.chop(1);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

QString withSuffix(const QString &base, const QString &extension, int n)
{
    QString name = n > 1 ? QStringLiteral("%1 (%2)").arg(base).arg(n) : base;
    return extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
}

} // namespace

QString SvSafeFileName(const QString &pathOrName)
{
    QString name = pathOrName.section(QLatin1Char('/'), -1);
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("unnamed");
    if (utf8Size(name) <= kMaxNameBytes)
        return name;

    auto [base, extension] = SvSplitFileName(name);
    if (extension.isEmpty() || utf8Size(extension) > kMaxExtensionBytes)
        return cutToBytes(name, kMaxNameBytes);
    return cutToBytes(base, kMaxNameBytes - utf8Size(extension) - 1) + QLatin1Char('.') + extension;
}

QString SvCreateFreeFile(const QString &folder, const QString &safeName)
{
    auto [base, extension] = SvSplitFileName(safeName);
    for (int n = 1; n <= kMaxSuffix; ++n) {
        QString path = QDir(folder).filePath(n == 1 ? safeName : withSuffix(base, extension, n));
        /* O_EXCL: the name is ours only if nothing, not even a dangling
         * link, was there. */
        int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

QString SvMakeExportFolder(const QString &parent, const QDateTime &now)
{
    if (parent.isEmpty() || !QDir().mkpath(parent))
        return {};
    QString base = QStringLiteral("PSV_Export_") + now.toString(QStringLiteral("yyyyMMddHHmmss"));
    for (int n = 1; n <= kMaxSuffix; ++n) {
        QString path = QDir(parent).filePath(withSuffix(base, QString(), n));
        if (::mkdir(QFile::encodeName(path).constData(), 0755) == 0)
            return QDir::cleanPath(path);
        if (errno != EEXIST)
            return {};
    }
    return {};
}

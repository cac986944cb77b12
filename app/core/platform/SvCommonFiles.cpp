/*
 * File helpers built on QFileInfo, QDir, QFile and QMimeDatabase. An empty path gives false, 0, an
 * empty string or SvFileOther instead of touching the file system.
 */
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include "platform/SvCommon.h"

bool SvCommon::fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool SvCommon::directoryExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

uint64_t SvCommon::fileSize(const QString &path)
{
    QFileInfo info(path);
    // Only regular files have a size here; directories and missing paths give 0.
    return fileExists(path) ? uint64_t(info.size()) : 0;
}

bool SvCommon::createFile(const QString &path)
{
    // Missing parent folders are created first; an existing file is truncated to empty.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool SvCommon::createDirectory(const QString &path)
{
    return !path.isEmpty() && QDir().mkpath(path);
}

bool SvCommon::removeFileOrDir(const QString &path)
{
    QFileInfo info(path);
    // A dangling link does not exist but is still removed, since isSymLink() keeps it.
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return false;
    /* A link is removed itself, never what it points to. */
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

void SvCommon::openDirWithFiles(const QStringList &paths)
{
    /* Desktop file managers differ in selecting files; opening the folder
     * of the first file works everywhere. */
    if (paths.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath()));
}

QString SvCommon::md5FromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The hash reads the whole file from the device; a read failure gives an empty string instead
    // of a partial digest.
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex()).toUpper();
}

SvFileType SvCommon::typeOfFile(const QString &path)
{
    if (!fileExists(path))
        return SvFileOther;
    // The type is matched by content. Image wins over video, video over audio, and any type the
    // MIME database derives from text/plain counts as text.
    QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (type.name().startsWith(QLatin1String("image/")))
        return SvFileImage;
    if (type.name().startsWith(QLatin1String("video/")))
        return SvFileMovie;
    if (type.name().startsWith(QLatin1String("audio/")))
        return SvFileAudio;
    if (type.inherits(QStringLiteral("text/plain")))
        return SvFileText;
    return SvFileOther;
}

/*
 * Appends timestamped lines to a log file in the user's state folder and keeps a microsecond
 * stopwatch. Both share one static LogState under a single mutex. The file is opened on the first
 * line written after start or after closeLog, and is truncated then if it exceeds kLogLimit. The
 * four-argument log and logLibraryText only build message text and pass it to the one-argument
 * log.
 */
#include "platform/SvDebug.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <chrono>

#include "platform/SvAppFolders.h"

namespace {

struct LogState {
    QMutex mutex;
    QFile file;
    // Stopwatch readings in microseconds since the epoch.
    uint64_t timeStart = 0;
    uint64_t timeEnd = 0;
    uint64_t timeElapsed = 0;
};

LogState &state()
{
    static LogState s;
    return s;
}

uint64_t nowMicroseconds()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

/* Opens the log under the size rule; the caller holds the lock. */
void openLocked(LogState &s)
{
    QString path = SvDebug::logFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFileInfo info(path);
    // For example, an 11 MiB log is truncated and a 5 MiB one is appended to. The size is checked
    // only when the file is opened, not while it grows.
    bool fresh = !info.exists() || info.size() > SvDebug::kLogLimit;
    s.file.setFileName(path);
    // If the open fails, the file stays closed and the next line tries to open it again.
    if (!s.file.open(fresh ? QIODevice::WriteOnly | QIODevice::Truncate
                           : QIODevice::WriteOnly | QIODevice::Append))
        return;
    // Only an appended, non-empty log gets the blank-line separator.
    if (s.file.size() > 0) {
        /* Separates this run from the last. */
        s.file.write("\n\n");
        s.file.flush();
    }
}

} // namespace

QString SvDebug::logFilePath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset or relative XDG_STATE_HOME falls back to ~/.local/state.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QLatin1Char('/') + SvAppFolders::identifier() + QStringLiteral("/log");
}

void SvDebug::closeLog()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.file.close();
}

void SvDebug::log(const QString &text)
{
    QString line = QStringLiteral("[%1]-----[%2]\n")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), text);
    QByteArray bytes = line.toUtf8();
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.file.isOpen())
        openLocked(s);
    if (!s.file.isOpen())
        return; /* log writing reports no errors */
    s.file.write(bytes);
    s.file.flush();
}

void SvDebug::log(const QString &text, const char *sourceFile, const char *function, int line)
{
    log(QStringLiteral("%1][%2][%3]-----[%4")
            .arg(QFileInfo(QString::fromUtf8(sourceFile)).fileName(), QString::fromUtf8(function))
            .arg(line)
            .arg(text));
}

void SvDebug::logLibraryText(void *library, const char *text)
{
    const QString trimmed = QString::fromUtf8(text).trimmed();
    // Whitespace-only text writes no line.
    if (!trimmed.isEmpty())
        log(trimmed, static_cast<const char *>(library), "trace", 0);
}

void SvDebug::timeStart()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.timeStart = nowMicroseconds();
}

uint64_t SvDebug::timeElapsedWithoutReset()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.timeEnd = nowMicroseconds();
    // Keeps timeStart, so repeated calls all measure from the same start.
    s.timeElapsed = s.timeEnd - s.timeStart;
    return s.timeElapsed;
}

uint64_t SvDebug::timeElapsed()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.timeElapsed = nowMicroseconds() - s.timeStart;
    // Zeroes the start, so the next measurement needs timeStart first.
    s.timeStart = 0;
    s.timeEnd = 0;
    return s.timeElapsed;
}

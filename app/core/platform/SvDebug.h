#ifndef SV_DEBUG_H
#define SV_DEBUG_H

/* The application log and a microsecond stopwatch. The log is the file
 * "log" in the user's state folder ($XDG_STATE_HOME/phone-salvage, else
 * ~/.local/state/phone-salvage): the application folder is often
 * read-only once installed. A log larger than 10 MiB is started afresh at
 * the first use; each line reads
 *   [yyyy-MM-dd HH:mm:ss]-----[file][function][line]-----[message]
 * and is flushed at once. Lines may come from any thread. */

#include <QString>

#include <cstdint>

#include "SvExport.h"

class SV_API SvDebug {
public:
    static constexpr qint64 kLogLimit = 10 * 1024 * 1024;

    static void log(const QString &text);
    static void log(const QString &text, const char *sourceFile, const char *function, int line);

    /* A device library's trace sink (their setters take this C signature):
     * context is the library's name as a C string; each text becomes one
     * line "[library][trace][0]-----[text]" without its line end. */
    static void logLibraryText(void *library, const char *text);

    static QString logFilePath();
    /* Closes the log; the next line opens it again under the size rule
     * (tests, or after the state folder changed). */
    static void closeLog();

    /* Stopwatch in microseconds since the epoch. */
    static void timeStart();
    static uint64_t timeElapsedWithoutReset();
    static uint64_t timeElapsed();
};

#define SV_LOG(text) SvDebug::log((text), __FILE__, __func__, __LINE__)

#endif

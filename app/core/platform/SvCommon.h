#ifndef SV_COMMON_H
#define SV_COMMON_H

/* Shared helpers of the application: the user-interface language and the
 * translation of texts, well-known folders, version comparison, time and
 * size texts, file helpers, file type and image helpers. */

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "SvExport.h"

/* Posted (no user information) after a language switch. */
inline constexpr const char *SvLanguageChanged = "SvLanguageChanged";

/* Language identifiers. */
enum SvLanguageId {
    SvLanguageEnglish = 1033,
    SvLanguageGerman = 1031,
    SvLanguageSpanish = 1034,
    SvLanguageFrench = 1036,
    SvLanguageJapanese = 1041,
    SvLanguagePortuguese = 1046,
    SvLanguageRussian = 1049,
    SvLanguageChinese = 2052
};

/* typeOfFile codes. */
enum SvFileType { SvFileOther = 0, SvFileImage = 1, SvFileAudio = 2, SvFileMovie = 3, SvFileText = 4 };

/* colorTypeOfImage codes. */
enum SvColorType { SvColorOther = 0, SvColorBlack = 1, SvColorWhite = 2, SvColorTransparent = 3 };

class SV_API SvCommon {
public:
    /* ---- Language ---- */
    /* Chooses the language at start from the stored choice, else the
     * system's first preferred language. */
    static void autoSetLanguage();
    /* The same choice with the system's preferred languages given. */
    static void autoSetLanguage(const QStringList &preferredLanguages);
    /* Switches when the language's folder exists in Resources: reloads the
     * table, rebuilds the configuration, stores the choice, posts
     * SvLanguageChanged. Returns whether it switched. */
    static bool setLanguage(int identifier);
    static int languageId();
    static QString languageString(); /* the name that selects the configuration section */
    static QString languageDir();    /* the folder of the current table; empty before a choice */
    /* The current table's text for an English key; the key when missing. */
    static QString localized(const char *key);
    static QString localized(const QString &key);

    /* ---- Folders ---- */
    /* Folder of a code 0-15 (created when missing for the user folders and
     * the temporary folder); empty for any other code. */
    static QString location(int code);
    /* A new, created folder inside the application's temporary folder. */
    static QString uniqueTempLocation();

    /* ---- Versions ---- */
    /* 1, 0 or -1 over the first four dot-separated numbers. */
    static int compareVersion(const QString &a, const QString &b);
    /* Sort order from the newest to the oldest: -1 when a is newer. */
    static int versionSort(const QString &a, const QString &b);

    /* ---- Texts ---- */
    static QString secondsToString(uint64_t seconds, bool withHour);
    static QString sizeToString(uint64_t bytes);
    /* The next of ".", "..", "..." (a process-wide counter). */
    static QString dotsString();
    static QString osVersion();
    static QString appName();

    /* ---- Files ---- */
    static bool fileExists(const QString &path);
    static bool directoryExists(const QString &path);
    static uint64_t fileSize(const QString &path);
    static bool createFile(const QString &path);
    static bool createDirectory(const QString &path);
    static bool removeFileOrDir(const QString &path);
    static void openDirWithFiles(const QStringList &paths);
    /* MD5 of the content as 32 upper-case hexadecimal digits; empty when
     * the file cannot be read. */
    static QString md5FromFile(const QString &path);
    /* Classed by content, not by name. */
    static SvFileType typeOfFile(const QString &path);

    /* ---- Images ---- */
    /* Largest width and height over all images a file holds (0 by 0 when
     * none can be read). */
    static QSize sizeOfImage(const QString &path);
    static QSize sizeOfImage(const QImage &image);
    /* The size fitted into the rectangle at the origin, never enlarged,
     * centred on the free axis. */
    static QRectF maxProportionalRectWithSize(const QSizeF &size, const QRectF &rect);
    static SvColorType colorTypeOfImage(const QImage &image);
};

/* Short form of SvCommon::localized for user-interface texts. */
inline QString SvTr(const char *englishKey)
{
    return SvCommon::localized(englishKey);
}

#endif

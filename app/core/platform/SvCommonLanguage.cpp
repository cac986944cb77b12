/*
 * Holds the user-interface language: its identifier, its Resources folder and its loaded
 * QTranslator, all under one mutex. setLanguage builds the new table outside the lock and swaps it
 * in. It then refreshes the configuration, stores the folder as the user's choice and posts
 * SvLanguageChanged. autoSetLanguage picks the stored folder if it still exists, otherwise the
 * first preferred system language.
 */
#include <QDir>
#include <QLocale>
#include <QMutex>
#include <QTranslator>

#include <memory>

#include "platform/SvAppFolders.h"
#include "platform/SvCommon.h"
#include "platform/SvConfig.h"
#include "platform/SvNotificationCenter.h"
#include "platform/SvUserDefaults.h"

namespace {

struct Language {
    int identifier;
    const char *folder; /* in Resources; holds the string table */
    const char *name;   /* selects the configuration section */
    const char *code;   /* two-letter code chosen at start; nullptr: never */
};

/* English is first: the fallback for unknown identifiers and codes. */
constexpr Language kLanguages[] = {
    {SvLanguageEnglish, "en", "English", nullptr},
    {SvLanguageGerman, "de", "German", "de"},
    {SvLanguageSpanish, "es", "Spanish", "es"},
    {SvLanguageFrench, "fr", "French", "fr"},
    {SvLanguageJapanese, "ja", "Japanese", "ja"},
    {SvLanguagePortuguese, "pt-PT", "Portuguese", "pt"},
    {SvLanguageRussian, "ru", "Russian", "ru"},
    {SvLanguageChinese, "zh-Hans", "English", nullptr},
};

const Language &languageOf(int identifier)
{
    // Unknown identifiers fall back to the first entry, English.
    for (const Language &language : kLanguages)
        if (language.identifier == identifier)
            return language;
    return kLanguages[0];
}

int identifierOfCode(const QString &code)
{
    // Entries without a code are never chosen here; English is still reached as the fallback.
    for (const Language &language : kLanguages)
        if (language.code && code == QLatin1String(language.code))
            return language.identifier;
    return SvLanguageEnglish;
}

const char *const kTableName = "Localizable.qm";
const char *const kTableContext = "PhoneSalvage";

struct LanguageState {
    QMutex mutex;
    int identifier = SvLanguageEnglish;
    QString folder;
    std::unique_ptr<QTranslator> table;
};

LanguageState &state()
{
    static LanguageState s;
    return s;
}

bool languageFolderExists(const QString &folder)
{
    return !folder.isEmpty() && QDir(SvAppFolders::resources() + QLatin1Char('/') + folder).exists();
}

} // namespace

void SvCommon::autoSetLanguage()
{
    autoSetLanguage(QLocale::system().uiLanguages());
}

void SvCommon::autoSetLanguage(const QStringList &preferredLanguages)
{
    // The stored value is a folder name. Only its first two letters pick the language, so "pt-PT"
    // gives "pt", Portuguese, and "de-DE" gives German.
    QString code = SvUserDefaults::value(SvUserDefaults::kLanguage).toString();
    if (!languageFolderExists(code)) {
        code.clear();
        if (!preferredLanguages.isEmpty())
            code = preferredLanguages.first().left(2).toLower();
    }
    setLanguage(identifierOfCode(code.left(2)));
}

bool SvCommon::setLanguage(int identifier)
{
    const Language &language = languageOf(identifier);
    QString folder = QLatin1String(language.folder);
    // A language whose folder is missing leaves every state unchanged.
    if (!languageFolderExists(folder))
        return false;
    auto table = std::make_unique<QTranslator>();
    /* A folder without a readable table still switches: every key then
     * shows as itself. */
    (void)table->load(SvAppFolders::resources() + QLatin1Char('/') + folder + QLatin1Char('/') +
                      QLatin1String(kTableName));
    {
        LanguageState &s = state();
        // The old table is destroyed when the new one replaces it, while lookups are held off by
        // the lock.
        QMutexLocker lock(&s.mutex);
        s.identifier = identifier;
        s.folder = folder;
        s.table = std::move(table);
    }
    // Runs after the new identifier is in place and outside the lock.
    SvConfig::refresh();
    SvUserDefaults::setValue(SvUserDefaults::kLanguage, folder);
    SvNotificationCenter::post(QLatin1String(SvLanguageChanged));
    return true;
}

int SvCommon::languageId()
{
    LanguageState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.identifier;
}

QString SvCommon::languageString()
{
    return QLatin1String(languageOf(languageId()).name);
}

QString SvCommon::languageDir()
{
    LanguageState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.folder;
}

QString SvCommon::localized(const char *key)
{
    LanguageState &s = state();
    {
        QMutexLocker lock(&s.mutex);
        if (s.table) {
            QString text = s.table->translate(kTableContext, key);
            // An empty translation counts as missing, so the key itself is shown.
            if (!text.isEmpty())
                return text;
        }
    }
    // The key is taken as UTF-8.
    return QString::fromUtf8(key);
}

QString SvCommon::localized(const QString &key)
{
    return localized(key.toUtf8().constData());
}

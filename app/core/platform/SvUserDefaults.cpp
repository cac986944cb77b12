/*
 * Stores user choices in an INI-format QSettings file in user scope, under the application
 * identifier with the name "settings". Each call builds its own QSettings object, and writes are
 * synced immediately so they reach the file before the call returns.
 */
#include "platform/SvUserDefaults.h"

#include <QSettings>

#include "platform/SvAppFolders.h"

namespace {

/* A fresh object per use, so any thread may read and write. */
QSettings settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, SvAppFolders::identifier(),
                     QStringLiteral("settings"));
}

} // namespace

QVariant SvUserDefaults::value(const char *key)
{
    return settings().value(QLatin1String(key));
}

void SvUserDefaults::setValue(const char *key, const QVariant &value)
{
    QSettings s = settings();
    s.setValue(QLatin1String(key), value);
    s.sync();
}

void SvUserDefaults::remove(const char *key)
{
    QSettings s = settings();
    s.remove(QLatin1String(key));
    s.sync();
}

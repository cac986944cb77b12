#ifndef SV_USERDEFAULTS_H
#define SV_USERDEFAULTS_H

/* The user's stored choices, kept with QSettings in the user's
 * configuration folder ($XDG_CONFIG_HOME/phone-salvage/). */

#include <QString>
#include <QVariant>

#include "SvExport.h"

class SV_API SvUserDefaults {
public:
    /* Keys. */
    static constexpr const char *kLanguage = "Language";                 /* language folder text */
    static constexpr const char *kVersionFirstStart = "VersionFirstStart";
    static constexpr const char *kIgnoredUpdateVersion = "IgnoredUpVer";

    static QVariant value(const char *key);
    static void setValue(const char *key, const QVariant &value);
    static void remove(const char *key);
};

#endif

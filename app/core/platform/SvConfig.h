#ifndef SV_CONFIG_H
#define SV_CONFIG_H

/* The application's configuration: the property list "Config" in
 * Resources. Its "Base Info" dictionary names a site section under "Site";
 * the site section holds one dictionary per language name. The values in
 * force are "Base Info" overlaid with the current language's dictionary of
 * that site (the language wins). Without the file every key is absent. */

#include <QString>
#include <QVariant>

#include "SvExport.h"

class SV_API SvConfig {
public:
    /* The merged value; for a key containing "Url_" a QUrl made from the
     * text. Invalid when absent. */
    static QVariant config(const QString &key);
    static QString version();
    static int siteId();
    /* Reads the file again for the current language. */
    static void refresh();
    /* Whether a configuration file was read. */
    static bool available();
};

#endif

/*
 * Points the application's folder root at a temporary folder holding a freshly written Config
 * plist for one test, and clears it again afterwards.
 */
#include "OnlineTest.h"

#include <QDir>
#include <QFile>

#include "platform/SvAppFolders.h"
#include "platform/SvConfig.h"

TestAppFolder::TestAppFolder(const QByteArray &baseInfoEntries)
{
    QDir().mkpath(dir_.path() + "/Resources/en");
    QDir().mkpath(dir_.path() + "/bin");
    QFile file(dir_.path() + "/Resources/Config");
    file.open(QIODevice::WriteOnly);
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
               "<key>Base Info</key><dict><key>Site</key><string>TestSite</string>\n" +
               baseInfoEntries + "</dict></dict></plist>\n");
    file.close();
    // The root is set before refresh so that the configuration is reread from the new folder.
    SvAppFolders::setRootForTesting(dir_.path());
    SvConfig::refresh();
}

TestAppFolder::~TestAppFolder()
{
    // Clears the root set by the constructor, then rereads the configuration.
    SvAppFolders::setRootForTesting({});
    SvConfig::refresh();
}

QByteArray configEntry(const char *key, const QString &value)
{
    // The value is HTML-escaped so that URLs containing & or < stay valid inside the plist.
    return "<key>" + QByteArray(key) + "</key><string>" + value.toHtmlEscaped().toUtf8() + "</string>\n";
}

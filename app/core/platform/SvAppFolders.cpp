/*
 * Finds the application root from the running program's path, unless a test has set an override.
 * Every other folder is the root plus a fixed suffix.
 */
#include "platform/SvAppFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex s_mutex;
QString s_rootOverride;

QString programRoot()
{
    // Computed once: the link target of /proc/self/exe is the program, and the parent of its
    // folder is the root, so /opt/app/bin/prog gives /opt/app.
    static const QString root = [] {
        QFileInfo program(QStringLiteral("/proc/self/exe"));
        QDir dir = QFileInfo(program.symLinkTarget()).dir();
        dir.cdUp();
        return dir.absolutePath();
    }();
    return root;
}

} // namespace

QString SvAppFolders::root()
{
    QMutexLocker lock(&s_mutex);
    // The override is read under the same mutex that setRootForTesting writes it under.
    return s_rootOverride.isEmpty() ? programRoot() : s_rootOverride;
}

QString SvAppFolders::bin()
{
    return root() + QStringLiteral("/bin");
}

QString SvAppFolders::resources()
{
    return root() + QStringLiteral("/Resources");
}

QString SvAppFolders::lib()
{
    return root() + QStringLiteral("/lib");
}

QString SvAppFolders::identifier()
{
    return QStringLiteral("phone-salvage");
}

void SvAppFolders::setRootForTesting(const QString &root)
{
    QMutexLocker lock(&s_mutex);
    s_rootOverride = root;
}

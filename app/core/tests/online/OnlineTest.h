#ifndef ONLINE_TEST_H
#define ONLINE_TEST_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "TestHttpsServer.h"

#include <ostream>

/* Readable failures for Qt texts. */
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

/* The nginx all online tests share. */
TestHttpsServer &server();

/* A root of an application folder whose Resources/Config is written by the
 * test; the configuration follows it until the object goes. */
class TestAppFolder {
public:
    explicit TestAppFolder(const QByteArray &baseInfoEntries);
    ~TestAppFolder();
    QString root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

/* A plist <key>/<string> pair for TestAppFolder. */
QByteArray configEntry(const char *key, const QString &value);

#endif

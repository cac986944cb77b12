#ifndef TEST_HTTPS_SERVER_H
#define TEST_HTTPS_SERVER_H

/* A real nginx with TLS on a loopback port, for the online tests. The
 * certificate authority and the server certificate are made with the
 * openssl command and the authority is handed to the client through the
 * trusted-CA user default, so verification stays on. Behind "/backend/"
 * a small Python server (test_backend.py) counts, refuses, cuts short and
 * records. nginx cannot take port 0, so a random free port is tried until
 * one binds. */

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class TestHttpsServer {
public:
    /* Starts both servers; throws std::runtime_error when they cannot. */
    TestHttpsServer();
    ~TestHttpsServer();

    QString url(const QString &path) const;
    QString wwwDir() const;
    QString caFile() const;
    /* Writes a file to serve under www; returns its path. */
    QString serve(const QString &relativePath, const QByteArray &content);

    /* nginx's access log, one line per request:
     * METHOD URI "RANGE" STATUS BODY_BYTES_SENT */
    QStringList accessLog() const;
    /* The backend's records of one kind (event, feedback, upload, cut). */
    QList<QJsonObject> records(const QString &kind) const;

private:
    void makeCertificates();
    void startBackend();
    bool startNginx(int port, QString *why);

    QTemporaryDir dir_;
    QProcess backend_;
    QProcess nginx_;
    int backendPort_ = 0;
    int port_ = 0;
};

/* Runs the main thread's events until `done` holds or `ms` passed. */
bool spinUntil(const std::function<bool()> &done, int ms = 20000);

#endif

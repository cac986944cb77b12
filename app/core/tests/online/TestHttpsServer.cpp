/*
 * Runs an HTTPS nginx and a Python backend in one temporary folder for the online tests.
 * Construction makes a throwaway certificate authority and server certificate with openssl and
 * starts the backend to learn its port. It then writes an nginx configuration and retries random
 * listening ports until nginx accepts connections. Tests place files under www, build URLs with
 * url(), and read nginx's access log and the backend's JSON-lines records from that folder.
 * spinUntil runs the event loop while asynchronous clients work.
 */
#include "TestHttpsServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <stdexcept>

namespace {

// Runs a tool to completion within a minute. It throws with the tool's merged output on timeout,
// crash or nonzero exit.
void run(const QString &program, const QStringList &arguments, const QString &workDir)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + " failed: " + process.readAll()).toStdString());
}

// Returns an empty array when the file cannot be opened, e.g. before nginx has logged anything.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Template whose @DIR@, @PORT@ and @BACKEND@ placeholders startNginx fills in. nginx stays in the
// foreground without a master process, so QProcess owns it directly. /slow/ is throttled to 512k,
// and /hop6 reaches /files/hop-target.txt through six 302 redirects. /backend/ is forwarded
// unbuffered to the backend with that prefix stripped.
const char kNginxConfig[] = R"(daemon off;
master_process off;
worker_processes 1;
pid @DIR@/nginx.pid;
error_log @DIR@/error.log info;
events { worker_connections 64; }
http {
  default_type application/octet-stream;
  log_format ranges '$request_method $uri "$http_range" $status $body_bytes_sent';
  access_log @DIR@/access.log ranges;
  client_body_temp_path @DIR@/tmp/body;
  proxy_temp_path @DIR@/tmp/proxy;
  fastcgi_temp_path @DIR@/tmp/fastcgi;
  uwsgi_temp_path @DIR@/tmp/uwsgi;
  scgi_temp_path @DIR@/tmp/scgi;
  server {
    listen 127.0.0.1:@PORT@ ssl;
    ssl_certificate @DIR@/server.pem;
    ssl_certificate_key @DIR@/server.key;
    root @DIR@/www;
    location /slow/ { limit_rate 512k; }
    location = /hop1 { return 302 /files/hop-target.txt; }
    location = /hop2 { return 302 /hop1; }
    location = /hop3 { return 302 /hop2; }
    location = /hop4 { return 302 /hop3; }
    location = /hop5 { return 302 /hop4; }
    location = /hop6 { return 302 /hop5; }
    location /backend/ {
      proxy_pass http://127.0.0.1:@BACKEND@/;
      proxy_buffering off;
    }
  }
}
)";

} // namespace

// Each pass handles events for at most 10 ms. done is checked once more at the end, so the result
// reflects the last pass even after time runs out.
bool spinUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TestHttpsServer::TestHttpsServer()
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    for (const char *sub : {"www", "records", "tmp"})
        QDir().mkpath(dir_.filePath(sub));
    // Certificates come first because nginx loads them at start. The backend starts before nginx
    // because the configuration needs its port.
    makeCertificates();
    startBackend();
    QString why;
    // Tries up to 30 random ports from 20000 to 59999. A taken port makes nginx exit, so another
    // is tried, and the last reason is kept for the error.
    for (int attempt = 0; attempt < 30 && port_ == 0; ++attempt) {
        int port = int(QRandomGenerator::global()->bounded(20000, 60000));
        if (startNginx(port, &why))
            port_ = port;
    }
    if (port_ == 0)
        throw std::runtime_error(("nginx did not start: " + why).toStdString());
}

TestHttpsServer::~TestHttpsServer()
{
    // Stops nginx first, then closes the backend's standard input and kills the backend if it
    // still runs after five seconds.
    nginx_.terminate();
    nginx_.waitForFinished(5000);
    backend_.closeWriteChannel();
    if (!backend_.waitForFinished(5000))
        backend_.kill();
}

void TestHttpsServer::makeCertificates()
{
    const QString d = dir_.path();
    QFile ext(d + "/server.ext");
    ext.open(QIODevice::WriteOnly);
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    // Shared options: a new P-256 elliptic-curve key, written without a passphrase.
    const QStringList key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // Self-signed authority valid for two days; this is the file the client is told to trust.
    run("openssl", QStringList{"req", "-x509"} + key +
                       QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Online Test CA"},
        d);
    run("openssl", QStringList{"req"} + key +
                       QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost"},
        d);
    run("openssl", {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                    "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
        d);
}

void TestHttpsServer::startBackend()
{
    // The script is found through PS_SOURCE_DIR and is given the records and www folders.
    QString script = qEnvironmentVariable("PS_SOURCE_DIR") + "/app/core/tests/online/test_backend.py";
    backend_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    backend_.start("python3", {script, dir_.filePath("records"), dir_.filePath("www")});
    if (!backend_.waitForStarted(10000))
        throw std::runtime_error("python3 did not start");
    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    // Reads until one whole line arrives or 20 s pass. A second without data while the process is
    // not running ends the wait early.
    while (!line.endsWith('\n') && timer.elapsed() < 20000) {
        if (!backend_.waitForReadyRead(1000) && backend_.state() != QProcess::Running)
            break;
        line += backend_.readLine();
    }
    // The first line must look like "port 41234", from which 41234 is taken.
    if (!line.startsWith("port "))
        throw std::runtime_error("the test backend did not start: " + line.toStdString());
    backendPort_ = line.mid(5).trimmed().toInt();
}

bool TestHttpsServer::startNginx(int port, QString *why)
{
    QByteArray config(kNginxConfig);
    // Each attempt rewrites the whole configuration, so only the port changes between tries.
    config.replace("@DIR@", QFile::encodeName(dir_.path()));
    config.replace("@PORT@", QByteArray::number(port));
    config.replace("@BACKEND@", QByteArray::number(backendPort_));
    QFile file(dir_.filePath("nginx.conf"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(config);
    file.close();

    nginx_.setProcessChannelMode(QProcess::MergedChannels);
    nginx_.start(qEnvironmentVariable("PS_NGINX", "nginx"), {"-p", dir_.path(), "-c", dir_.filePath("nginx.conf"), "-e", dir_.filePath("error.log")});
    if (!nginx_.waitForStarted(10000)) {
        *why = "nginx could not be started";
        return false;
    }
    /* Ready once it accepts; a taken port makes it end instead. */
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        // If nginx has exited, the last 300 bytes of its error log become the reason.
        if (nginx_.state() != QProcess::Running) {
            *why = readAll(dir_.filePath("error.log")).right(300);
            return false;
        }
        QTcpSocket probe;
        // A successful connection means nginx is ready. Between tries, the 50 ms wait also lets
        // QProcess notice nginx ending.
        probe.connectToHost("127.0.0.1", quint16(port));
        if (probe.waitForConnected(200))
            return true;
        nginx_.waitForFinished(50);
    }
    // nginx is still running but has not accepted within 10 s, so it is killed and the next port
    // gets a fresh process.
    nginx_.kill();
    nginx_.waitForFinished(5000);
    *why = "nginx did not accept on port " + QString::number(port);
    return false;
}

QString TestHttpsServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path);
}

QString TestHttpsServer::wwwDir() const
{
    return dir_.filePath("www");
}

QString TestHttpsServer::caFile() const
{
    return dir_.filePath("ca.pem");
}

QString TestHttpsServer::serve(const QString &relativePath, const QByteArray &content)
{
    // Parent folders are created. An open failure or short write throws rather than leave a
    // partial file to serve.
    QString path = wwwDir() + "/" + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

QStringList TestHttpsServer::accessLog() const
{
    // Empty lines are dropped, including the one after the final newline.
    return QString::fromUtf8(readAll(dir_.filePath("access.log"))).split('\n', Qt::SkipEmptyParts);
}

QList<QJsonObject> TestHttpsServer::records(const QString &kind) const
{
    QList<QJsonObject> result;
    // Reads records/<kind>.jsonl, one JSON object per line. A missing file gives an empty list,
    // and a line that is not an object gives an empty QJsonObject.
    for (const QByteArray &line : readAll(dir_.filePath("records/" + kind + ".jsonl")).split('\n'))
        if (!line.isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    return result;
}

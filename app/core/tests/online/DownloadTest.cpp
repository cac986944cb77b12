/*
 * Drives DownloadManager against the test server reached through server(): memory and file
 * downloads, resuming a partial file left in a ".svdownload" folder, silent restarts, error codes,
 * user stops, and network loss simulated through a manual reachability object. A Recorder delegate
 * logs each callback and the thread it ran on. Tests wait with spinUntil, then check the content,
 * the session state and the server's request log, whose GET lines carry the Range header, status
 * and byte count. TearDown restores the network and waits for the manager to go idle, so one
 * test's transfers do not reach the next.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>

#include <plist/plist.h>

#include <functional>
#include <memory>

#include "OnlineTest.h"
#include "online/DownloadManager.h"
#include "online/SvReachability.h"

namespace {

constexpr qint64 kServerFileTime = 1600000000;

// Bytes that do not repeat in short cycles, so data placed at a wrong offset shows. For example, i
// = 7 gives (917 + 1) & 0xff = 150.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 7) & 0xff);
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker ensures a missing file never equals the expected content, even when that content
    // is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

/* Serves content with a known modification time. */
void serveFile(const QString &path, const QByteArray &content)
{
    // setFileTime works only on an open file, hence the ReadWrite open.
    QFile file(server().serve(path, content));
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime::fromSecsSinceEpoch(kServerFileTime), QFileDevice::FileModificationTime);
}

/* Records what a download's delegate is told, in order. */
class Recorder : public DownloadDelegate {
public:
    // Recorders live on the test's stack, so each one unregisters from the manager as it is
    // destroyed.
    ~Recorder() override { DownloadManager::sharedInstance().forgetDelegate(this); }

    void downloadProgress(const std::shared_ptr<DownloadSession> &session) override
    {
        note("progress", session);
        if (onProgress)
            onProgress(*session);
    }
    void downloadCompleted(const std::shared_ptr<DownloadSession> &session) override { end("completed", session); }
    void downloadError(const std::shared_ptr<DownloadSession> &session) override
    {
        // The code is appended to the text, giving strings such as "error -2" that the tests
        // match.
        end("error " + QString::number(session->error()->code), session);
    }
    void downloadStopped(const std::shared_ptr<DownloadSession> &session) override { end("stopped", session); }

    bool waitForEnd() { return spinUntil([this] { return !ends.isEmpty(); }); }

    std::function<void(DownloadSession &)> onProgress;
    int progressEvents = 0;
    QStringList ends;
    QByteArray memory;
    bool offMainThread = false;

private:
    // Counts progress events and flags any call made off the main thread.
    void note(const char *, const std::shared_ptr<DownloadSession> &)
    {
        progressEvents++;
        offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        /* A failed transfer may resume; a completed or stopped one is over. */
        EXPECT_TRUE(ends.isEmpty() || ends.last().startsWith("error")) << "progress after the end";
    }
    void end(const QString &what, const std::shared_ptr<DownloadSession> &session)
    {
        offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        ends.append(what);
        // Copies the session's data when it ends; this is the content of a memory download.
        memory = session->data();
    }
};

class Downloads : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The manager takes ownership. The raw pointer is kept so tests can switch the network on
        // and off.
        auto manual = std::make_unique<SvManualReachability>();
        network = manual.get();
        DownloadManager::sharedInstance().setReachability(std::move(manual));
    }
    void TearDown() override
    {
        // Restores the network even if a test left it off, then waits until no transfer is
        // running.
        network->setReachable(true);
        EXPECT_TRUE(spinUntil([] { return DownloadManager::sharedInstance().idle(); }));
    }
    std::shared_ptr<DownloadSession> start(const QString &path, const QString &destination, Recorder &recorder)
    {
        return DownloadManager::sharedInstance().startDownload(server().url(path), destination, &recorder);
    }
    QString destination(const QString &name) const { return dir_.filePath(name); }

    /* What nginx logged for one address. */
    static QStringList requestsFor(const QString &uri)
    {
        // The surrounding spaces make only exact address fields match, not longer addresses that
        // contain uri.
        return server().accessLog().filter(" " + uri + " ");
    }

    /* Leaves a partial file and the Info.plist of an earlier attempt. */
    void leavePartial(const QString &dest, const QByteArray &partial, qint64 downloadTime)
    {
        QString tempDir = dest + ".svdownload";
        QDir().mkpath(tempDir);
        QFile file(tempDir + "/" + QFileInfo(dest).fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(partial);
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "DownloadTime", plist_new_uint(uint64_t(downloadTime)));
        char *xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(dict, &xml, &length);
        QFile info(tempDir + "/Info.plist");
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(xml, length);
        // plist_to_xml allocates the text, which is released with free; the dictionary is released
        // with plist_free.
        free(xml);
        plist_free(dict);
    }

    static inline SvManualReachability *network = nullptr;
    QTemporaryDir dir_;
};

TEST_F(Downloads, MemoryAndFileDownloadsDeliverTheContentOnTheMainThread)
{
    const QByteArray text = "2.0.0.0\n";
    const QByteArray big = pattern(300 * 1024);
    serveFile("files/version.txt", text);
    serveFile("files/image.bin", big);

    Recorder memory;
    Recorder file;
    start("/files/version.txt", {}, memory);
    auto fileSession = start("/files/image.bin", destination("image.bin"), file);
    ASSERT_TRUE(memory.waitForEnd());
    ASSERT_TRUE(file.waitForEnd());

    EXPECT_EQ(memory.ends, QStringList{"completed"});
    EXPECT_EQ(memory.memory, text);
    EXPECT_EQ(file.ends, QStringList{"completed"});
    EXPECT_GE(file.progressEvents, 1);
    EXPECT_FALSE(memory.offMainThread || file.offMainThread);
    EXPECT_EQ(readFile(destination("image.bin")), big);
    // On completion the temporary ".svdownload" folder is removed, and only the finished file
    // remains.
    EXPECT_FALSE(QFileInfo::exists(destination("image.bin.svdownload"))) << "only the file is left";
    EXPECT_EQ(fileSession->downloadState(), DownloadSession::Completed);
    EXPECT_EQ(fileSession->downloadedSize(), big.size());
}

TEST_F(Downloads, APartialFileOfTheSameServerFileIsCompletedWithARangeForTheRestOnly)
{
    const QByteArray content = pattern(200000);
    serveFile("files/resume.bin", content);
    // 120000 of 200000 bytes with a matching time. The single GET must ask for "bytes=120000-" and
    // get 206 with the remaining 80000.
    leavePartial(destination("resume.bin"), content.left(120000), kServerFileTime);

    Recorder recorder;
    start("/files/resume.bin", destination("resume.bin"), recorder);
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.ends, QStringList{"completed"});
    EXPECT_EQ(readFile(destination("resume.bin")), content);
    ASSERT_TRUE(spinUntil([] { return requestsFor("/files/resume.bin").filter("GET").size() == 1; }));
    EXPECT_EQ(requestsFor("/files/resume.bin").filter("GET").first(),
              "GET /files/resume.bin \"bytes=120000-\" 206 80000");
}

TEST_F(Downloads, AChangedServerFileTimeDiscardsThePartialFile)
{
    const QByteArray content = pattern(100000);
    serveFile("files/changed.bin", content);
    // The time is an hour off, so the partial file is dropped. One full GET returns 200 with all
    // 100000 bytes.
    leavePartial(destination("changed.bin"), QByteArray(60000, 'x'), kServerFileTime - 3600);

    Recorder recorder;
    start("/files/changed.bin", destination("changed.bin"), recorder);
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.ends, QStringList{"completed"});
    EXPECT_EQ(readFile(destination("changed.bin")), content);
    ASSERT_TRUE(spinUntil([] { return !requestsFor("/files/changed.bin").filter("GET").isEmpty(); }));
    EXPECT_EQ(requestsFor("/files/changed.bin").filter("GET"),
              QStringList{"GET /files/changed.bin \"-\" 200 100000"});
}

TEST_F(Downloads, ATransferCutShortRestartsSilentlyAndFetchesOnlyTheRest)
{
    const QByteArray content = pattern(150000);
    serveFile("cut.bin", content);

    Recorder recorder;
    // The server's records show a first request without a range and a second starting at 75000,
    // half of 150000. Only "completed" reaches the delegate.
    start("/backend/cut/cut.bin", destination("cut.bin"), recorder);
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.ends, QStringList{"completed"}) << "the cut is not reported";
    EXPECT_EQ(readFile(destination("cut.bin")), content);
    QList<QJsonObject> gets = server().records("cut");
    ASSERT_EQ(gets.size(), 2);
    EXPECT_TRUE(gets[0]["range"].isNull());
    EXPECT_EQ(gets[1]["range"].toString(), "bytes=75000-");
}

TEST_F(Downloads, FailuresBeforeAnyDataAreReportedWithTheirCodes)
{
    serveFile("files/hop-target.txt", "arrived");
    struct Case {
        const char *path;
        bool toFile;
        QString end;
        QByteArray content;
    } cases[] = {
        {"/backend/nosize", false, "error -4", {}},
        {"/backend/nosize", true, "error -4", {}},
        {"/hop5", false, "completed", "arrived"},
        {"/hop6", false, "error 47", {}}, /* libcurl: too many redirects */
        {"/files/missing.bin", true, "error 22", {}}, /* libcurl: HTTP error; no error page saved */
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Recorder recorder;
        // &c - cases is the case's index, so each file case gets its own destination, "failure1"
        // and "failure4".
        QString dest = c.toFile ? destination(QString("failure%1").arg(&c - cases)) : QString();
        auto session = start(c.path, dest, recorder);
        ASSERT_TRUE(recorder.waitForEnd());
        EXPECT_EQ(recorder.ends, QStringList{c.end});
        // Only /hop5 completes, and its content is checked. Every other case must leave the
        // session Failed.
        if (c.end == "completed") {
            EXPECT_EQ(recorder.memory, c.content);
            continue;
        }
        EXPECT_EQ(session->downloadState(), DownloadSession::Failed);
        if (c.end == "error -4")
            EXPECT_EQ(session->error()->message, "Link is error or can not get file size.");
        if (c.toFile)
            EXPECT_FALSE(QFileInfo::exists(dest));
    }
}

TEST_F(Downloads, AUserStopGivesStoppedAndStaysStoppedWhenTheNetworkReturns)
{
    const QByteArray content = pattern(1024 * 1024);
    serveFile("slow/stop.bin", content);

    Recorder recorder;
    // Stops the transfer at the first progress event that carries data.
    recorder.onProgress = [](DownloadSession &session) {
        if (session.downloadedSize() > 0)
            session.stopDownload(true);
    };
    auto session = start("/slow/stop.bin", destination("stop.bin"), recorder);
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.ends, QStringList{"stopped"});
    EXPECT_EQ(session->downloadState(), DownloadSession::StoppedByUser);
    EXPECT_EQ(session->error()->code, -3);
    EXPECT_EQ(session->error()->message, "User stopped downloading.");

    // Switching the network off and on again after a user stop must not restart the transfer.
    network->setReachable(false);
    network->setReachable(true);
    ASSERT_TRUE(spinUntil([] { return DownloadManager::sharedInstance().idle(); }));
    EXPECT_EQ(recorder.ends, QStringList{"stopped"}) << "a user stop is not undone by the network";
    EXPECT_FALSE(QFileInfo::exists(destination("stop.bin")));
    EXPECT_TRUE(QFileInfo::exists(destination("stop.bin.svdownload/stop.bin"))) << "kept for a later resume";
}

TEST_F(Downloads, NetworkLossGivesMinus2AndTheTransferResumesWhenTheNetworkReturns)
{
    const QByteArray content = pattern(1024 * 1024);
    serveFile("slow/loss.bin", content);

    Recorder recorder;
    // Cuts the network once, at the first data. The isReachable check keeps later progress events
    // from repeating it.
    recorder.onProgress = [](DownloadSession &session) {
        if (session.downloadedSize() > 0 && network->isReachable())
            network->setReachable(false);
    };
    auto session = start("/slow/loss.bin", destination("loss.bin"), recorder);
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.ends, QStringList{"error -2"});
    EXPECT_EQ(session->error()->message, "Can not connect to server.");
    // The resumed GET must ask for exactly the rest. For example, before = 300000 expects
    // "bytes=300000-" answered 206 with 1048576 - 300000 = 748576 bytes.
    int64_t before = session->downloadedSize();
    EXPECT_GT(before, 0);
    EXPECT_LT(before, content.size());

    // Cleared so the resumed transfer is not cut again.
    recorder.onProgress = nullptr;
    network->setReachable(true);
    ASSERT_TRUE(spinUntil([&] { return recorder.ends.size() == 2; }));
    EXPECT_EQ(recorder.ends, (QStringList{"error -2", "completed"}));
    EXPECT_EQ(readFile(destination("loss.bin")), content);
    ASSERT_TRUE(spinUntil([] { return requestsFor("/slow/loss.bin").filter("GET").size() == 2; }));
    EXPECT_EQ(requestsFor("/slow/loss.bin").filter("GET")[1],
              QString("GET /slow/loss.bin \"bytes=%1-\" 206 %2").arg(before).arg(content.size() - before));
}

TEST_F(Downloads, TheSameAddressAndDestinationGiveTheSameSessionAndOneTransfer)
{
    serveFile("slow/same.bin", pattern(256 * 1024));

    Recorder first;
    Recorder second;
    auto a = start("/slow/same.bin", destination("same.bin"), first);
    auto b = start("/slow/same.bin", destination("same.bin"), second);
    // Differs only in destination, so it is its own session and its own transfer.
    auto other = start("/slow/same.bin", destination("other.bin"), first);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    ASSERT_TRUE(second.waitForEnd());
    EXPECT_EQ(second.ends, QStringList{"completed"}) << "the latest request's delegate is told";
    // first still ends through the other session. Together with second's end, the log must show
    // two GETs: one per destination, not one per request.
    ASSERT_TRUE(first.waitForEnd());
    ASSERT_TRUE(spinUntil([] { return requestsFor("/slow/same.bin").filter("GET").size() == 2; }));
    EXPECT_EQ(requestsFor("/slow/same.bin").filter("GET").size(), 2) << "one transfer per destination";
}

} // namespace

// The export pulling existing media from a simulated phone through the
// session bridge and the real adb.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "PhoneSimFixture.h"
#include "device/SvAndDevice.h"
#include "device/SvHandset.h"
#include "export/SvExportNames.h"
#include "export/SvRecoveryExport.h"
#include "platform/SvNotificationCenter.h"

namespace {

/* Waits for the bridge to post that a phone is ready. */
class ReadyWaiter {
public:
    // The observation starts at construction, so a ready status posted before wait is called is
    // still seen.
    ReadyWaiter()
        : watch_(SvConnectStateChanged, SvDelivery::PostingThread, [this](const SvNotification &n) {
              std::lock_guard<std::mutex> lock(mutex_);
              // Other statuses leave ready_ as it was, so a later non-ready post cannot undo it.
              ready_ = ready_ || n.userInfo.value(SvConnectStatusKey).toUInt() == SvConnectReady;
              cv_.notify_all();
          })
    {
    }
    bool wait(int seconds)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Returns false if no ready status arrives within the given seconds.
        return cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return ready_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ready_ = false;
    // Declared last so it is destroyed first, before the mutex, condition and flag its callback
    // uses.
    SvObservation watch_;
};

/* Declared after the simulator so it stops before the phones go away. */
class RunningBridge {
public:
    RunningBridge()
    {
        // A test interval is set before listening starts, and 0 is restored after listening stops.
        SvHandset::setStatusLoopIntervalForTesting(60000);
        SvHandset::startListenDevice();
    }
    ~RunningBridge()
    {
        SvHandset::stopListenDevice();
        SvHandset::setStatusLoopIntervalForTesting(0);
    }
};

// Writes into the simulated phone's storage on the host, creating parent folders first.
void writeHostFile(const std::string &path, const QByteArray &content)
{
    QString file = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing file reads as a marker text, so the comparison fails with a readable value.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Builds a result item that refers to an existing device file by its path only.
template <class T>
std::shared_ptr<T> existing(const QString &devicePath)
{
    auto item = std::make_shared<T>();
    item->setDevicePath(devicePath);
    return item;
}

TEST(ExportFromPhone, ExistingMediaArePulledAndACancelledPullLeavesNothing)
{
    phonesim::PhoneSimFixture sim;
    auto &phone = sim.addPhone();
    const QByteArray photo(200 * 1024, 'p');
    const QByteArray first(50 * 1024, 'a');
    const QByteArray second(60 * 1024, 'b');
    writeHostFile(phone.hostPath("/sdcard/DCIM/Camera/trip.jpg"), photo);
    writeHostFile(phone.hostPath("/sdcard/Music/one/song.mp3"), first);
    writeHostFile(phone.hostPath("/sdcard/Music/two/song.mp3"), second);

    // The waiter is created before the bridge starts, so the ready post cannot arrive before
    // anyone is watching.
    ReadyWaiter ready;
    RunningBridge bridge;
    ASSERT_TRUE(ready.wait(30));
    std::shared_ptr<SvAndDevice> device = SvHandset::currentDevice();
    ASSERT_TRUE(device);
    ASSERT_EQ(device->initialize(), 0);

    QTemporaryDir parent;
    SvExportSelection selection;
    // gone.jpg was never written, so its pull fails and is listed in result.failed.
    selection.photos = {{existing<PhotoInfo>("/sdcard/DCIM/Camera/trip.jpg"),
                         existing<PhotoInfo>("/sdcard/DCIM/Camera/gone.jpg")}};
    selection.audio = {{existing<AudioInfo>("/sdcard/Music/one/song.mp3"),
                        existing<AudioInfo>("/sdcard/Music/two/song.mp3")}};
    ASSERT_TRUE(selection.hasExistedData());
    const QString folder = SvMakeExportFolder(parent.path());
    SvRecoveryExport exporter(selection);
    exporter.setPull(SvRecoveryExport::pullFrom(device));
    SvExportResult result = exporter.run(folder);

    EXPECT_EQ(readAll(folder + "/trip.jpg"), photo);
    EXPECT_EQ(readAll(folder + "/song.mp3"), first);
    // Both songs have the same name, so the second one is saved with a (2) suffix.
    EXPECT_EQ(readAll(folder + "/song (2).mp3"), second);
    EXPECT_EQ(result.failed, QStringList({"/sdcard/DCIM/Camera/gone.jpg"}));
    EXPECT_EQ(result.savedFiles, 3);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3)
        << "nothing left of the failed pull";

    /* The user cancels while a pull runs: the device transfer is asked to
     * stop, and the cut file is neither kept nor counted as failed. */
    SvExportSelection one;
    one.photos = {{existing<PhotoInfo>("/sdcard/DCIM/Camera/trip.jpg")}};
    const QString cancelFolder = SvMakeExportFolder(parent.path());
    SvRecoveryExport cancelled(one);
    SvRecoveryExport::PullFunction pull = SvRecoveryExport::pullFrom(device);
    // Cancels the export from inside the pull, then still runs the device pull with the export's
    // stop check.
    cancelled.setPull([&](const QString &devicePath, const QString &localPath, const std::function<bool()> &stop) {
        cancelled.cancel();
        return pull(devicePath, localPath, stop);
    });
    SvExportResult stopped = cancelled.run(cancelFolder);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.failed.isEmpty());
    EXPECT_EQ(stopped.savedFiles, 0);
    // The folder stays empty because the partly pulled file is removed.
    EXPECT_TRUE(QDir(cancelFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace

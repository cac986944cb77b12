#ifndef SV_ANDDEVICE_H
#define SV_ANDDEVICE_H

/* One phone's device object: preparation for a scan, database lookups,
 * pulls and media. Results are the device core's codes (0 success). */

#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

#include "SvExport.h"
#include "device/MediaInfo.h"

struct AndBaseInfo;
class AnDevice;
class SvAndDeviceInfo;
class SvProgressTarget;

class SV_API SvAndDevice {
public:
    /* AnPullWhatsDir results besides 0. */
    static const int kPullFailed;     /* nothing was copied */
    static const int kPullIncomplete; /* stopped partway; what arrived is kept */

    explicit SvAndDevice(AndBaseInfo *record);
    explicit SvAndDevice(const SvAndDeviceInfo &info);
    ~SvAndDevice();
    SvAndDevice(const SvAndDevice &) = delete;
    SvAndDevice &operator=(const SvAndDevice &) = delete;

    AnDevice *device() const { return device_; }

    /* Prepares the phone for a scan; 0 ready. */
    int initialize();
    std::shared_ptr<SvAndDeviceInfo> baseInfo() const;
    int fileSize(const QString &phonePath, int64_t *size);

    /* Phone paths of the databases: 0 found (path set), -1 not found. */
    int contactDbPath(QString *path);
    int smsDbPath(QString *path);
    int calendarDbPath(QString *path);
    int logsPath(QString *path);

    /* 0 once the whole file is at localPath. On any failure localPath keeps
     * what it held before (an earlier good copy is never cut short); the
     * result, not the file's presence, tells whether this pull succeeded. */
    int pullFile(const QString &phonePath, const QString &localPath, SvProgressTarget *progress);
    /* 0, kPullIncomplete or kPullFailed. */
    int pullWhatsDir(const QString &localFolder);

    QVector<MediaInfo> listPhotos();
    QVector<MediaInfo> listMusics();
    QVector<MediaInfo> listVideos();
    int addPhoto(const QString &localPath, SvProgressTarget *progress);
    int addMusic(const QString &localPath, SvProgressTarget *progress);
    int addVideo(const QString &localPath, SvProgressTarget *progress);
    int delPhoto(const QString &phonePath);
    int delMusic(const QString &phonePath);
    int delVideo(const QString &phonePath);

private:
    AnDevice *device_;
};

#endif

#ifndef SV_SCANDEVICE_H
#define SV_SCANDEVICE_H

/* What a scan asks of a phone: preparation, database lookups, pulls, media
 * listings and the device-side scan. The application scans a phone of the
 * session bridge; tests put a scripted phone in its place. Results are the
 * device core's codes (0 success). */

#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

#include "SvExport.h"
#include "device/MediaInfo.h"
#include "device/SvAndRecover.h"

class SvAndDeviceInfo;

/* The device-side scan of one phone (see SvAndRecover). */
class SV_API SvScanRecover {
public:
    virtual ~SvScanRecover();
    virtual int initialize() = 0;
    virtual void setInfo(const QString &localFolder, int option, std::shared_ptr<SvRecoverTarget> target) = 0;
    /* Returns when the scan is over. */
    virtual int startScan() = 0;
    virtual int stopScan() = 0;
    virtual int pauseScan() = 0;
    virtual int resumeScan() = 0;
    virtual int64_t pass() const = 0;
    virtual int64_t total() const = 0;
    virtual int filesNotPulled() const = 0;
};

class SV_API SvScanDevice {
public:
    virtual ~SvScanDevice();

    virtual int initialize() = 0;
    /* SvRomType and the Android version as a number, for the analyses. */
    virtual int romType() const = 0;
    virtual double versionDouble() const = 0;

    /* Phone paths of the databases: 0 found (path set). */
    virtual int contactDbPath(QString *path) = 0;
    virtual int logsPath(QString *path) = 0;
    virtual int smsDbPath(QString *path) = 0;

    virtual int pullFile(const QString &phonePath, const QString &localPath) = 0;
    /* Copies the phone's WhatsApp media folder into localFolder. */
    virtual int pullWhatsDir(const QString &localFolder) = 0;

    virtual QVector<MediaInfo> listPhotos() = 0;
    virtual QVector<MediaInfo> listVideos() = 0;
    virtual QVector<MediaInfo> listMusics() = 0;

    /* A new device-side scan; null when none can be made. */
    virtual std::unique_ptr<SvScanRecover> makeRecover() = 0;

    /* The bridge's current phone, looked up again at every operation:
     * without one every operation fails and the listings are empty. */
    static std::shared_ptr<SvScanDevice> currentPhone();
    /* One phone of the bridge; its operations fail once it has left. */
    static std::shared_ptr<SvScanDevice> phone(std::shared_ptr<SvAndDeviceInfo> info);
};
using SvScanDevicePtr = std::shared_ptr<SvScanDevice>;

#endif

/*
 * Adapts the session bridge's phones to the scan's SvScanDevice interface. BridgePhone either
 * follows the bridge's current phone, looked up again on each call, or holds one fixed phone whose
 * SvAndDevice is created once in the constructor. That device is only handed out while its info
 * reports connected. Device operations go through with or listed, which give kNoDevice or an empty
 * listing when no device is available. makeRecover wraps SvAndRecover in PhoneRecover, which keeps
 * its device alive as long as the recover exists.
 */
#include "scan/SvScanDevice.h"

#include "device/SvAndDevice.h"
#include "device/SvAndDeviceInfo.h"
#include "device/SvHandset.h"

namespace {

/* The device core's answer when there is no phone to ask. */
constexpr int kNoDevice = -1;

class PhoneRecover : public SvScanRecover {
public:
    // recover_ is built from *device_, so device_ must stay declared before recover_. Members are
    // initialized in declaration order, and swapping them would dereference an empty pointer. The
    // same order destroys recover_ before device_.
    explicit PhoneRecover(std::shared_ptr<SvAndDevice> device) : device_(std::move(device)), recover_(*device_) {}
    int initialize() override { return recover_.initialize(); }
    void setInfo(const QString &localFolder, int option, std::shared_ptr<SvRecoverTarget> target) override
    {
        recover_.setInfo(localFolder, option, std::move(target));
    }
    int startScan() override { return recover_.startScan(); }
    int stopScan() override { return recover_.stopScan(); }
    int pauseScan() override { return recover_.pauseScan(); }
    int resumeScan() override { return recover_.resumeScan(); }
    int64_t pass() const override { return recover_.pass(); }
    int64_t total() const override { return recover_.total(); }
    int filesNotPulled() const override { return recover_.filesNotPulled(); }

private:
    std::shared_ptr<SvAndDevice> device_; /* outlives recover_ */
    SvAndRecover recover_;
};

/* A phone of the session bridge: the current one (info null), or a fixed
 * one whose device object is made once. */
class BridgePhone : public SvScanDevice {
public:
    // Only a fixed phone gets its own device. For the current phone device_ stays null and
    // currentDevice asks the bridge instead.
    explicit BridgePhone(std::shared_ptr<SvAndDeviceInfo> info) : info_(std::move(info))
    {
        if (info_)
            device_ = std::make_shared<SvAndDevice>(*info_);
    }

    int initialize() override { return with([](SvAndDevice &d) { return d.initialize(); }); }
    int romType() const override
    {
        // Reads the info even when the phone is not connected. Without any info it falls back to
        // SvRomOther, and versionDouble falls back to 0.
        auto info = currentInfo();
        return info ? info->romType() : SvRomOther;
    }
    double versionDouble() const override
    {
        auto info = currentInfo();
        return info ? info->versionDouble() : 0;
    }
    int contactDbPath(QString *path) override { return with([&](SvAndDevice &d) { return d.contactDbPath(path); }); }
    int logsPath(QString *path) override { return with([&](SvAndDevice &d) { return d.logsPath(path); }); }
    int smsDbPath(QString *path) override { return with([&](SvAndDevice &d) { return d.smsDbPath(path); }); }
    int pullFile(const QString &phonePath, const QString &localPath) override
    {
        return with([&](SvAndDevice &d) { return d.pullFile(phonePath, localPath, nullptr); });
    }
    int pullWhatsDir(const QString &localFolder) override
    {
        return with([&](SvAndDevice &d) { return d.pullWhatsDir(localFolder); });
    }
    QVector<MediaInfo> listPhotos() override { return listed(&SvAndDevice::listPhotos); }
    QVector<MediaInfo> listVideos() override { return listed(&SvAndDevice::listVideos); }
    QVector<MediaInfo> listMusics() override { return listed(&SvAndDevice::listMusics); }
    // Null when no device is available, so callers must check before starting a device-side scan.
    std::unique_ptr<SvScanRecover> makeRecover() override
    {
        auto device = currentDevice();
        if (!device)
            return nullptr;
        return std::make_unique<PhoneRecover>(std::move(device));
    }

private:
    std::shared_ptr<SvAndDeviceInfo> currentInfo() const
    {
        // Null info_ means follow the bridge, whose current phone may change between calls.
        return info_ ? info_ : SvHandset::currentDeviceInfo();
    }
    std::shared_ptr<SvAndDevice> currentDevice() const
    {
        if (!info_)
            return SvHandset::currentDevice();
        // A fixed phone that has disconnected yields null, so every operation on it fails from
        // then on.
        return info_->connected() ? device_ : nullptr;
    }
    template <class Operation>
    int with(Operation operation)
    {
        auto device = currentDevice();
        return device ? operation(*device) : kNoDevice;
    }
    QVector<MediaInfo> listed(QVector<MediaInfo> (SvAndDevice::*list)())
    {
        auto device = currentDevice();
        // Calls the given listing member on the device; without a device the result is an empty
        // vector rather than an error code.
        return device ? ((*device).*list)() : QVector<MediaInfo>();
    }

    std::shared_ptr<SvAndDeviceInfo> info_;
    std::shared_ptr<SvAndDevice> device_;
};

} // namespace

SvScanRecover::~SvScanRecover() = default;
SvScanDevice::~SvScanDevice() = default;

std::shared_ptr<SvScanDevice> SvScanDevice::currentPhone()
{
    return std::make_shared<BridgePhone>(nullptr);
}

std::shared_ptr<SvScanDevice> SvScanDevice::phone(std::shared_ptr<SvAndDeviceInfo> info)
{
    // A null info gives the same following phone as currentPhone.
    if (!info)
        return currentPhone();
    return std::make_shared<BridgePhone>(std::move(info));
}

/*
 * Wraps one device object, created from a listener record and deleted in the destructor, with
 * copying disabled so that one wrapper owns it. Each method turns its QString arguments into UTF-8
 * for the device core and passes the core's integer result back unchanged. The database path
 * lookups share lookUp. The three media listings share list, which copies the core's chained
 * records into MediaInfo values and then frees the chain. Progress targets travel as untyped user
 * data and come back through the two progress functions at the end.
 */
#include "device/SvAndDevice.h"


#include <cstring>

#include "devlink/devlink.h"
#include "device/SvAndDeviceInfo.h"
#include "device/SvProgress.h"
#include "handset/handset.h"

const int SvAndDevice::kPullFailed = AN_PULL_FAILED;
const int SvAndDevice::kPullIncomplete = AN_PULL_INCOMPLETE;

namespace {

/* The database lookups write into a 255-byte buffer. */
constexpr size_t kPathBufferSize = 255;

using PathLookup = int (AnDevice::*)(char *);

// The buffer is one byte longer than the core writes and is zero-filled, and strnlen stops at 255,
// so an unterminated result is still read within bounds; a null path skips the copy but the result
// is still returned.
int lookUp(AnDevice *device, PathLookup lookup, QString *path)
{
    char buffer[kPathBufferSize + 1] = {0};
    int r = (device->*lookup)(buffer);
    if (path)
        *path = QString::fromUtf8(buffer, qsizetype(strnlen(buffer, kPathBufferSize)));
    return r;
}

using MediaListing = int (AnDevice::*)(MediaBean *, uint32_t *);

QVector<MediaInfo> list(AnDevice *device, MediaListing listing)
{
    // head is only an anchor whose next starts the chain; count and the listing's result are not
    // read, so if the core adds nothing, head.next stays null and the vector is empty.
    MediaBean head{};
    uint32_t count = 0;
    (device->*listing)(&head, &count);
    QVector<MediaInfo> items;
    for (MediaBean *bean = head.next; bean; bean = bean->next) {
        MediaInfo item;
        item.type = int(bean->type);
        // Null text fields become empty strings here and below.
        item.thumbPath = QString::fromUtf8(bean->thumbPath ? bean->thumbPath : "");
        item.duration = uint64_t(bean->duration);
        item.path = QString::fromUtf8(bean->path ? bean->path : "");
        item.size = uint64_t(bean->size);
        item.name = QString::fromUtf8(bean->name ? bean->name : "");
        items.append(item);
    }
    // Every field has been copied out before the chain is freed.
    MediaBeanFreeChain(&head);
    return items;
}

QByteArray utf8(const QString &text)
{
    // Callers use constData on this temporary, which stays valid only until the end of that full
    // expression, that is, through the device call.
    return text.toUtf8();
}

} // namespace

SvAndDevice::SvAndDevice(AndBaseInfo *record) : device_(AnCreateDevice(record)) {}

SvAndDevice::SvAndDevice(const SvAndDeviceInfo &info) : SvAndDevice(info.baseInfo()) {}

SvAndDevice::~SvAndDevice()
{
    AnDeleteDevice(device_);
}

int SvAndDevice::initialize()
{
    return device_->AnInitialize(nullptr, nullptr);
}

std::shared_ptr<SvAndDeviceInfo> SvAndDevice::baseInfo() const
{
    // A new view of the same record on each call, so its root flag starts false every time.
    return std::make_shared<SvAndDeviceInfo>(device_->AnGetBaseInfo());
}

int SvAndDevice::fileSize(const QString &phonePath, int64_t *size)
{
    // size receives 0 if the core leaves the value untouched.
    int64_t value = 0;
    int r = device_->AnGetFileSize(utf8(phonePath).constData(), &value);
    if (size)
        *size = value;
    return r;
}

int SvAndDevice::contactDbPath(QString *path)
{
    return lookUp(device_, &AnDevice::AnGetContactDbPath, path);
}

int SvAndDevice::smsDbPath(QString *path)
{
    return lookUp(device_, &AnDevice::AnGetSmsDbPath, path);
}

int SvAndDevice::calendarDbPath(QString *path)
{
    return lookUp(device_, &AnDevice::AnGetCalendarDbPath, path);
}

int SvAndDevice::logsPath(QString *path)
{
    return lookUp(device_, &AnDevice::AnGetLogsPath, path);
}

int SvAndDevice::pullFile(const QString &phonePath, const QString &localPath, SvProgressTarget *progress)
{
    return device_->AnPullFile(utf8(phonePath).constData(), utf8(localPath).constData(),
                               pullFileProgressCall, progress);
}

int SvAndDevice::pullWhatsDir(const QString &localFolder)
{
    return device_->AnPullWhatsDir(utf8(localFolder).constData());
}

QVector<MediaInfo> SvAndDevice::listPhotos()
{
    return list(device_, &AnDevice::AnListPhotos);
}

QVector<MediaInfo> SvAndDevice::listMusics()
{
    return list(device_, &AnDevice::AnListMusics);
}

QVector<MediaInfo> SvAndDevice::listVideos()
{
    return list(device_, &AnDevice::AnListVedios);
}

int SvAndDevice::addPhoto(const QString &localPath, SvProgressTarget *progress)
{
    return device_->AnAddPhoto(utf8(localPath).constData(), addMediaProgressCall, progress);
}

int SvAndDevice::addMusic(const QString &localPath, SvProgressTarget *progress)
{
    return device_->AnAddMusic(utf8(localPath).constData(), addMediaProgressCall, progress);
}

int SvAndDevice::addVideo(const QString &localPath, SvProgressTarget *progress)
{
    return device_->AnAddVedio(utf8(localPath).constData(), addMediaProgressCall, progress);
}

int SvAndDevice::delPhoto(const QString &phonePath)
{
    return device_->AnDelPhoto(utf8(phonePath).constData());
}

int SvAndDevice::delMusic(const QString &phonePath)
{
    return device_->AnDelMusic(utf8(phonePath).constData());
}

int SvAndDevice::delVideo(const QString &phonePath)
{
    return device_->AnDelVedio(utf8(phonePath).constData());
}

int pullFileProgressCall(int64_t done, int64_t total, void *target)
{
    // Passes the target's answer back to the core; with no target the result is 0.
    return target ? static_cast<SvProgressTarget *>(target)->progressCall(done, total) : 0;
}

int addMediaProgressCall(int64_t done, int64_t total, void *target)
{
    return target ? static_cast<SvProgressTarget *>(target)->progressCall(done, total) : 0;
}

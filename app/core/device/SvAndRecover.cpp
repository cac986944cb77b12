/*
 * Wraps one recover object of the handset library for a device. The constructor creates the object
 * and a zeroed progress record. setInfo hands the scanner the local folder, the shared delegate
 * and that record. Findings go to the process-wide CSvAnDelegate, which forwards them to whatever
 * target the latest setInfo of any SvAndRecover stored. Progress is read straight from the record
 * given to the scanner.
 */
#include "device/SvAndRecover.h"

#include "device/CSvAnDelegate.h"
#include "device/SvAndDevice.h"
#include "handset/handset.h"

const int SvAndRecover::kFileNotPulled = AN_RECOVER_FILE_NOT_PULLED;

CSvAnDelegate &CSvAnDelegate::shared()
{
    // A function-local static is built once and lives until exit, so the delegate pointer passed
    // to SetInfo stays valid across scans.
    static CSvAnDelegate delegate;
    return delegate;
}

void CSvAnDelegate::setTarget(std::shared_ptr<SvRecoverTarget> target)
{
    QMutexLocker lock(&mutex_);
    target_ = std::move(target);
}

std::shared_ptr<SvRecoverTarget> CSvAnDelegate::target() const
{
    QMutexLocker lock(&mutex_);
    return target_;
}

void CSvAnDelegate::OnFind(const char *localPath, FindType type)
{
    // The target is copied under the lock and used outside it, so a concurrent setTarget cannot
    // destroy it mid-call. A null path becomes an empty string.
    if (auto t = target())
        t->onFind(QString::fromUtf8(localPath ? localPath : ""), unsigned(type));
}

void CSvAnDelegate::OnError(int code)
{
    if (auto t = target())
        t->onError(code);
}

SvAndRecover::SvAndRecover(SvAndDevice &device)
    : recover_(AnCreateRecover(device.device())), progress_(std::make_unique<AnProgress>(AnProgress{0, 0}))
{
}

SvAndRecover::~SvAndRecover()
{
    AnDeleteRecover(recover_);
}

int SvAndRecover::initialize()
{
    return recover_->Initialize(nullptr, nullptr);
}

void SvAndRecover::setInfo(const QString &localFolder, int option, std::shared_ptr<SvRecoverTarget> target)
{
    CSvAnDelegate &delegate = CSvAnDelegate::shared();
    delegate.setTarget(std::move(target));
    recover_->SetInfo(localFolder.toUtf8().constData(), option, &delegate, progress_.get());
}

int SvAndRecover::startScan()
{
    return recover_->StartScan();
}

int SvAndRecover::stopScan()
{
    return recover_->StopScan();
}

int SvAndRecover::pauseScan()
{
    return recover_->PauseScan();
}

int SvAndRecover::resumeScan()
{
    return recover_->ResumeScan();
}

int64_t SvAndRecover::pass() const
{
    return __atomic_load_n(&progress_->done, __ATOMIC_RELAXED);
}

int64_t SvAndRecover::total() const
{
    return __atomic_load_n(&progress_->total, __ATOMIC_RELAXED);
}

int SvAndRecover::filesNotPulled() const
{
    return recover_->FilesNotPulled();
}

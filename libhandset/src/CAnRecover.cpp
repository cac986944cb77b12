#include "CAnRecover.h"
#include "HandsetTrace.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "DevicePaths.h"
#include "LocalFiles.h"
#include "PathRules.h"
#include "handset/ScreenKeeper.h"

namespace {

constexpr const char *kScannerPhonePath = "/data/local/tmp/TestDisk";

void Report(AnProgressCallback progress, void *context, int step)
{
    if (progress)
        progress(step, 10, context);
}

/* The progress record is read by the application while the scan writes it. */
void StoreProgress(AnProgress *progress, int64_t done, int64_t total)
{
    __atomic_store_n(&progress->done, done, __ATOMIC_RELAXED);
    __atomic_store_n(&progress->total, total, __ATOMIC_RELAXED);
}

struct KindTexts {
    FindType type;
    const char *in;
    const char *out;
};

const KindTexts kKindTexts[] = {
    {FIND_TYPE_IMAGE, "OnFind Image In", "OnFind Image out"},
    {FIND_TYPE_AUDIO, "OnFind Audio In", "OnFind Audio Out"},
    {FIND_TYPE_VIDEO, "OnFind Vidio In", "OnFind Vidio Out"},
    {FIND_TYPE_DOCUMENT, "OnFind Document In", "OnFind Document Out"},
};

void OnFileNotification(const char *path, void *context)
{
    static_cast<CAnRecover *>(context)->On_Find_File(path);
}

void OnErrorNotification(int code, void *context)
{
    static_cast<CAnRecover *>(context)->On_Find_Error(code);
}

void OnProgressNotification(int64_t done, int64_t total, void *context)
{
    static_cast<CAnRecover *>(context)->On_Find_Progress(done, total);
}

} // namespace

CAnRecover::CAnRecover(AnDevice *device)
    : info_(device ? device->AnGetBaseInfo() : nullptr), device_(device),
      queue_([this](const std::string &path) { TransferOne(path); })
{
}

CAnRecover::~CAnRecover()
{
    /* The transfer thread erases through the control connection. */
    queue_.Join();
    NetConnectionFree(control_);
}

const char *CAnRecover::Serial() const
{
    return info_ ? info_->serial : "";
}

int CAnRecover::Initialize(AnProgressCallback progress, void *context)
{
    Report(progress, context, 10);
    char abi[DEVLINK_INFO_TEXT_SIZE] = {0};
    AdbGetPhoneCpuAbi(Serial(), abi);
    const std::string resource = handset::ScannerResourceFor(abi);
    if (resource.empty()) {
        handset::trace("no TestDisk for ABI \"%s\"\n", abi);
        return AN_RECOVER_PUSH_FAILED;
    }
    std::string scanner = handset::ShippedResourcePath(resource.c_str());
    Report(progress, context, 1);
    int pushed = AdbPushFile(Serial(), scanner.c_str(), kScannerPhonePath);
    Report(progress, context, 3);
    if (pushed != 0) {
        handset::trace("push TestDisk %d failed\n", pushed);
        return AN_RECOVER_PUSH_FAILED;
    }
    char output[2400] = {0};
    AdbRootShell(Serial(), "chmod 777 /data/local/tmp/TestDisk\r\r\n", output, sizeof output);
    Report(progress, context, 5);
    AdbRootShell(Serial(), handset::ScannerStartScript().c_str(), output, sizeof output);
    Report(progress, context, 7);
    AdbForward(Serial(), NetConnectionHostPort(DEVLINK_SCAN_PORT), DEVLINK_SCAN_PORT);
    AdbForward(Serial(), NetConnectionHostPort(DEVLINK_NOTIFY_PORT), DEVLINK_NOTIFY_PORT);

    NetConnection *control = NetConnectionOpen("127.0.0.1", NetConnectionHostPort(DEVLINK_SCAN_PORT));
    if (!control)
        return AN_RECOVER_CONNECT_FAILED;
    for (;;) {
        int r = TestPing(control);
        if (r == 0)
            break;
        if (r != -3) {
            NetConnectionFree(control);
            return AN_RECOVER_PING_FAILED;
        }
        usleep(100);
    }
    NetConnectionFree(control_);
    control_ = control;
    Report(progress, context, 10);
    return AN_RECOVER_OK;
}

AnDelegate *CAnRecover::SetInfo(const char *destinationFolder, int option, AnDelegate *delegate,
                                AnProgress *progress)
{
    destination_ = destinationFolder ? destinationFolder : "";
    if (!destination_.empty() && destination_.back() != '/')
        destination_ += '/';
    option_ = option;
    delegate_ = delegate;
    progress_ = progress;
    if (progress)
        StoreProgress(progress, 0, 1);
    return delegate;
}

int CAnRecover::StartScan()
{
    if (!control_)
        return -1;
    notPulled_ = 0;
    ScreenKeeper::sharedInstance()->Start();
    int result = static_cast<int>(NDDStartScan(control_, 0, OnFileNotification, OnErrorNotification,
                                               OnProgressNotification, this));
    queue_.SetPaused(false);
    /* Files still queued after a pause would otherwise wait for a
     * notification that no longer comes. */
    queue_.Drain();
    queue_.WaitIdle();
    ScreenKeeper::sharedInstance()->Stop();
    handset::trace(" CAnRecover::StartScan exit\n");
    return result;
}

int CAnRecover::StopScan()
{
    if (!control_)
        return -1;
    return static_cast<int>(NDDStopScan(control_));
}

int CAnRecover::PauseScan()
{
    if (!control_)
        return -1;
    queue_.SetPaused(true);
    return static_cast<int>(NDDPauseScan(control_));
}

int CAnRecover::ResumeScan()
{
    if (!control_)
        return -1;
    queue_.SetPaused(false);
    return static_cast<int>(NDDResumeScan(control_));
}

int CAnRecover::FilesNotPulled()
{
    return notPulled_.load();
}

void CAnRecover::On_Find_File(const char *phonePath)
{
    handset::trace("%s\n", phonePath ? phonePath : "");
    queue_.Push(phonePath ? phonePath : "");
}

void CAnRecover::On_Find_Error(int code)
{
    handset::trace("##############<-error->##############:%d\n", code);
    if (AnDelegate *delegate = delegate_.load())
        delegate->OnError(code);
}

void CAnRecover::On_Find_Progress(int64_t done, int64_t total)
{
    if (done == 0)
        return;
    handset::trace("%.2lf\n", total != 0 ? done * 100.0 / total : 0.0);
    AnProgress *progress = progress_.load();
    if (progress && __atomic_load_n(&progress->done, __ATOMIC_RELAXED) == 0)
        StoreProgress(progress, done, total);
    /* Hold the notification thread until the found files are pulled, so the
     * progress shown never runs ahead of the files delivered. */
    queue_.WaitIdle();
    if (progress)
        StoreProgress(progress, done, total);
}

void CAnRecover::ReportNotPulled(const std::string &phonePath, const char *reason)
{
    notPulled_++;
    handset::trace("Not pulled, kept on the phone (%s): %s\n", reason, phonePath.c_str());
    if (AnDelegate *delegate = delegate_.load())
        delegate->OnError(AN_RECOVER_FILE_NOT_PULLED);
}

void CAnRecover::TransferOne(const std::string &phonePath)
{
    std::string name = handset::LocalNameOfPhonePath(phonePath);
    if (name.empty())
        return ReportNotPulled(phonePath, "no name that can be written in the destination");
    if (destination_.empty())
        return ReportNotPulled(phonePath, "no destination folder");
    /* A name already taken (an earlier file of the same name, an earlier
     * scan) gets a numbered name: found files never replace each other. */
    std::string localPath = handset::ReserveFreshName(destination_, name);
    if (localPath.empty())
        return ReportNotPulled(phonePath, "no file can be made in the destination folder");
    handset::trace("Pull %s .....\n", phonePath.c_str());
    int r = device_ ? device_->AnPullFile(phonePath.c_str(), localPath.c_str(), nullptr, nullptr) : -1;
    if (r != 0) {
        handset::trace("AnPullFile with error code(%d)\n", r);
        unlink(localPath.c_str()); /* the empty file that reserved the name */
        return ReportNotPulled(phonePath, "pull failed");
    }
    std::string localName = localPath.substr(destination_.size());
    if (AnDelegate *delegate = delegate_.load()) {
        int type = AnFindTypeOfName(localName.c_str());
        if (type == 0)
            return; /* no extension: kept on the phone, not reported */
        for (const KindTexts &kind : kKindTexts) {
            if (kind.type != type)
                continue;
            handset::trace("%s\n", kind.in);
            delegate->OnFind(localPath.c_str(), kind.type);
            handset::trace("%s\n", kind.out);
        }
    }
    /* The scanner deletes whatever path it is asked to: only its own
     * restored files are ever named. */
    if (!handset::IsLexicallyInside(phonePath, handset::RestoreFolder())) {
        handset::trace("Not erased, outside the scanner's folder: %s\n", phonePath.c_str());
        return;
    }
    uint32_t erased = NDDEraseFile(control_, phonePath.c_str());
    if (erased != 0)
        handset::trace("NDDEraseFile with error code(%d)\n", static_cast<int>(erased));
}

extern "C" HANDSET_API AnRecover *AnCreateRecover(AnDevice *device)
{
    return new CAnRecover(device);
}

extern "C" HANDSET_API void AnDeleteRecover(AnRecover *recover)
{
    delete static_cast<CAnRecover *>(recover);
}

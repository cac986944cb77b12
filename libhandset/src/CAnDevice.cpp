#include "handset/CAnDevice.h"
#include "HandsetTrace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "DevicePaths.h"
#include "LocalFiles.h"
#include "PathRules.h"
#include "RemoteFiles.h"

namespace {

constexpr const char *kLocalHost = "127.0.0.1";
/* A file request whose answer stops for this long means the agent hangs.
 * The agent answers reads in 1 MiB pieces as it reads them, so even a slow
 * phone moves bytes far more often. (The media channel has no limit: the
 * agent builds a whole listing before it sends the first byte.) */
constexpr int kFileChannelSilenceSeconds = 30;
/* The agent answers a readiness ping at once; an agent that accepted the
 * connection but stays silent (hung, or stopped by the system) must not
 * hold preparation forever. */
constexpr int kPingAnswerSeconds = 5;

/* Media folders on the phone for added files. */
constexpr const char *kImageFolder = "/sdcard/storage/DCIM/Sv_Images";
constexpr const char *kMusicFolder = "/sdcard/storage/Music/Sv_Musics";
constexpr const char *kVideoFolder = "/sdcard/storage/Video/Sv_Videos";

/* Pauses between tries while the agent is not listening yet: short at
 * first (it usually comes up within a second), then no busier than this. */
constexpr std::chrono::milliseconds kFirstAgentRetryPause{100};
constexpr std::chrono::milliseconds kLongestAgentRetryPause{500};

/* A ping that nobody answered: the send was refused, or the stream ended
 * or broke before the answer was complete. Through an adb forward the
 * local connect succeeds even when nothing listens on the phone; adb then
 * closes the stream. A complete but wrong answer leaves no error behind:
 * something listens there, and waiting will not change it. */
bool NobodyAnswered(int ping, const NetConnection *channel)
{
    return ping == -2 || ping == -3 || (ping == -4 && channel->error != 0);
}

void Report(AnProgressCallback progress, void *context, int step)
{
    if (progress)
        progress(step, 10, context);
}

} // namespace

CAnDevice::CAnDevice(AndBaseInfo *info) : info_(info) {}

CAnDevice::~CAnDevice()
{
    CloseChannels();
}

void CAnDevice::CloseChannels()
{
    NetConnectionFree(fileChannel_);
    NetConnectionFree(mediaChannel_);
    fileChannel_ = nullptr;
    mediaChannel_ = nullptr;
}

const char *CAnDevice::Serial() const
{
    return info_ ? info_->serial : "";
}

bool CAnDevice::MakeWorkspace(char *out)
{
    static std::mutex mutex;
    static std::string workspace;
    std::lock_guard<std::mutex> lock(mutex);
    if (workspace.empty() || access(workspace.c_str(), F_OK) != 0) {
        /* An unpredictable name: /tmp is shared with other users. */
        char path[] = "/tmp/handset-XXXXXX";
        if (!mkdtemp(path) || chmod(path, 0755) != 0)
            return false;
        workspace = std::string(path) + "/";
    }
    if (out)
        strcpy(out, workspace.c_str());
    return true;
}

int CAnDevice::AnInitialize(AnProgressCallback progress, void *context)
{
    /* No process-wide SIGPIPE handler: the agent link sends with
     * MSG_NOSIGNAL and the adb pipes are written with SIGPIPE blocked. */
    std::string packageFile = handset::ShippedResourcePath(handset::kAgentPackageFile);

    char *listing = nullptr;
    size_t length = 0;
    AdbListPackege3(Serial(), &listing, &length);
    std::unique_ptr<char, void (*)(void *)> listingOwner(listing, DevlinkFree);
    if (listing && strstr(listing, "unauthorized")) {
        Report(progress, context, 1);
        return AN_INIT_UNAUTHORIZED;
    }
    Report(progress, context, 1);

    if (listing && length > 0 && strstr(listing, handset::kAgentPackage)) {
        AnForceStopApp(handset::kAgentPackage);
    } else if (AnInstallPackage(packageFile.c_str()) != 0) {
        return AN_INIT_INSTALL_FAILED;
    }
    listingOwner.reset();

    Report(progress, context, 5);
    int started = AnStartActivity(handset::kAgentComponent);
    Report(progress, context, 6);
    if (started != 0)
        return AN_INIT_START_FAILED;

    Report(progress, context, 8);
    char shellOutput[2400] = {0};
    AdbRootShell(Serial(), handset::PermissionScript().c_str(), shellOutput, sizeof shellOutput);
    Report(progress, context, 9);

    AdbForward(Serial(), NetConnectionHostPort(DEVLINK_FILE_PORT), DEVLINK_FILE_PORT);
    AdbForward(Serial(), NetConnectionHostPort(DEVLINK_MEDIA_PORT), DEVLINK_MEDIA_PORT);

    int connected = ConnectAgent();
    if (connected != AN_INIT_OK)
        return connected;
    Report(progress, context, 10);
    return AN_INIT_OK;
}

void CAnDevice::SetAgentStartDeadline(std::chrono::milliseconds deadline)
{
    agentStartDeadline_ = deadline;
}

int CAnDevice::ConnectAgent()
{
    const auto deadline = std::chrono::steady_clock::now() + agentStartDeadline_;
    auto pause = kFirstAgentRetryPause;
    for (;;) {
        bool nobodyListening = false;
        int result = TryConnectAgent(&nobodyListening);
        if (result == AN_INIT_OK || !nobodyListening)
            return result;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return result;
        CloseChannels();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, left));
        pause = std::min(pause * 2, kLongestAgentRetryPause);
    }
}

int CAnDevice::TryConnectAgent(bool *nobodyListening)
{
    /* Each try opens two new channels. */
    CloseChannels();
    fileChannel_ = NetConnectionOpen(kLocalHost, NetConnectionHostPort(DEVLINK_FILE_PORT));
    mediaChannel_ = NetConnectionOpen(kLocalHost, NetConnectionHostPort(DEVLINK_MEDIA_PORT));
    if (!fileChannel_ || !mediaChannel_) {
        *nobodyListening = true;
        return AN_INIT_CONNECT_FAILED;
    }
    /* The file channel is pinged too: it may have been opened a moment
     * before the agent listened, and adb has then closed it already. */
    for (NetConnection *channel : {mediaChannel_, fileChannel_}) {
        NetConnectionSetTimeout(channel, kPingAnswerSeconds);
        int ping = TestPing(channel);
        if (ping != 0) {
            *nobodyListening = NobodyAnswered(ping, channel);
            return AN_INIT_PING_FAILED;
        }
    }
    NetConnectionSetTimeout(mediaChannel_, 0);
    NetConnectionSetTimeout(fileChannel_, kFileChannelSilenceSeconds);
    return AN_INIT_OK;
}

AndBaseInfo *CAnDevice::AnGetBaseInfo()
{
    return info_;
}

int CAnDevice::AnExcuteAdbCmd(const char *commandLine, char *output)
{
    return AdbCommandOC(commandLine, output, AN_TEXT_BUFFER_SIZE, true);
}

int CAnDevice::AnGetFileSize(const char *phonePath, int64_t *size)
{
    return handset::RemoteFileSize(fileChannel_, phonePath, size);
}

int CAnDevice::AnPullFile(const char *phonePath, const char *localPath,
                          AnProgressCallback progress, void *context)
{
    return handset::PullRemoteFile(fileChannel_, phonePath, localPath, progress, context);
}

int CAnDevice::AnPushFile(const char *localPath, const char *phonePath,
                          AnProgressCallback progress, void *context)
{
    struct stat st;
    if (!localPath || !phonePath || stat(localPath, &st) != 0)
        return -1;
    if (progress && progress(0, st.st_size, context) != 0)
        return AN_TRANSFER_STOPPED;
    int r = AdbPushFile(Serial(), localPath, phonePath);
    if (r != 0)
        return r;
    if (progress)
        progress(st.st_size, st.st_size, context);
    return 0;
}

int CAnDevice::AnInstallPackage(const char *packageFile)
{
    return AdbInstallPackage(Serial(), packageFile);
}

int CAnDevice::AnUnInstallPackage(const char *package)
{
    return AdbUninstallPackage(Serial(), package);
}

int CAnDevice::AnGetTopActivity(char *out)
{
    return AdbGetTopActivity(Serial(), out, 1024);
}

int CAnDevice::AnStartActivity(const char *component)
{
    return AdbStartActivity(Serial(), component);
}

int CAnDevice::AnForceStopApp(const char *package)
{
    return AdbForceStopApp(Serial(), package);
}

int CAnDevice::AnStartService(const char *service)
{
    return AdbStartService(Serial(), service);
}

int CAnDevice::AnStopService(const char *service)
{
    return AdbStopService(Serial(), service);
}

int CAnDevice::AnSendBroadcast(const char *broadcast)
{
    return AdbSendBroadcast(Serial(), broadcast);
}

int CAnDevice::AnCaptureScreen(const char *localPath)
{
    return AdbCaptureScreen(Serial(), localPath);
}

int CAnDevice::AnDeviceReboot()
{
    char output[1024] = {0};
    AdbShellCommand(Serial(), "reboot", output, sizeof output);
    return 0;
}

int CAnDevice::AnDeviceShutdown()
{
    char output[1024] = {0};
    AdbShellCommand(Serial(), "shutdown", output, sizeof output);
    return 0;
}

int CAnDevice::LookUpDatabase(const char *const *paths, size_t count, char *out)
{
    for (size_t i = 0; i < count; i++) {
        handset::RemoteFile remote{fileChannel_};
        if (!handset::OpenRemote(fileChannel_, paths[i], &remote))
            continue; /* any failure is a miss */
        remote.Close();
        if (out)
            strcpy(out, paths[i]);
        return 0;
    }
    return -1;
}

int CAnDevice::AnGetSmsDbPath(char *out)
{
    return LookUpDatabase(handset::kSmsDatabasePaths, handset::kSmsDatabasePathCount, out);
}

int CAnDevice::AnGetContactDbPath(char *out)
{
    return LookUpDatabase(handset::kContactDatabasePaths, handset::kContactDatabasePathCount, out);
}

int CAnDevice::AnGetCalendarDbPath(char *)
{
    return -1;
}

int CAnDevice::AnGetWhatsappMsgstorePath(char *)
{
    return -1;
}

int CAnDevice::AnGetLogsPath(char *out)
{
    return LookUpDatabase(handset::kCallLogDatabasePaths, handset::kCallLogDatabasePathCount, out);
}

int CAnDevice::AnListPhotos(MediaBean *head, uint32_t *count)
{
    return mediaChannel_ ? static_cast<int>(NMCListImages(mediaChannel_, head, count)) : -1;
}

int CAnDevice::AnListMusics(MediaBean *head, uint32_t *count)
{
    return mediaChannel_ ? static_cast<int>(NMCListMusics(mediaChannel_, head, count)) : -1;
}

int CAnDevice::AnListVedios(MediaBean *head, uint32_t *count)
{
    return mediaChannel_ ? static_cast<int>(NMCListVideo(mediaChannel_, head, count)) : -1;
}

int CAnDevice::AddMedia(MediaKind kind, const char *localPath, AnProgressCallback progress,
                        void *context)
{
    const char *slash = localPath ? strrchr(localPath, '/') : nullptr;
    if (!slash)
        return -1;
    const char *folder = kind == MediaKind::Image   ? kImageFolder
                         : kind == MediaKind::Music ? kMusicFolder
                                                    : kVideoFolder;
    std::string mkdir = std::string("mkdir -p ") + folder;
    char output[AN_TEXT_BUFFER_SIZE] = {0};
    AdbShellCommand(Serial(), mkdir.c_str(), output, sizeof output);
    std::string phonePath = std::string(folder) + "/" + (slash + 1);
    if (AnPushFile(localPath, phonePath.c_str(), progress, context) != 0)
        return -1;
    /* The agent's add-image request registers a file of any kind. */
    if (!mediaChannel_ || NMCAddImage(mediaChannel_, phonePath.c_str()) != 0)
        return -2;
    return 0;
}

int CAnDevice::DeleteMedia(MediaKind kind, const char *phonePath)
{
    int deleted = 0;
    if (NFCFileRefDelete(fileChannel_, phonePath, &deleted) != 0 || deleted != 0)
        return -1;
    if (!mediaChannel_)
        return -2;
    uint32_t r = kind == MediaKind::Image   ? NMCDelImage(mediaChannel_, phonePath)
                 : kind == MediaKind::Music ? NMCDelMusic(mediaChannel_, phonePath)
                                            : NMCDelIVideo(mediaChannel_, phonePath);
    return r != 0 ? -2 : 0;
}

int CAnDevice::AnAddPhoto(const char *localPath, AnProgressCallback progress, void *context)
{
    return AddMedia(MediaKind::Image, localPath, progress, context);
}

int CAnDevice::AnAddMusic(const char *localPath, AnProgressCallback progress, void *context)
{
    return AddMedia(MediaKind::Music, localPath, progress, context);
}

int CAnDevice::AnAddVedio(const char *localPath, AnProgressCallback progress, void *context)
{
    return AddMedia(MediaKind::Video, localPath, progress, context);
}

int CAnDevice::AnDelPhoto(const char *phonePath)
{
    return DeleteMedia(MediaKind::Image, phonePath);
}

int CAnDevice::AnDelMusic(const char *phonePath)
{
    return DeleteMedia(MediaKind::Music, phonePath);
}

int CAnDevice::AnDelVedio(const char *phonePath)
{
    return DeleteMedia(MediaKind::Video, phonePath);
}

int CAnDevice::AnListContasts(void *, int *) { return 0; }
int CAnDevice::AnAddContasts(const void *) { return 0; }
int CAnDevice::AnDelContasts(const void *) { return 0; }
int CAnDevice::AnListMessages(void *, int *) { return 0; }
int CAnDevice::AnAddMessage(const void *) { return 0; }
int CAnDevice::AnDelMessage(const void *) { return 0; }
int CAnDevice::AnListCallHistorys(void *, int *) { return 0; }
int CAnDevice::AnAddCallHistory(const void *) { return 0; }
int CAnDevice::AnDelCallHistory(const void *) { return 0; }

int CAnDevice::AnPullWhatsDir(const char *localFolder)
{
    /* The folder is quoted so blanks stay inside one argument; a quote in
     * it would end the argument early, so such a folder is refused. */
    if (!localFolder || strchr(localFolder, '"')) {
        handset::trace("AnPullWhatsDir: unusable local folder\n");
        return AN_PULL_FAILED;
    }
    const char *source = handset::kWhatsAppMediaFolder;
    char probe[AN_TEXT_BUFFER_SIZE] = {0};
    std::string listCommand = std::string("ls -d ") + handset::kWhatsAppMediaFolder;
    AdbShellCommand(Serial(), listCommand.c_str(), probe, sizeof probe);
    if (strncmp(probe, handset::kWhatsAppMediaFolder, strlen(handset::kWhatsAppMediaFolder)) != 0)
        source = handset::kWhatsAppScopedMediaFolder; /* Android 11+ */

    char command[DEVLINK_CMD_SIZE];
    int n = snprintf(command, sizeof command, "-s %s pull %s \"%s\"", Serial(), source, localFolder);
    if (n < 0 || static_cast<size_t>(n) >= sizeof command) {
        handset::trace("AnPullWhatsDir: local folder path too long\n");
        return AN_PULL_FAILED;
    }
    char output[1024] = {0};
    int status = AdbCommandPosixStatus(command, output, sizeof output);
    if (status == 0)
        return 0;
    /* What arrived stays where it is: it may be all the user ever gets. */
    handset::trace("AnPullWhatsDir: adb pull ended with %d\n", status);
    return handset::HoldsAnything(localFolder) ? AN_PULL_INCOMPLETE : AN_PULL_FAILED;
}

extern "C" HANDSET_API AnDevice *AnCreateDevice(AndBaseInfo *info)
{
    return new CAnDevice(info);
}

extern "C" HANDSET_API void AnDeleteDevice(AnDevice *device)
{
    delete static_cast<CAnDevice *>(device);
}

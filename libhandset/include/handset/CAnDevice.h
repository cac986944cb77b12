#ifndef HANDSET_CANDEVICE_H
#define HANDSET_CANDEVICE_H

/* The device object's implementation. The application holds it as an
 * AnDevice made by AnCreateDevice; this header is for MakeWorkspace and
 * for code inside the library. */

#include <chrono>
#include <string>

#include "handset/AnDevice.h"

class HANDSET_API CAnDevice final : public AnDevice {
public:
    explicit CAnDevice(AndBaseInfo *info);
    ~CAnDevice();

    /* Creates this process's working folder inside "/tmp/" (mode 0755) on
     * first use and copies its path, ending in '/', into `out` (at least
     * 256 bytes). False when it could not be made. */
    static bool MakeWorkspace(char *out);

    /* How long preparation waits for the started agent to listen. On a
     * real phone the agent's service has to start and run su, and on the
     * first run the user has to grant root in a dialog on the phone. */
    static constexpr std::chrono::milliseconds kAgentStartDeadline{30000};

    /* Replaces kAgentStartDeadline for this object. Only for tests, which
     * must not wait that long for an agent that never comes. */
    void SetAgentStartDeadline(std::chrono::milliseconds deadline);

    int AnInitialize(AnProgressCallback progress, void *context) override;
    AndBaseInfo *AnGetBaseInfo() override;
    int AnExcuteAdbCmd(const char *commandLine, char *output) override;
    int AnGetFileSize(const char *phonePath, int64_t *size) override;
    int AnPullFile(const char *phonePath, const char *localPath, AnProgressCallback progress,
                   void *context) override;
    int AnPushFile(const char *localPath, const char *phonePath, AnProgressCallback progress,
                   void *context) override;
    int AnInstallPackage(const char *packageFile) override;
    int AnUnInstallPackage(const char *package) override;
    int AnGetTopActivity(char *out) override;
    int AnStartActivity(const char *component) override;
    int AnForceStopApp(const char *package) override;
    int AnStartService(const char *service) override;
    int AnStopService(const char *service) override;
    int AnSendBroadcast(const char *broadcast) override;
    int AnCaptureScreen(const char *localPath) override;
    int AnDeviceReboot() override;
    int AnDeviceShutdown() override;
    int AnGetSmsDbPath(char *out) override;
    int AnGetContactDbPath(char *out) override;
    int AnGetCalendarDbPath(char *out) override;
    int AnGetWhatsappMsgstorePath(char *out) override;
    int AnGetLogsPath(char *out) override;
    int AnListPhotos(MediaBean *head, uint32_t *count) override;
    int AnAddPhoto(const char *localPath, AnProgressCallback progress, void *context) override;
    int AnDelPhoto(const char *phonePath) override;
    int AnListMusics(MediaBean *head, uint32_t *count) override;
    int AnAddMusic(const char *localPath, AnProgressCallback progress, void *context) override;
    int AnDelMusic(const char *phonePath) override;
    int AnListVedios(MediaBean *head, uint32_t *count) override;
    int AnAddVedio(const char *localPath, AnProgressCallback progress, void *context) override;
    int AnDelVedio(const char *phonePath) override;
    int AnListContasts(void *records, int *count) override;
    int AnAddContasts(const void *record) override;
    int AnDelContasts(const void *record) override;
    int AnListMessages(void *records, int *count) override;
    int AnAddMessage(const void *record) override;
    int AnDelMessage(const void *record) override;
    int AnListCallHistorys(void *records, int *count) override;
    int AnAddCallHistory(const void *record) override;
    int AnDelCallHistory(const void *record) override;
    int AnPullWhatsDir(const char *localFolder) override;

private:
    enum class MediaKind { Image, Music, Video };

    const char *Serial() const;
    void CloseChannels();
    /* Opens both channels and pings the agent, trying again while nothing
     * listens on the phone yet, until the agent start deadline. Returns an
     * AnInitialize result code. */
    int ConnectAgent();
    int TryConnectAgent(bool *nobodyListening);
    int LookUpDatabase(const char *const *paths, size_t count, char *out);
    int AddMedia(MediaKind kind, const char *localPath, AnProgressCallback progress, void *context);
    int DeleteMedia(MediaKind kind, const char *phonePath);

    AndBaseInfo *info_;
    std::chrono::milliseconds agentStartDeadline_ = kAgentStartDeadline;
    NetConnection *fileChannel_ = nullptr;  /* port 10240: remote files */
    NetConnection *mediaChannel_ = nullptr; /* port 10241: ping, media catalogue */
};

#endif

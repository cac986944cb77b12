#ifndef HANDSET_ANDEVICE_H
#define HANDSET_ANDEVICE_H

/* The device object: one attached phone, prepared for reading (agent
 * installed and started, databases opened, agent ports forwarded and
 * connected), its databases located and pulled, its media listed.
 *
 * Objects are made with AnCreateDevice and released with AnDeleteDevice;
 * never delete them directly. */

#include <stdint.h>

#include "devlink/devlink.h"
#include "handset/export.h"

/* Progress of a long operation: (bytes or steps done, total, context).
 * A non-zero return asks a transfer to stop. */
typedef int (*AnProgressCallback)(int64_t done, int64_t total, void *context);

/* Results of AnInitialize. */
enum {
    AN_INIT_OK = 0,
    AN_INIT_UNAUTHORIZED = -22,  /* adb reports the phone as unauthorised */
    AN_INIT_INSTALL_FAILED = -1, /* installing the agent failed */
    AN_INIT_START_FAILED = -2,   /* starting the agent's activity failed */
    AN_INIT_CONNECT_FAILED = -4, /* an agent channel could not be connected */
    AN_INIT_PING_FAILED = -5     /* the agent did not answer the ping */
};

/* A transfer stopped because its progress callback asked for it. */
#define AN_TRANSFER_STOPPED (-88)

/* A pull could not write or keep the local file (disk full or similar). */
#define AN_PULL_LOCAL_WRITE_FAILED (-6)

/* Results of AnPullWhatsDir besides 0 (the whole folder arrived). */
#define AN_PULL_FAILED (-1)     /* nothing was copied */
#define AN_PULL_INCOMPLETE (-7) /* the copy stopped partway; what arrived is kept */

/* Size of the buffers the text-returning operations write into, unless an
 * operation says otherwise. */
#define AN_TEXT_BUFFER_SIZE 2048

#ifdef __cplusplus

/* The operations keep their order: the application calls them through this
 * table. There is no virtual destructor; AnDeleteDevice releases objects. */
class HANDSET_API AnDevice {
public:
    /* Prepares the phone; progress steps are reported as (step, 10). */
    virtual int AnInitialize(AnProgressCallback progress, void *context) = 0;
    virtual AndBaseInfo *AnGetBaseInfo() = 0;
    /* Runs one adb command line; `output` takes AN_TEXT_BUFFER_SIZE bytes. */
    virtual int AnExcuteAdbCmd(const char *commandLine, char *output) = 0;
    /* 0, or -1 open failed, -2 seek failed, -3 tell failed, -4 close failed. */
    virtual int AnGetFileSize(const char *phonePath, int64_t *size) = 0;
    /* 0, or -2 phone file cannot be opened, -1 local file cannot be created,
     * -3 size unknown, -4 read failed, -5 close failed,
     * AN_PULL_LOCAL_WRITE_FAILED, AN_TRANSFER_STOPPED. The file is written
     * under a temporary name beside `localPath` and takes that name only
     * when complete: after a failure `localPath` holds what it held before
     * (nothing, or an earlier copy) and no temporary is left. */
    virtual int AnPullFile(const char *phonePath, const char *localPath,
                           AnProgressCallback progress, void *context) = 0;
    /* Pushes a local file to the phone with adb; 0 or non-zero on failure. */
    virtual int AnPushFile(const char *localPath, const char *phonePath,
                           AnProgressCallback progress, void *context) = 0;
    virtual int AnInstallPackage(const char *packageFile) = 0;
    virtual int AnUnInstallPackage(const char *package) = 0;
    /* `out` takes at least 1024 bytes. */
    virtual int AnGetTopActivity(char *out) = 0;
    virtual int AnStartActivity(const char *component) = 0;
    virtual int AnForceStopApp(const char *package) = 0;
    virtual int AnStartService(const char *service) = 0;
    virtual int AnStopService(const char *service) = 0;
    virtual int AnSendBroadcast(const char *broadcast) = 0;
    virtual int AnCaptureScreen(const char *localPath) = 0;
    virtual int AnDeviceReboot() = 0;
    virtual int AnDeviceShutdown() = 0;
    /* Database lookups: the first phone path that opens is copied into `out`
     * (at least 255 bytes); 0, or -1 when none opens or not supported. */
    virtual int AnGetSmsDbPath(char *out) = 0;
    virtual int AnGetContactDbPath(char *out) = 0;
    virtual int AnGetCalendarDbPath(char *out) = 0;
    virtual int AnGetWhatsappMsgstorePath(char *out) = 0;
    virtual int AnGetLogsPath(char *out) = 0;
    /* Media catalogue: the items are appended after `head` (a zeroed record
     * of the caller; release the chain with MediaBeanFreeChain). */
    virtual int AnListPhotos(MediaBean *head, uint32_t *count) = 0;
    virtual int AnAddPhoto(const char *localPath, AnProgressCallback progress, void *context) = 0;
    virtual int AnDelPhoto(const char *phonePath) = 0;
    virtual int AnListMusics(MediaBean *head, uint32_t *count) = 0;
    virtual int AnAddMusic(const char *localPath, AnProgressCallback progress, void *context) = 0;
    virtual int AnDelMusic(const char *phonePath) = 0;
    virtual int AnListVedios(MediaBean *head, uint32_t *count) = 0;
    virtual int AnAddVedio(const char *localPath, AnProgressCallback progress, void *context) = 0;
    virtual int AnDelVedio(const char *phonePath) = 0;
    /* Contacts, messages and call history through the agent: not offered;
     * each returns 0 and leaves its outputs untouched. */
    virtual int AnListContasts(void *records, int *count) = 0;
    virtual int AnAddContasts(const void *record) = 0;
    virtual int AnDelContasts(const void *record) = 0;
    virtual int AnListMessages(void *records, int *count) = 0;
    virtual int AnAddMessage(const void *record) = 0;
    virtual int AnDelMessage(const void *record) = 0;
    virtual int AnListCallHistorys(void *records, int *count) = 0;
    virtual int AnAddCallHistory(const void *record) = 0;
    virtual int AnDelCallHistory(const void *record) = 0;
    /* Pulls the phone's WhatsApp media folder into `localFolder`: 0 when
     * all of it arrived, AN_PULL_INCOMPLETE when the copy stopped partway
     * (phone unplugged, adb ended; the files that arrived are kept, the
     * last one possibly cut short), AN_PULL_FAILED when nothing arrived. */
    virtual int AnPullWhatsDir(const char *localFolder) = 0;

protected:
    AnDevice() = default;
    ~AnDevice() = default;
    AnDevice(const AnDevice &) = delete;
    AnDevice &operator=(const AnDevice &) = delete;
};

extern "C" {
#else
typedef struct AnDevice AnDevice;
#endif

/* A new device object for the phone's record (kept by pointer, not copied;
 * the record must outlive the object). */
HANDSET_API AnDevice *AnCreateDevice(AndBaseInfo *info);
/* Releases a device object; NULL is ignored. */
HANDSET_API void AnDeleteDevice(AnDevice *device);

#ifdef __cplusplus
}
#endif

#endif

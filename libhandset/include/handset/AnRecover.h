#ifndef HANDSET_ANRECOVER_H
#define HANDSET_ANRECOVER_H

/* The device-side scan: the scanner TestDisk is pushed to the phone and
 * started; every file it restores is pulled into a folder on this computer,
 * reported to the delegate with its kind, and erased on the phone. A file
 * that could not be pulled stays on the phone and is reported to OnError
 * as AN_RECOVER_FILE_NOT_PULLED; FilesNotPulled counts them.
 *
 * Objects are made with AnCreateRecover and released with AnDeleteRecover. */

#include <stdint.h>

#include "handset/AnDevice.h"
#include "handset/export.h"

/* Kind of a found file, chosen by its extension. */
typedef enum FindType {
    FIND_TYPE_IMAGE = 1,    /* ".jpg", ".png", ".bmp" */
    FIND_TYPE_AUDIO = 2,    /* ".mp3", ".ogg", ".flac" */
    FIND_TYPE_VIDEO = 4,    /* ".mov", ".mp4", ".mpg", ".3gp" */
    FIND_TYPE_DOCUMENT = 8  /* any other extension */
} FindType;

/* Scan progress as the application reads it: written by the scan, read at
 * any time. */
typedef struct AnProgress {
    int64_t done;
    int64_t total;
} AnProgress;

/* Results of AnRecover::Initialize. */
enum {
    AN_RECOVER_OK = 0,
    AN_RECOVER_PUSH_FAILED = -1,    /* the scanner could not be pushed */
    AN_RECOVER_CONNECT_FAILED = -2, /* no control connection */
    AN_RECOVER_PING_FAILED = -5     /* the scanner did not answer the ping */
};

/* OnError code of a found file that could not be pulled (phone unplugged,
 * adb ended, destination folder missing or full). The file was kept on the
 * phone. The scanner's own codes are positive. */
#define AN_RECOVER_FILE_NOT_PULLED (-10)

#ifdef __cplusplus

/* Implemented by the application. OnFind runs on the scan's transfer
 * thread; OnError on the thread inside StartScan for the scanner's codes and
 * on the transfer thread for AN_RECOVER_FILE_NOT_PULLED. */
class HANDSET_API AnDelegate {
public:
    virtual void OnFind(const char *localPath, FindType type) = 0;
    virtual void OnError(int code) = 0;

protected:
    AnDelegate() = default;
    ~AnDelegate() = default;
};

class HANDSET_API AnRecover {
public:
    /* 0, or AN_RECOVER_PUSH_FAILED, _CONNECT_FAILED, _PING_FAILED. */
    virtual int Initialize(AnProgressCallback progress, void *context) = 0;
    /* Destination folder (a trailing '/' is added when missing), an option
     * that is only stored, the delegate and the progress record (reset to
     * done 0, total 1). Returns the delegate. */
    virtual AnDelegate *SetInfo(const char *destinationFolder, int option, AnDelegate *delegate,
                                AnProgress *progress) = 0;
    /* Runs the scan in the calling thread; returns after the scan has ended
     * and every found file has been handled. -1 without a control connection. */
    virtual int StartScan() = 0;
    virtual int StopScan() = 0;
    virtual int PauseScan() = 0;
    virtual int ResumeScan() = 0;
    /* Found files of the last StartScan that could not be pulled (each one
     * reported to OnError and left on the phone); final once StartScan has
     * returned. */
    virtual int FilesNotPulled() = 0;

protected:
    AnRecover() = default;
    ~AnRecover() = default;
    AnRecover(const AnRecover &) = delete;
    AnRecover &operator=(const AnRecover &) = delete;
};

extern "C" {
#else
typedef struct AnRecover AnRecover;
#endif

/* A new scan object for a device object (which must outlive it). */
HANDSET_API AnRecover *AnCreateRecover(AnDevice *device);
/* Releases a scan object after waiting for its transfer thread; NULL is
 * ignored. */
HANDSET_API void AnDeleteRecover(AnRecover *recover);

/* The kind of a file name by its extension (the text from its last '.',
 * compared exactly, case included). Returns 0 when the name has no '.'. */
HANDSET_API int AnFindTypeOfName(const char *name);

#ifdef __cplusplus
}
#endif

#endif

#ifndef DEVLINK_ADB_H
#define DEVLINK_ADB_H

/* The adb command layer: runners that start the bundled adb, the phone
 * listing with its properties, and the file, package and port commands.
 *
 * Every text result goes into a caller buffer whose capacity is passed
 * along; a result longer than the buffer is cut and always NUL-terminated.
 * Callers use 2048-byte buffers unless a command says otherwise (4096 for
 * listings and some property queries, 1024 or 2400 in the device core). */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "devlink/export.h"

DEVLINK_EXTERN_C_BEGIN

/* Usual capacities at the call sites. */
#define DEVLINK_CMD_SIZE 512          /* a formatted adb command line */
#define DEVLINK_OUTPUT_SIZE 2048      /* a command's collected text */
#define DEVLINK_LISTING_SIZE 4096     /* device listing and version query */
#define DEVLINK_PACKAGE_LIST_SIZE (16u * 1024u * 1024u)

/* ---- Runners ---------------------------------------------------------- */

/* Path of the bundled adb: the program's own path cut at its second '/'
 * from the end, plus "/Resources/adb". Valid for the life of the process. */
DEVLINK_API const char *GetAdbPath(void);

/* Runs adb with the arguments of `command` (split on blanks; double quotes
 * keep blanks inside one argument) and collects standard output and
 * standard error in arrival order. waitExit false: adb is terminated after
 * one second. Holds the process-wide adb lock. Always 0. */
DEVLINK_API int AdbCommandOC(const char *command, char *output, size_t outputSize,
                             bool waitExit);

/* Like AdbCommandOC but collects standard output only and does not take the
 * adb lock. waitExit false: adb is killed after one second. Always 0. */
DEVLINK_API int AdbCommandPosix(const char *command, char *output, size_t outputSize,
                                bool waitExit);

/* AdbCommandPosix waiting for adb to exit, telling how it ended: adb's exit
 * status (0 when adb reported success), or -1 when adb could not be started
 * or was ended by a signal. */
DEVLINK_API int AdbCommandPosixStatus(const char *command, char *output, size_t outputSize);

/* Runs "-s SERIAL shell COMMAND"; the output buffer is written only when the
 * command printed something. 1 after running; -1 when an argument is
 * missing. */
DEVLINK_API int AdbShellCommand(const char *serial, const char *command, char *output,
                                size_t outputSize);

/* Opens "adb -s SERIAL shell", runs su when the prompt holds no '#', sends
 * `script` (lines ending in "\r\n") and leaves in `output` what the shell
 * printed in answer to the script. Holds the adb lock. Always 0. */
DEVLINK_API int AdbRootShell(const char *serial, const char *script, char *output,
                             size_t outputSize);

/* " kill-server" then " start-server". 0. */
DEVLINK_API int AdbRestartAdb(void);

/* Does nothing; 0. */
DEVLINK_API int AdbKillOtherADB(void);

/* ---- Phones and their properties -------------------------------------- */

#define DEVLINK_INFO_TEXT_SIZE 32

/* One phone. Packed, 130 bytes; lists are contiguous arrays. */
#pragma pack(push, 1)
typedef struct AndBaseInfo {
    char version[DEVLINK_INFO_TEXT_SIZE];      /* ro.build.version.release */
    char manufacturer[DEVLINK_INFO_TEXT_SIZE]; /* ro.product.manufacturer */
    char model[DEVLINK_INFO_TEXT_SIZE];        /* ro.product.model */
    char serial[DEVLINK_INFO_TEXT_SIZE];       /* adb serial */
    uint8_t authorized;                        /* 1 "device", 0 "unauthorized" */
    uint8_t present;                           /* 1 while adb lists the serial */
} AndBaseInfo;
#pragma pack(pop)

/* 0: *list is a new array (release with DevlinkFree) of *count records.
 * 1: no valid listing or no phone; *list and *count are untouched. */
DEVLINK_API int AdbGetPhoneList(AndBaseInfo **list, int *count);

/* Phones listed as "device" or "unauthorized"; 0 without a valid listing. */
DEVLINK_API int AdbGetPhoneCount(void);

/* Refreshes one record (serial filled in) in place: present, authorised and,
 * when authorised, the three properties. 0 after a valid listing, else 1
 * (and present becomes 0). */
DEVLINK_API int AdbRereshDevInfo(AndBaseInfo *info);

/* Property queries into a 32-byte field: 0 filled; 1 the phone is gone
 * (field untouched); -1 an argument is missing. */
DEVLINK_API int AdbGetPhoneSoftVersion(const char *serial, char *field);
DEVLINK_API int AdbGetPhoneManufacture(const char *serial, char *field);
DEVLINK_API int AdbGetPhoneProductModel(const char *serial, char *field);
/* ro.product.cpu.abi: the processor the phone's programs are built for
 * ("arm64-v8a", "armeabi-v7a", "x86_64", ...). */
DEVLINK_API int AdbGetPhoneCpuAbi(const char *serial, char *field);

/* Whether "shell id" answers uid=0(root): 0 with *isRoot set; 1 the phone is
 * gone; -1 an argument is missing. */
DEVLINK_API int AdbIsAdbRoot(const char *serial, bool *isRoot);

/* ---- File, package and port commands ----------------------------------
 * Results of the file commands: 0 done, 1 failed, 2 permission denied,
 * -1 an argument is missing (or a phone path the phone's shell would read
 * as more than a path). Install and uninstall: see the definitions. */

DEVLINK_API int AdbPushFile(const char *serial, const char *localPath, const char *phonePath);
/* Copies the phone file with root rights to /data/local/tmp, pulls the copy
 * and removes it, so protected files can be pulled. */
DEVLINK_API int AdbPullFile(const char *serial, const char *phonePath, const char *localPath);
DEVLINK_API int AdbRenameFile(const char *serial, const char *oldPath, const char *newPath);
DEVLINK_API int AdbRemoveFile(const char *serial, const char *phonePath);
DEVLINK_API int AdbRemoveDirectory(const char *serial, const char *phonePath);
DEVLINK_API int AdbMakeDirectory(const char *serial, const char *phonePath);

/* 0 when adb printed "Success\r\n" or the phone is gone; 2 permission
 * denied; 1 otherwise. */
DEVLINK_API int AdbInstallPackage(const char *serial, const char *packageFile);
/* 0 the phone is gone; 2 permission denied; 1 otherwise (also on success). */
DEVLINK_API int AdbUninstallPackage(const char *serial, const char *packageName);

/* "am start -n COMPONENT": 0 when the phone answered "Starting: Intent" and
 * no error, else -1. `component` may carry further am arguments. */
DEVLINK_API int AdbStartActivity(const char *serial, const char *component);
DEVLINK_API int AdbForceStopApp(const char *serial, const char *packageName);

/* The focused activity's component ("package/class") into `component`: 0, or
 * -1 (buffer untouched) when the phone reports none. */
DEVLINK_API int AdbGetTopActivity(const char *serial, char *component, size_t componentSize);

/* "forward tcp:LOCAL tcp:DEVICE"; 0. */
DEVLINK_API int AdbForward(const char *serial, uint16_t localPort, uint16_t devicePort);

/* "pm list packages -3" / "-s": *listing is a new NUL-terminated buffer of
 * DEVLINK_PACKAGE_LIST_SIZE bytes (release with DevlinkFree) and *length
 * the length of its text. 0; -1 when an argument is missing or memory runs
 * out (outputs cleared). */
DEVLINK_API int AdbListPackege3(const char *serial, char **listing, size_t *length);
DEVLINK_API int AdbListPackegeSys(const char *serial, char **listing, size_t *length);

/* Commands kept for the device interface; they do nothing and return 0. */
DEVLINK_API int AdbStartService(const char *serial, const char *text);
DEVLINK_API int AdbStopService(const char *serial, const char *text);
DEVLINK_API int AdbSendBroadcast(const char *serial, const char *text);
DEVLINK_API int AdbCaptureScreen(const char *serial, const char *text);
DEVLINK_API int AdbGetFileInfo(const char *serial, const char *text);

DEVLINK_EXTERN_C_END

#endif

// Scan control channel: requests to the device-side scanner and the loop
// that reads its notifications.
#include "devlink/diskscan.h"
#include "DevlinkTrace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "NetConnectionInternal.h"

namespace {

// The notification connection of the running scan (one scan at a time).
// Guarded so a stop from another thread can close it while the loop reads.
NetConnection *netCon = nullptr;
std::mutex netConMutex;

constexpr uint32_t kStreamBroken = 22;  // EINVAL: the stream ended early
constexpr size_t kPathField = 2048;

struct ScanContext {
    NetConnection *control;
    NetConnection *notifications;
    NDDFileCallback onFile;
    NDDErrorCallback onError;
    NDDProgressCallback onProgress;
    void *context;
    int64_t done = 0;
    int64_t total = 1;
};

uint32_t storedError(NetConnection *conn) {
    uint32_t e = devlink::connectionError(conn);
    return e != 0 ? e : kStreamBroken;
}

// One request and its header-only answer, under the connection's lock.
uint32_t controlRequest(NetConnection *conn, uint32_t command, const void *payload, uint32_t length,
                        const char *operation) {
    if (conn == nullptr)
        return EINVAL;
    NetConnectionLock(conn);
    uint32_t result;
    if (uint32_t e = devlink::connectionError(conn)) {
        result = e;
    } else {
        const PacketHeader request = devlink::makeRequestHeader(command, length, 0);
        std::string packet(reinterpret_cast<const char *>(&request), sizeof request);
        if (length > 0)
            packet.append(static_cast<const char *>(payload), length);
        PacketHeader answer;
        if (NetConnectionSend(conn, packet.data(), packet.size(), 0) != static_cast<ssize_t>(packet.size())) {
            result = storedError(conn);
        } else if (NetConnectionRecv(conn, &answer, sizeof answer, 0) != static_cast<ssize_t>(sizeof answer)) {
            devlink::trace("NetConnectionRecv error in %s %d\n", operation, __LINE__);
            result = storedError(conn);
        } else if (answer.magic != DEVICEWIRE_MAGIC) {
            result = DEVLINK_ERR_BAD_MAGIC;
        } else {
            result = answer.result;
        }
    }
    NetConnectionUnlock(conn);
    return result;
}

bool receiveHeader(NetConnection *conn, PacketHeader &header) {
    return NetConnectionRecv(conn, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
}

void reportBrokenPayload(ScanContext &scan, int line) {
    devlink::trace("NetConnectionRecv error in %s %d\n", "pthread_start", line);
    if (scan.onError)
        scan.onError(static_cast<int>(kStreamBroken), scan.context);
}

// Reads notifications until the scanner (or a stop) ends the stream.
void notificationLoop(ScanContext &scan) {
    NetConnection *conn = scan.notifications;
    const unsigned char greeting[4] = {0, 0, 0, 0};
    if (NetConnectionSend(conn, greeting, sizeof greeting, 0) != static_cast<ssize_t>(sizeof greeting))
        return;
    PacketHeader header;
    if (!receiveHeader(conn, header))
        return;  // no first header: nothing to report
    for (;;) {
        switch (header.command) {
        case DEVICEWIRE_NOTIFY_PROGRESS: {
            scan.done = 0;
            scan.total = 1;
            unsigned char payload[16] = {};
            // Two 8-byte fields; anything beyond them is read and dropped.
            if (!devlink::receivePayload(conn, header.length, payload, sizeof payload, nullptr)) {
                reportBrokenPayload(scan, __LINE__);
                return;
            }
            scan.done = devlink::getI64(payload);
            scan.total = devlink::getI64(payload + 8);
            if (scan.onProgress)
                scan.onProgress(scan.done, scan.total, scan.context);
            break;
        }
        case DEVICEWIRE_NOTIFY_ERROR: {
            unsigned char code[4] = {};
            if (!devlink::receivePayload(conn, header.length, code, sizeof code, nullptr)) {
                reportBrokenPayload(scan, __LINE__);
                return;
            }
            scan.done = scan.total;  // an error report counts as the end
            if (scan.onError)
                scan.onError(static_cast<int>(devlink::getU32(code)), scan.context);
            break;
        }
        case DEVICEWIRE_NOTIFY_FILE: {
            char path[kPathField];
            std::memset(path, 0, sizeof path);
            // At most 2047 bytes are kept; a longer path is delivered cut.
            if (!devlink::receivePayload(conn, header.length, path, sizeof path - 1, nullptr)) {
                reportBrokenPayload(scan, __LINE__);
                return;
            }
            if (header.length >= kPathField)
                devlink::trace("NDD: file path of %u bytes cut to %zu\n", header.length, sizeof path - 1);
            if (scan.onFile)
                scan.onFile(path, scan.context);
            break;
        }
        default:
            break;  // unknown: skipped, its payload is not read
        }
        if (!receiveHeader(conn, header))
            break;
    }
    if (scan.done < scan.total) {
        devlink::trace("Notification Ui with error:%d\n", static_cast<int>(kStreamBroken));
        if (scan.onError)
            scan.onError(static_cast<int>(kStreamBroken), scan.context);
    }
}

}  // namespace

uint32_t NDDStartScan(NetConnection *control, int reserved, NDDFileCallback onFile, NDDErrorCallback onError,
                      NDDProgressCallback onProgress, void *context) {
    (void)reserved;
    uint32_t result = controlRequest(control, DEVICEWIRE_SCAN_START, nullptr, 0, "NDDStartScan");
    if (result != 0)
        return result;

    errno = 0;
    // The notification port follows the control port, here and through a forward.
    NetConnection *notifications =
        NetConnectionOpen(control->host, static_cast<uint16_t>(control->port + (DEVLINK_NOTIFY_PORT - DEVLINK_SCAN_PORT)));
    if (notifications == nullptr) {
        int connectError = errno != 0 ? errno : ECONNREFUSED;
        // The scanner is waiting for a listener that will not come.
        controlRequest(control, DEVICEWIRE_SCAN_STOP, nullptr, 0, "NDDStartScan");
        return static_cast<uint32_t>(connectError);
    }
    {
        std::lock_guard<std::mutex> lock(netConMutex);
        netCon = notifications;
    }
    ScanContext scan{control, notifications, onFile, onError, onProgress, context};
    notificationLoop(scan);
    {
        std::lock_guard<std::mutex> lock(netConMutex);
        netCon = nullptr;
        NetConnectionFree(notifications);
    }
    return 0;
}

uint32_t NDDStopScan(NetConnection *control) {
    uint32_t result = controlRequest(control, DEVICEWIRE_SCAN_STOP, nullptr, 0, "NDDStopScan");
    // Close both even when the answer did not come: the user asked to stop,
    // and the loop must not wait for a scanner that no longer answers.
    NetConnectionClose(control);
    std::lock_guard<std::mutex> lock(netConMutex);
    if (netCon != nullptr)
        NetConnectionClose(netCon);
    return result;
}

uint32_t NDDPauseScan(NetConnection *control) {
    return controlRequest(control, DEVICEWIRE_SCAN_PAUSE, nullptr, 0, "NDDPauseScan");
}

uint32_t NDDResumeScan(NetConnection *control) {
    return controlRequest(control, DEVICEWIRE_SCAN_RESUME, nullptr, 0, "NDDResumeScan");
}

uint32_t NDDEraseFile(NetConnection *control, const char *phonePath) {
    if (phonePath == nullptr)
        return EINVAL;
    size_t length = std::strlen(phonePath) + 1;  // the path and its NUL
    return controlRequest(control, DEVICEWIRE_SCAN_ERASE, phonePath, static_cast<uint32_t>(length), "NDDEraseFile");
}

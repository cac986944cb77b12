#ifndef HANDSET_REMOTEFILES_H
#define HANDSET_REMOTEFILES_H

/* Phone files through the agent's file channel: size and whole-file pulls,
 * the work of CAnDevice's AnGetFileSize and AnPullFile. */

#include <cstdint>

#include "devlink/devlink.h"
#include "handset/AnDevice.h"

namespace handset {

/* Closes a phone file on scope exit unless released. */
struct RemoteFile {
    NetConnection *channel;
    NFCFileRef *file = nullptr;
    ~RemoteFile()
    {
        if (file)
            NFCFileRefClose(channel, file);
    }
    uint32_t Close()
    {
        NFCFileRef *closing = file;
        file = nullptr;
        return closing ? NFCFileRefClose(channel, closing) : 0;
    }
};


/* Opens `path` "rb"; true when the agent gave a handle. */
bool OpenRemote(NetConnection *channel, const char *path, RemoteFile *remote);

/* The phone file's size: 0, or -1 open, -2 seek, -3 tell, -4 close failed. */
int RemoteFileSize(NetConnection *channel, const char *phonePath, int64_t *size);

/* Pulls a phone file to `localPath`, which takes the whole file or keeps
 * what it held. 0, or -2 open, -1 local file, -3 size, -4 read, -5 close
 * failed, AN_TRANSFER_STOPPED when the progress callback stopped it, or
 * AN_PULL_LOCAL_WRITE_FAILED. */
int PullRemoteFile(NetConnection *channel, const char *phonePath, const char *localPath,
                   AnProgressCallback progress, void *context);

} // namespace handset

#endif

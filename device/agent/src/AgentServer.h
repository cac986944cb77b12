#ifndef AGENT_AGENTSERVER_H
#define AGENT_AGENTSERVER_H

#include <cstdint>
#include <string>

#include "RequestHandler.h"
#include "devicewire/devicewire.h"

namespace agent {

struct ServerOptions {
    std::string root = "/";
    std::string address = "127.0.0.1";
    uint16_t filePort = DEVICEWIRE_FILE_PORT;
    uint16_t mediaPort = DEVICEWIRE_MEDIA_PORT;
    // A descriptor whose end of input ends the agent (-1: none). The phone
    // app passes the pipe it started the agent with, so the agent goes when
    // the app is stopped.
    int lifeline = -1;
};

// Parses "agent [--root DIR] [--address A] [--file-port N] [--media-port N]
// [--lifeline FD]".
// False with a message in *error for anything else.
bool parseOptions(int argc, char **argv, ServerOptions *options, std::string *error);

// Listens on both ports and serves every connection on its own thread until
// the process ends. Prints "agent: files on A:P, media on A:P" once both
// listen (port 0 picks a free one and prints it). Returns non-zero when a
// port cannot be bound.
int runServer(const ServerOptions &options);

} // namespace agent

#endif

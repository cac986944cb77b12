// The agent that runs on the phone: answers the host's file requests on one
// port and its ping and media catalogue requests on another.

#include <cstdio>
#include <string>

#include "AgentServer.h"

int main(int argc, char **argv) {
    agent::ServerOptions options;
    std::string error;
    if (!agent::parseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "agent: %s\nusage: agent [--root DIR] [--address A] [--file-port N] [--media-port N] [--lifeline FD]\n",
                     error.c_str());
        return 2;
    }
    return agent::runServer(options);
}

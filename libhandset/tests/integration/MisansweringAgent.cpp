// Stands in for the agent on a simulated phone (as the package's native
// program): listens on the file and media ports it is given and answers
// every readiness ping correctly, except the first one on the media port,
// which gets a wrong answer. A caller that took a wrong answer for a phone
// not ready yet would try again and succeed. Built with AGENT_NEVER_ANSWERS
// it accepts every connection and reads the pings but never answers, as a
// hung agent does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "devicewire/devicewire.h"

namespace {

int ListenOn(const std::string &address, int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr *>(&where), sizeof where) != 0 || listen(fd, 8) != 0) {
        perror("misanswering agent: listen");
        exit(1);
    }
    return fd;
}

bool ReadAll(int fd, void *buffer, size_t count)
{
    auto *bytes = static_cast<unsigned char *>(buffer);
    while (count > 0) {
        ssize_t got = read(fd, bytes, count);
        if (got <= 0)
            return false;
        bytes += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

/* Answers pings until the caller hangs up. */
void Serve(int client, bool wrongFirst)
{
    unsigned char request[sizeof(DeviceWireHeader)];
    bool wrong = wrongFirst;
    while (ReadAll(client, request, sizeof request)) {
#ifdef AGENT_NEVER_ANSWERS
        continue;
#endif
        const unsigned char right[4] = {0, 0, 0, 1};
        const unsigned char reversed[4] = {1, 0, 0, 0};
        if (send(client, wrong ? reversed : right, 4, MSG_NOSIGNAL) != 4)
            break;
        wrong = false;
    }
    close(client);
}

} // namespace

int main(int argc, char **argv)
{
    std::string address = "127.0.0.1";
    int filePort = 0, mediaPort = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--address")
            address = argv[i + 1];
        else if (flag == "--file-port")
            filePort = atoi(argv[i + 1]);
        else if (flag == "--media-port")
            mediaPort = atoi(argv[i + 1]);
    }
    pollfd listeners[2] = {{ListenOn(address, filePort), POLLIN, 0}, {ListenOn(address, mediaPort), POLLIN, 0}};
    bool mediaAnsweredWrongly = false;
    for (;;) {
        if (poll(listeners, 2, -1) < 0)
            continue;
        for (int i = 0; i < 2; i++) {
            if (!(listeners[i].revents & POLLIN))
                continue;
            int client = accept4(listeners[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            bool wrongFirst = i == 1 && !mediaAnsweredWrongly;
            mediaAnsweredWrongly = mediaAnsweredWrongly || i == 1;
            std::thread(Serve, client, wrongFirst).detach();
        }
    }
}

// A stand-in for the device-side programs in tests: listens on the phone's
// own address at the ports it is given (as the agent and the scanner are
// told) and answers one-line requests:
//   "PING"          -> "PONG <address> <port>"
//   "READ <path>"   -> "OK <size>\n<bytes>" or "ERR <reason>" (path under --root)
// It opens files with the rights it runs with, so a test sees what an app on
// the phone may read.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int listenOn(const std::string& address, int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        fprintf(stderr, "listener: cannot listen on %s:%d: %s\n", address.c_str(), port, strerror(errno));
        exit(1);
    }
    return fd;
}

void sendAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void serve(int client, const std::string& root, const std::string& address, int port)
{
    std::string line;
    char c;
    while (read(client, &c, 1) == 1) {
        if (c == '\r')
            continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line == "PING") {
            sendAll(client, "PONG " + address + " " + std::to_string(port) + "\n");
        } else if (line.rfind("READ ", 0) == 0) {
            std::string path = line.substr(5);
            if (path.find("..") != std::string::npos) {
                sendAll(client, "ERR bad path\n");
            } else {
                std::ifstream in(root + path, std::ios::binary);
                if (!in) {
                    sendAll(client, std::string("ERR ") + strerror(errno) + "\n");
                } else {
                    std::ostringstream s;
                    s << in.rdbuf();
                    sendAll(client, "OK " + std::to_string(s.str().size()) + "\n" + s.str());
                }
            }
        } else {
            sendAll(client, "ERR unknown request\n");
        }
        line.clear();
    }
    close(client);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string root = "/", address = "127.0.0.1";
    std::vector<int> ports;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string a = argv[i];
        if (a == "--root")
            root = argv[++i];
        else if (a == "--address")
            address = argv[++i];
        else if (a == "--file-port" || a == "--control-port")
            ports.push_back(atoi(argv[++i]));
    }
    if (ports.empty())
        ports.push_back(10240);
    std::vector<pollfd> fds;
    for (int port : ports)
        fds.push_back({listenOn(address, port), POLLIN, 0});
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            int client = accept(fds[i].fd, nullptr, nullptr);
            if (client >= 0)
                serve(client, root, address, ports[i]);
        }
    }
}

// The services a host can open on the phone. Each runs on its own thread and
// owns its stream until it closes it.
#pragma once

#include <memory>
#include <string>

namespace phonesim {

class AdbStream;
class Phone;

// "shell:" (empty command: interactive) and "shell:<command>"; both behave
// like adbd's pty shells of phones without the shell protocol.
void runShellService(Phone& phone, std::shared_ptr<AdbStream> stream, std::string command);
// "exec:<command>": raw output, no pty.
void runExecService(Phone& phone, std::shared_ptr<AdbStream> stream, std::string command);
// "sync:" version 1.
void runSyncService(Phone& phone, std::shared_ptr<AdbStream> stream);
// "tcp:<port>": pumps bytes between the stream and a connected socket.
void runTcpService(std::shared_ptr<AdbStream> stream, int socketFd);

// Connects to the phone's own loopback address; -1 if nothing listens.
int connectToPhonePort(const std::string& address, int port);

// "\n" -> "\r\n", as a pty's output processing does.
std::string toPty(const std::string& text);

}  // namespace phonesim

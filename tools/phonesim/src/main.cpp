// phonesim: plays a phone's adbd over TCP so the unmodified adb client
// drives it like an attached phone.
//
//   phonesim make-demo DIR [--profile NAME]
//   phonesim run DIR --port N [--unauthorized] [--unrooted] [--debugging-off] [--adb-root]
//                [--control SOCKET] [--phone-address 127.0.0.N] [--announce-to ADB_SERVER_PORT]
//   phonesim control SOCKET authorize|unplug|plug|root on|root off|
//                           debugging on|debugging off|reboot|status|quit

#include "AdbdServer.h"
#include "ControlServer.h"
#include "MakeDemo.h"
#include "Phone.h"
#include "PhoneAddress.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace phonesim;

namespace {

// Prints the usage text to standard error; the returned 2 becomes the exit status for bad
// arguments.
int usage()
{
    fprintf(stderr,
            "usage: phonesim make-demo DIR [--profile samsung-4.4|generic-6.0|xiaomi-10|generic-13]\n"
            "       phonesim run DIR --port N [--unauthorized] [--unrooted] [--debugging-off]\n"
            "                    [--adb-root] [--control SOCKET] [--phone-address 127.0.0.N]\n"
            "                    [--announce-to ADB_SERVER_PORT]  (default: $ANDROID_ADB_SERVER_PORT)\n"
            "       phonesim control SOCKET authorize|unplug|plug|root on|root off|debugging on|\n"
            "                               debugging off|reboot|status|quit\n");
    return 2;
}

// The phone's folder comes first; an option there (say "--help") is a
// mistake, not a folder to create.
bool isFolderArgument(const std::vector<std::string>& args)
{
    // An empty first argument is rejected as well.
    return !args.empty() && !args[0].empty() && args[0][0] != '-';
}

int makeDemo(const std::vector<std::string>& args)
{
    if (!isFolderArgument(args))
        return usage();
    // Without --profile the default profile is used; every later argument must pair "--profile
    // NAME", and anything else, including a trailing "--profile", shows usage.
    std::string profile = "xiaomi-10";
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--profile" && i + 1 < args.size())
            profile = args[++i];
        else
            return usage();
    }
    std::string error;
    if (!makeDemoPhone(args[0], profile, &error)) {
        fprintf(stderr, "phonesim: make-demo failed: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

bool validPhoneAddress(const std::string& address)
{
    in_addr a;
    if (inet_pton(AF_INET, address.c_str(), &a) != 1)
        return false;
    uint32_t host = ntohl(a.s_addr);
    return (host >> 24) == 127;
}

int run(const std::vector<std::string>& args)
{
    if (!isFolderArgument(args))
        return usage();
    std::string dir = args[0];
    int port = -1;
    std::string controlPath, address;
    bool unauthorized = false, unrooted = false, debuggingOff = false, adbRoot = false;
    // A private adb server (tests, demo) is told when the phone comes and goes.
    int announcePort = 0;
    // The environment gives the default announce port, and --announce-to overrides it; atoi yields
    // 0 for text that is not a number.
    if (const char* serverPort = getenv("ANDROID_ADB_SERVER_PORT"))
        announcePort = atoi(serverPort);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but comes last falls through to the final else and shows
        // usage.
        bool hasValue = i + 1 < args.size();
        if (a == "--port" && hasValue) {
            try {
                // std::stoi accepts leading digits, so "80x" gives 80; text with no leading number
                // shows usage.
                port = std::stoi(args[++i]);
            } catch (...) {
                return usage();
            }
        } else if (a == "--control" && hasValue) {
            controlPath = args[++i];
        } else if (a == "--phone-address" && hasValue) {
            address = args[++i];
        } else if (a == "--unauthorized") {
            unauthorized = true;
        } else if (a == "--unrooted") {
            unrooted = true;
        } else if (a == "--announce-to" && hasValue) {
            try {
                announcePort = std::stoi(args[++i]);
            } catch (...) {
                return usage();
            }
        } else if (a == "--adb-root") {
            adbRoot = true;
        } else if (a == "--debugging-off") {
            debuggingOff = true;
        } else {
            return usage();
        }
    }
    // --port is required because port starts at -1; 0 passes, and the real port is read back from
    // server.port() afterwards.
    if (port < 0 || port > 65535)
        return usage();
    if (!address.empty() && !validPhoneAddress(address)) {
        fprintf(stderr, "phonesim: the phone address must be a loopback address (127.0.0.N)\n");
        return 2;
    }

    // Signals are taken by the main thread only; every other thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // These signals are blocked before any thread starts, so the sigwait below is their only
    // receiver. SIGPIPE is ignored so that writing to a closed socket returns an error instead of
    // killing the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    Phone phone;
    std::string error;
    if (!phone.load(dir, &error)) {
        fprintf(stderr, "phonesim: %s\n", error.c_str());
        return 1;
    }
    // The command-line flags override whatever values load set from the folder.
    if (unauthorized)
        phone.authorized = false;
    if (unrooted)
        phone.rooted = false;
    if (debuggingOff)
        phone.debugging = false;
    if (adbRoot)
        phone.adbRoot = true;

    AdbdServer server(phone, port);
    // The server is started before the address is taken because PhoneAddress needs the bound port.
    server.setAnnounceServerPort(announcePort);
    if (!server.start(&error)) {
        fprintf(stderr, "phonesim: %s\n", error.c_str());
        return 1;
    }
    PhoneAddress phoneAddress;
    if (!phoneAddress.take(address, unsigned(server.port()), &error)) {
        fprintf(stderr, "phonesim: %s\n", error.c_str());
        return 1;
    }
    phone.setAddress(phoneAddress.address());

    // The quit callback sends SIGTERM to this process, which wakes the sigwait below and shuts
    // down the same way an outside signal does.
    ControlServer control(phone, server, [] { kill(getpid(), SIGTERM); });
    if (!controlPath.empty() && !control.start(controlPath, &error)) {
        fprintf(stderr, "phonesim: %s\n", error.c_str());
        return 1;
    }
    // One line on standard output tells a starter that the phone is up.
    printf("phonesim: serving 127.0.0.1:%d phone-address %s\n", server.port(), phone.address().c_str());
    fflush(stdout);

    int received = 0;
    // Blocks until one of the three signals arrives; which one it is does not matter.
    sigwait(&signals, &received);
    // Phone programs are stopped and the control socket file is removed before the process leaves.
    phone.stopAllPrograms();
    if (!controlPath.empty())
        unlink(controlPath.c_str());
    fflush(stderr);
    // Service threads may still hold streams; leave without unwinding them.
    _exit(0);
}

int control(const std::vector<std::string>& args)
{
    // Needs a socket path and at least one word; the words are joined with spaces into one
    // command.
    if (args.size() < 2)
        return usage();
    std::string command;
    for (size_t i = 1; i < args.size(); ++i)
        command += (i > 1 ? " " : "") + args[i];
    std::string answer = sendControlCommand(args[0], command);
    // An answer beginning with "error:" goes to standard error with status 1; anything else goes
    // to standard output with status 0.
    bool failed = answer.rfind("error:", 0) == 0;
    fprintf(failed ? stderr : stdout, "%s\n", answer.c_str());
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    std::string verb = argv[1];
    // Arguments after the verb are passed on, so each subcommand sees its folder or socket at
    // index 0.
    std::vector<std::string> args(argv + 2, argv + argc);
    if (verb == "make-demo")
        return makeDemo(args);
    if (verb == "run")
        return run(args);
    if (verb == "control")
        return control(args);
    return usage();
}

/*
 * Runs the agent inside one simulated phone and hands out client connections to it. The
 * constructor adds a phone to the fixture. start() installs and launches the agent and forwards
 * its file and media ports to host ports; files() and media() reach the agent only after that.
 * Each of those calls opens a new connection owned by a ConnectionPtr. The destructor removes the
 * forwards and stops the agent.
 */
#ifndef DEVLINK_TESTS_AGENTONPHONE_H
#define DEVLINK_TESTS_AGENTONPHONE_H

// A simulated phone with the agent installed from Resources/service.apk and
// started through the real adb, its two ports forwarded to the fixture's own
// host ports (NetConnectionHostPort).

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "PhoneSimFixture.h"
#include "devlink/devlink.h"

struct NetConnectionFreer {
    void operator()(NetConnection *c) const { NetConnectionFree(c); }
};
using ConnectionPtr = std::unique_ptr<NetConnection, NetConnectionFreer>;

class AgentOnPhone {
public:
    explicit AgentOnPhone(const phonesim::PhoneOptions &options = {}) : phone_(&sim_.addPhone(options)) {}
    ~AgentOnPhone() {
        // Drops every port forward for this phone's serial and stops the agent's package.
        sim_.adb().adb({"-s", phone_->serial(), "forward", "--remove-all"});
        sim_.shell(*phone_, "am force-stop com.brightvale.service.android");
    }

    // Installs and starts the agent, forwards the ports and waits for the ping.
    void start() {
        const std::string apk = phonesim::stageDir() + "/Resources/service.apk";
        check(adb({"push", apk, "/data/local/tmp/service.apk"}), "push service.apk");
        // -r replaces an installed copy of the agent instead of failing.
        check(sim_.shell(*phone_, "pm install -r /data/local/tmp/service.apk"), "pm install");
        check(sim_.shell(*phone_, "am start -n com.brightvale.service.android/com.java.service.MainActivity "
                                  "-a android.intent.action.MAIN -c android.intent.category.LAUNCHER"),
              "am start");
        forward(DEVLINK_FILE_PORT);
        forward(DEVLINK_MEDIA_PORT);
        // The agent starts in the background: ping until it answers.
        for (int attempt = 0; attempt < 100; ++attempt) {
            ConnectionPtr media = open(DEVLINK_MEDIA_PORT);
            if (media && TestPing(media.get()) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        throw std::runtime_error("the agent did not answer the ping through adb forward");
    }

    ConnectionPtr files() const { return open(DEVLINK_FILE_PORT); }
    ConnectionPtr media() const { return open(DEVLINK_MEDIA_PORT); }
    phonesim::SimulatedPhone &phone() { return *phone_; }
    phonesim::CommandResult adb(std::vector<std::string> args, int timeoutMs = 120000) {
        // Prefixes -s and the serial so the command goes to this phone only.
        args.insert(args.begin(), {"-s", phone_->serial()});
        return sim_.adb().adb(args, {}, timeoutMs);
    }

private:
    // Connects to the host port that NetConnectionHostPort maps the device port to, the same port
    // forward() set up; the pointer is empty when NetConnectionOpen gives null.
    static ConnectionPtr open(uint16_t devicePort) {
        return ConnectionPtr(NetConnectionOpen("127.0.0.1", NetConnectionHostPort(devicePort)));
    }
    void forward(uint16_t devicePort) {
        const std::string host = "tcp:" + std::to_string(NetConnectionHostPort(devicePort));
        const std::string device = "tcp:" + std::to_string(devicePort);
        check(adb({"forward", host, device}), "forward");
    }
    static void check(const phonesim::CommandResult &result, const char *what) {
        if (result.exitCode != 0)
            throw std::runtime_error(std::string(what) + " failed: " + result.output());
    }

    // Declared before phone_, so the fixture already exists when the constructor's initializer
    // calls addPhone on it.
    phonesim::PhoneSimFixture sim_;
    phonesim::SimulatedPhone *phone_;
};

#endif

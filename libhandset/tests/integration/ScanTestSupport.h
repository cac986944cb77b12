// A delegate that records what the scan reports, and the objects of one
// device-side scan on a simulated phone.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DeviceTestSupport.h"
#include "handset/handset.h"

namespace handset_test {

// Stores each find and error under one mutex, because the scan reports them while test threads
// read copies through Finds and Errors.
class RecordingDelegate : public AnDelegate {
public:
    // Called after the lock is released, so a hook may call Finds or PauseScan without blocking on
    // the delegate's own mutex.
    std::function<void(const std::string &)> onFindHook;

    void OnFind(const char *localPath, FindType type) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The kind is stored as an int, so tests can compare it with plain numbers and
            // FIND_TYPE_ constants alike.
            finds_.emplace_back(localPath, int(type));
        }
        if (onFindHook)
            onFindHook(localPath);
    }
    void OnError(int code) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        errors_.push_back(code);
    }
    // Returns a copy taken under the lock, which callers may keep while the scan goes on
    // reporting.
    std::vector<std::pair<std::string, int>> Finds()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return finds_;
    }
    std::vector<int> Errors()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return errors_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, int>> finds_;
    std::vector<int> errors_;
};

struct DeviceDeleter {
    void operator()(AnDevice *device) const { AnDeleteDevice(device); }
};
struct RecoverDeleter {
    void operator()(AnRecover *recover) const { AnDeleteRecover(recover); }
};

/* A phone prepared for a device-side scan: agent ready, scanner running. */
struct PreparedScan {
    // Declared first, so the simulated phone is destroyed after the device and recover objects
    // that talk to it.
    phonesim::PhoneSimFixture sim;
    phonesim::SimulatedPhone *phone = nullptr;
    AndBaseInfo info{};
    std::unique_ptr<AnDevice, DeviceDeleter> device;
    std::unique_ptr<AnRecover, RecoverDeleter> recover;
    RecordingDelegate delegate;
    // -1 marks progress that the scan has not reported yet.
    AnProgress progress{-1, -1};
    std::string destination;
    // -100 is what remains when Prepare was never called.
    int deviceInit = -100, recoverInit = -100;

    explicit PreparedScan(const phonesim::PhoneOptions &options = {})
    {
        phone = &sim.addPhone(options);
        // The trailing '/' lets tests append file names directly to the destination.
        destination = phonesim::makeTempDir("handset-scan") + "/";
    }
    ~PreparedScan()
    {
        // The recover object is made from device.get(), so it is released before the device it
        // uses.
        recover.reset();
        device.reset();
        phonesim::removeTree(destination);
    }
    void Prepare()
    {
        info = RecordFor(*phone);
        device.reset(AnCreateDevice(&info));
        // The recover object is created even when device initialisation fails, so tests can check
        // that its calls then return -1.
        deviceInit = device->AnInitialize(nullptr, nullptr);
        recover.reset(AnCreateRecover(device.get()));
        recoverInit = recover->Initialize(nullptr, nullptr);
        // The delegate and progress are members, so the pointers given here stay valid until the
        // destructor releases recover first.
        recover->SetInfo(destination.c_str(), 0x7fffffff, &delegate, &progress);
    }
    std::string RestoredOnPhone(const std::string &name) const
    {
        // Host-side path of a file in the scanner's restore folder sv_recover.1 on the phone.
        return phone->hostPath("/data/local/tmp/sv_recover.1/" + name);
    }
};

} // namespace handset_test

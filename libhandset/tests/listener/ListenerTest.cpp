// The phone listener under umockdev: simulated phones reached through the
// real adb, USB hot-plug events from a umockdev test bed seen through
// libusb's udev back end. The MTP probe's control transfers are answered
// through its seam; descriptors and enumeration are libusb's own.
#include <gtest/gtest.h>

#include <umockdev.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceTestSupport.h"
#include "AndListenerTracking.h"
#include "ListenerState.h"
#include "MtpProbe.h"
#include "handset/handset.h"

using namespace handset_test;

namespace {

// Each listener test starts a phone simulator and a umockdev bus, then a RunningListener, and
// checks the callbacks gathered in the shared Announcements. The listener is declared last, so it
// is destroyed first and stops before the bus and the simulator go. SetUpTestSuite installs a
// probe whose simulated answers name only kPhoneVendor devices "MTP". TearDown turns adb following
// back on after the test that turns it off. Counts are awaited with WaitCount and then rechecked
// after a pause so that extra callbacks show. The AdbTracking tests call the parsing and port
// helpers directly.
constexpr uint16_t kPhoneVendor = 0x2717; /* Xiaomi */
constexpr uint16_t kMouseVendor = 0x046d;

/* Every callback the listener makes. */
struct Announcements {
    std::mutex mutex;
    std::condition_variable cv;
    // Callbacks in the order they came; the record pointers belong to the listener, and tests
    // compare them by address.
    std::vector<std::pair<AndBaseInfo *, int>> calls;

    // Static so it can be handed to AnStartListenDevice as a plain function; it reaches the single
    // shared instance.
    static void Callback(AndBaseInfo *info, int code)
    {
        Announcements &a = Instance();
        std::lock_guard<std::mutex> lock(a.mutex);
        a.calls.emplace_back(info, code);
        a.cv.notify_all();
    }
    static Announcements &Instance()
    {
        // One collector for the whole process; RunningListener clears it so each test counts from
        // zero.
        static Announcements a;
        return a;
    }
    std::vector<std::pair<AndBaseInfo *, int>> Snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A copy, so tests read it without holding the lock while callbacks keep coming.
        return calls;
    }
    /* Waits until `count` callbacks have come. */
    bool WaitCount(size_t count, int seconds = 15)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // False on timeout. It waits for at least `count`, so tests that must rule out extras
        // sleep afterwards and check the exact size.
        return cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return calls.size() >= count; });
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
    }
};

/* A USB bus in a umockdev test bed. */
class UsbBus {
public:
    UsbBus() : bed_(umockdev_testbed_new()) {}
    ~UsbBus() { g_object_unref(bed_); }

    /* A device with one vendor-specific three-endpoint interface (as a
     * phone's MTP interface looks); `uevent` announces it as plugged in. */
    std::string Add(uint16_t vendor, uint16_t product, bool uevent)
    {
        int devnum = ++devices_ + 1;
        std::string name = "1-" + std::to_string(devnum);
        char vid[16], pid[16], dev[16], devname[32], devProperty[16];
        snprintf(vid, sizeof vid, "%04x\n", vendor);
        snprintf(pid, sizeof pid, "%04x\n", product);
        snprintf(dev, sizeof dev, "%d\n", devnum);
        snprintf(devProperty, sizeof devProperty, "%03d", devnum);
        snprintf(devname, sizeof devname, "/dev/bus/usb/001/%03d", devnum);
        // The attribute pairs end at the first nullptr and the property pairs at the second.
        gchar *sys = umockdev_testbed_add_device(
            bed_, "usb", name.c_str(), nullptr, "busnum", "1\n", "devnum", dev, "idVendor", vid,
            "idProduct", pid, "speed", "480\n", "bConfigurationValue", "1\n", nullptr, "DEVNAME",
            devname, "DEVTYPE", "usb_device", "BUSNUM", "001", "DEVNUM", devProperty, nullptr);
        // The vendor and product ids are written into the table low byte first, matching idVendor
        // and idProduct above.
        std::vector<unsigned char> d = {18, 1, 0x00, 0x02, 0, 0, 0, 64,
                                        uint8_t(vendor), uint8_t(vendor >> 8), uint8_t(product),
                                        uint8_t(product >> 8), 0x00, 0x01, 1, 2, 3, 1,
                                        /* configuration, one interface, three endpoints */
                                        9, 2, 39, 0, 1, 1, 0, 0x80, 250,
                                        9, 4, 0, 0, 3, 0xff, 0xff, 0, 4,
                                        7, 5, 0x81, 2, 0x00, 0x02, 0,
                                        7, 5, 0x01, 2, 0x00, 0x02, 0,
                                        7, 5, 0x82, 3, 0x1c, 0, 6};
        umockdev_testbed_set_attribute_binary(bed_, sys, "descriptors", d.data(), int(d.size()));
        std::string path = sys;
        // The returned path is allocated by umockdev, so it is copied before g_free.
        g_free(sys);
        // Without the add uevent the device sits on the bus but raises no hot-plug arrival; tests
        // use that for devices present before the listener starts.
        if (uevent)
            umockdev_testbed_uevent(bed_, path.c_str(), "add");
        return path;
    }
    void Remove(const std::string &sysPath)
    {
        // The remove event is sent while the device is still in the test bed, and the device is
        // taken away afterwards.
        umockdev_testbed_uevent(bed_, sysPath.c_str(), "remove");
        umockdev_testbed_remove_device(bed_, sysPath.c_str());
    }

private:
    UMockdevTestbed *bed_;
    int devices_ = 0;
};

/* Answers the probe's requests as a phone's MTP interface would (named
 * "MTP" for the phone's vendor, nameless otherwise) without opening the
 * device, which umockdev cannot emulate. */
class SimulatedUsbAnswers : public handset::LibusbProbe {
public:
    using LibusbProbe::LibusbProbe;
    bool Open() override { return true; }
    void Close() override {}
    int StringDescriptorAscii(uint8_t index, unsigned char *data, int length) override
    {
        libusb_device_descriptor desc;
        libusb_get_device_descriptor(device_, &desc);
        // Only string index 4 of a kPhoneVendor device reads as "MTP", and every other request
        // returns an empty string. The vendor comes from the device descriptor libusb reports.
        const char *name = desc.idVendor == kPhoneVendor && index == 4 ? "MTP" : "";
        int n = std::min<int>(length, int(strlen(name)));
        // At most `length` bytes are copied, with no terminator, and the count is returned.
        memcpy(data, name, n);
        return n;
    }
    int KernelDriverActive(int) override { return 0; }
    int ControlTransfer(uint8_t, uint8_t, uint16_t, uint16_t, unsigned char *, uint16_t,
                        unsigned int) override
    {
        return LIBUSB_ERROR_PIPE;
    }
    int ClearHalt(unsigned char) override { return 0; }
};

bool ProbeWithSimulatedAnswers(libusb_device *device)
{
    // A fresh wrapper for each probed device; it never opens the device.
    SimulatedUsbAnswers usb(device);
    return handset::ProbeMtpDevice(usb);
}

/* Runs the listener on its own thread for the life of the object. */
class RunningListener {
public:
    RunningListener()
    {
        Announcements::Instance().Clear();
        // result_ receives the listener's return value once AnStopListenDevice in the destructor
        // lets it finish; join waits for that.
        thread_ = std::thread([this] { result_ = AnStartListenDevice(Announcements::Callback); });
        /* USB devices plugged in before the hot-plug callbacks exist are
         * never announced as arrivals. */
        WaitFor([] { return handset::ListenerReceivesHotplug(); }, 15);
    }
    ~RunningListener()
    {
        AnStopListenDevice();
        thread_.join();
    }

private:
    std::thread thread_;
    std::atomic<int> result_{-1};
};

class ListenerTest : public ::testing::Test {
protected:
    // Installed once for the suite, before any listener starts.
    static void SetUpTestSuite() { handset::SetMtpDeviceProbe(ProbeWithSimulatedAnswers); }
    // Restores adb following, which one test switches off, so later tests get both routes.
    void TearDown() override { handset::SetListenerFollowsAdb(true); }
    Announcements &announced = Announcements::Instance();
};

TEST_F(ListenerTest, StartWithAuthorisedPhoneAnnouncesItOnce)
{
    phonesim::PhoneSimFixture sim;
    auto &phone = sim.addPhone();
    UsbBus bus;
    RunningListener listener;
    ASSERT_TRUE(announced.WaitCount(1));
    // Gives a second callback time to show up before the exact count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto calls = announced.Snapshot();
    ASSERT_EQ(calls.size(), 1u);
    AndBaseInfo *info = calls[0].first;
    EXPECT_EQ(calls[0].second, AN_DEVICE_ARRIVED);
    EXPECT_EQ(phone.serial(), info->serial);
    EXPECT_EQ(info->authorized, 1);
    EXPECT_EQ(info->present, 1);
    EXPECT_STREQ(info->model, "Redmi Note 8");
}

TEST_F(ListenerTest, UnauthorisedPhoneFlipsToAuthorisedInPlaceWithoutAnotherCallback)
{
    phonesim::PhoneSimFixture sim;
    phonesim::PhoneOptions options;
    options.authorized = false;
    auto &phone = sim.addPhone(options);
    UsbBus bus;
    RunningListener listener;
    ASSERT_TRUE(announced.WaitCount(1));
    // The record stays the same object while the listener updates it in place.
    AndBaseInfo *info = announced.Snapshot()[0].first;
    EXPECT_EQ(info->authorized, 0);
    EXPECT_EQ(info->model[0], '\0');

    ASSERT_EQ(phone.control("authorize"), "ok");
    // An atomic read, since the listener thread writes authorized while the test polls it.
    EXPECT_TRUE(WaitFor([&] { return __atomic_load_n(&info->authorized, __ATOMIC_RELAXED) == 1; }, 15));
    EXPECT_TRUE(WaitFor([&] { return strcmp(info->model, "Redmi Note 8") == 0; }, 5));
    // The flip is not announced again.
    EXPECT_EQ(announced.Snapshot().size(), 1u);
}

TEST_F(ListenerTest, ArrivalOfNonPhoneAnnouncesNothingAndClearsTheAddFlag)
{
    /* The USB path alone: adb's tracking would announce the second phone. */
    handset::SetListenerFollowsAdb(false);
    phonesim::PhoneSimFixture sim;
    sim.addPhone();
    UsbBus bus;
    RunningListener listener;
    ASSERT_TRUE(announced.WaitCount(1));

    bus.Add(kMouseVendor, 0xc077, true); /* a mouse: the refresh finds no new phone */
    // Gives the refresh after the mouse's arrival time to finish before the test checks that
    // nothing new was announced.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(announced.Snapshot().size(), 1u);

    /* The add flag is now clear: a manual refresh does not look. */
    auto &second = sim.addPhone();
    AnRefreshDeviceList();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(announced.Snapshot().size(), 1u);

    /* The next USB arrival does, and announces the new phone. */
    bus.Add(kPhoneVendor, 0xff48, true);
    ASSERT_TRUE(announced.WaitCount(2));
    auto calls = announced.Snapshot();
    EXPECT_EQ(second.serial(), calls[1].first->serial);
    EXPECT_EQ(calls[1].second, AN_DEVICE_ARRIVED);
}

TEST_F(ListenerTest, TwoPhonesUnpluggedAtOnceAreBothAnnouncedRemoved)
{
    phonesim::PhoneSimFixture sim;
    auto &first = sim.addPhone();
    auto &second = sim.addPhone();
    UsbBus bus;
    // No uevent: the cable is on the bus before the listener starts, and the test expects both
    // removals only after the cable is later removed.
    std::string cable = bus.Add(kPhoneVendor, 0xff48, false);
    RunningListener listener;
    ASSERT_TRUE(announced.WaitCount(2));

    ASSERT_EQ(first.control("unplug"), "ok");
    ASSERT_EQ(second.control("unplug"), "ok");
    /* adb keeps a dropped network phone as "offline" while it retries;
     * a listing does not count that as a phone. */
    for (auto *phone : {&first, &second})
        ASSERT_TRUE(WaitFor([&] { return sim.adb().state(phone->serial()) != "device"; }))
            << sim.adb().state(phone->serial());
    // Removed only after adb stops listing both phones as "device", so the check that follows
    // finds them both gone.
    bus.Remove(cable);
    ASSERT_TRUE(announced.WaitCount(4));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto calls = announced.Snapshot();
    ASSERT_EQ(calls.size(), 4u);
    for (size_t i = 2; i < 4; i++) {
        EXPECT_EQ(calls[i].second, AN_DEVICE_REMOVED);
        EXPECT_EQ(calls[i].first->present, 0);
    }
    EXPECT_NE(calls[2].first, calls[3].first);
    /* Records stay readable after their removal. */
    EXPECT_TRUE(first.serial() == calls[2].first->serial || first.serial() == calls[3].first->serial);
}

TEST_F(ListenerTest, DebuggingCheckCountsMtpDevicesAgainstAdbPhones)
{
    phonesim::PhoneSimFixture sim;
    phonesim::PhoneOptions off;
    off.debugging = false;
    // Debugging off and not connected, so adb counts 0 phones, as the message below says.
    off.connect = false;
    sim.addPhone(off);
    UsbBus bus;
    bus.Add(kMouseVendor, 0xc077, false); /* not MTP */
    // Of the two devices only the kPhoneVendor one is answered as MTP by the simulated probe, so
    // the MTP count is 1. No listener runs in this test.
    bus.Add(kPhoneVendor, 0xff48, false); /* the phone's MTP interface */
    EXPECT_EQ(AnGetMtpCount(), 1);
    EXPECT_FALSE(AnIsAllDevOpenDBG()) << "MTP 1, adb 0";

    sim.addPhone(); /* a phone with debugging on: MTP 1, adb 1 */
    EXPECT_TRUE(AnIsAllDevOpenDBG());
}

TEST_F(ListenerTest, PhoneOverTcpIsFollowedThroughAdbTrackingWithoutUsbEvents)
{
    phonesim::PhoneSimFixture sim;
    UsbBus bus;
    RunningListener listener;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // With no phone yet and no USB devices, nothing is announced.
    EXPECT_TRUE(announced.Snapshot().empty());

    auto &phone = sim.addPhone();
    ASSERT_TRUE(announced.WaitCount(1));
    AndBaseInfo *first = announced.Snapshot()[0].first;
    EXPECT_EQ(announced.Snapshot()[0].second, AN_DEVICE_ARRIVED);
    EXPECT_EQ(phone.serial(), first->serial);
    EXPECT_EQ(first->authorized, 1);
    EXPECT_STREQ(first->model, "Redmi Note 8");

    ASSERT_EQ(phone.control("unplug"), "ok");
    // The removal comes from adb tracking alone, since no USB event happens in this test.
    ASSERT_TRUE(announced.WaitCount(2));
    EXPECT_EQ(announced.Snapshot()[1].second, AN_DEVICE_REMOVED);
    EXPECT_EQ(announced.Snapshot()[1].first, first);
    EXPECT_EQ(first->present, 0);

    ASSERT_EQ(phone.control("plug"), "ok");
    ASSERT_TRUE(announced.WaitCount(3));
    auto calls = announced.Snapshot();
    EXPECT_EQ(calls[2].second, AN_DEVICE_ARRIVED);
    EXPECT_NE(calls[2].first, first) << "a fresh record for the new arrival";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(announced.Snapshot().size(), 3u) << "each change announced once";
}

TEST_F(ListenerTest, ArrivalSeenOnUsbAndThroughAdbIsAnnouncedOnce)
{
    phonesim::PhoneSimFixture sim;
    UsbBus bus;
    RunningListener listener;
    auto &phone = sim.addPhone();
    // The same phone reaches the listener both through adb and through a USB arrival; the pause
    // below lets a second announcement appear if one would.
    bus.Add(kPhoneVendor, 0xff48, true);
    ASSERT_TRUE(announced.WaitCount(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto calls = announced.Snapshot();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(phone.serial(), calls[0].first->serial);
}

TEST(AdbTracking, ListsPhonesInTheStatesAListingCounts)
{
    // Of six lines, the offline one, the line without a tab and the one with an empty serial are
    // dropped. The unauthorized phone stays in with authorized false, and the trailing \r of the
    // last line is not part of its serial.
    auto phones = handset::ParseTrackedDevices("127.0.0.1:5601\tdevice\n"
                                               "emulator-5554\toffline\n"
                                               "R58M\tunauthorized\n"
                                               "broken line\n"
                                               "\tdevice\n"
                                               "X1\tdevice\r\n");
    ASSERT_EQ(phones.size(), 3u);
    EXPECT_EQ(phones[0].serial, "127.0.0.1:5601");
    EXPECT_TRUE(phones[0].authorized);
    EXPECT_EQ(phones[1].serial, "R58M");
    EXPECT_FALSE(phones[1].authorized);
    EXPECT_EQ(phones[2].serial, "X1");
    EXPECT_TRUE(handset::ParseTrackedDevices("").empty());
}

TEST(AdbTracking, ServerPortFromTheEnvironment)
{
    const char *saved = getenv("ANDROID_ADB_SERVER_PORT");
    // Copied, since the setenv calls below may overwrite the string that getenv returned.
    std::string keep = saved ? saved : "";
    // Only a plain number within port range is taken; empty, non-numeric, out-of-range (70000) and
    // trailing-junk values fall back to 5037.
    const std::pair<const char *, int> cases[] = {{"12345", 12345}, {"", 5037}, {"abc", 5037},
                                                  {"70000", 5037}, {"12x", 5037}};
    for (const auto &[text, port] : cases) {
        setenv("ANDROID_ADB_SERVER_PORT", text, 1);
        EXPECT_EQ(handset::AdbServerPort(), port) << text;
    }
    // Puts the variable back as it was, so later tests see the original environment.
    if (saved)
        setenv("ANDROID_ADB_SERVER_PORT", keep.c_str(), 1);
    else
        unsetenv("ANDROID_ADB_SERVER_PORT");
}

} // namespace

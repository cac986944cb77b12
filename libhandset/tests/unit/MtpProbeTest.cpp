// The MTP probe's decisions on made-up devices (through the seam over the
// libusb calls): which devices count as MTP, which requests it sends, and
// that every device it opens is closed again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MtpProbe.h"

namespace {

// One interface of the fake device: its class, its endpoint count, the name its string descriptor
// returns, and whether a kernel driver is reported as active on it.
struct FakeInterface {
    uint8_t interfaceClass;
    uint8_t endpoints;
    std::string name;
    bool kernelDriver = false;
};

// The setup fields of one control transfer the probe sent, kept so that tests can check which
// requests went out and in what order.
struct Request {
    uint8_t requestType, request;
    uint16_t value, index;
};

// Fake USB device handed to handset::ProbeMtpDevice in place of the libusb calls; a test sets the
// public fields before probing and reads the counters and the recorded requests afterwards.
class FakeUsb : public handset::MtpProbeUsb {
public:
    uint8_t deviceClass = 0;
    bool openable = true;
    std::vector<FakeInterface> interfaces;
    // A value of 0 or more lets a request of type 0x80 be answered from osString; a negative value
    // is returned as the error, as LIBUSB_ERROR_PIPE is in the failing case.
    int osStringResult = -1; /* <0: the request fails */
    std::vector<unsigned char> osString, compatId;

    // Compared after the probe: opened against closed shows that every device opened was closed
    // again, and clearedHalts shows that a failed request was followed by a halt clear.
    int opened = 0, closed = 0, clearedHalts = 0;
    std::vector<Request> requests;

    // Only the device class and a single configuration are filled in; every other descriptor field
    // is zero.
    int DeviceDescriptor(libusb_device_descriptor *out) override
    {
        memset(out, 0, sizeof *out);
        out->bDeviceClass = deviceClass;
        out->bNumConfigurations = 1;
        return LIBUSB_SUCCESS;
    }
    // Only successful opens are counted, so a device that cannot be opened expects no matching
    // Close.
    bool Open() override
    {
        if (openable)
            opened++;
        return openable;
    }
    void Close() override { closed++; }
    // Rebuilds the descriptor from interfaces into member storage on each call, so the returned
    // pointer stays valid until the next call or the fake's end and FreeConfigDescriptor has
    // nothing to release; each interface gets one alternate setting numbered by its position.
    int ConfigDescriptor(uint8_t, libusb_config_descriptor **out) override
    {
        alts_.assign(interfaces.size(), libusb_interface_descriptor{});
        ifaces_.assign(interfaces.size(), libusb_interface{});
        for (size_t i = 0; i < interfaces.size(); i++) {
            alts_[i].bInterfaceNumber = static_cast<uint8_t>(i);
            alts_[i].bInterfaceClass = interfaces[i].interfaceClass;
            alts_[i].bNumEndpoints = interfaces[i].endpoints;
            // Shifted by one so that no interface has string index 0; StringDescriptorAscii
            // subtracts it again.
            alts_[i].iInterface = static_cast<uint8_t>(i + 1);
            ifaces_[i].altsetting = &alts_[i];
            ifaces_[i].num_altsetting = 1;
        }
        config_ = libusb_config_descriptor{};
        config_.bNumInterfaces = static_cast<uint8_t>(interfaces.size());
        config_.interface = ifaces_.data();
        *out = &config_;
        return LIBUSB_SUCCESS;
    }
    void FreeConfigDescriptor(libusb_config_descriptor *) override {}
    // Returns the interface name cut to length, with no terminator; an index of 0 or beyond the
    // interfaces makes at() throw.
    int StringDescriptorAscii(uint8_t index, unsigned char *data, int length) override
    {
        const std::string &name = interfaces.at(index - 1).name;
        int n = std::min<int>(length, static_cast<int>(name.size()));
        memcpy(data, name.data(), n);
        return n;
    }
    // number is the interface's position, matching bInterfaceNumber above; 1 means a driver is
    // attached.
    int KernelDriverActive(int number) override { return interfaces.at(number).kernelDriver ? 1 : 0; }
    // Records every request, then answers type 0x80 from osString (or fails with osStringResult)
    // and any other type from compatId, copying at most length bytes: a 40-byte compatId asked for
    // with length 16 returns 16.
    int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        unsigned char *data, uint16_t length, unsigned) override
    {
        requests.push_back({requestType, request, value, index});
        const std::vector<unsigned char> *answer = nullptr;
        if (requestType == 0x80) {
            if (osStringResult < 0)
                return osStringResult;
            answer = &osString;
        } else {
            answer = &compatId;
        }
        int n = std::min<int>(length, static_cast<int>(answer->size()));
        memcpy(data, answer->data(), n);
        return n;
    }
    // Only counts the call; the endpoint is ignored and 0 is returned.
    int ClearHalt(unsigned char) override
    {
        clearedHalts++;
        return 0;
    }

private:
    std::vector<libusb_interface_descriptor> alts_;
    std::vector<libusb_interface> ifaces_;
    libusb_config_descriptor config_{};
};

// Builds the string answer: 0x12 (18) as its length byte, 0x03, "MSFT100" as seven two-byte
// characters, then the vendor code and a zero, 2 + 14 + 2 = 18 bytes; the code comes back as the
// request number of the later vendor requests.
std::vector<unsigned char> MicrosoftOsString(uint8_t vendorCode)
{
    std::vector<unsigned char> s = {0x12, 0x03};
    for (char c : std::string("MSFT100")) {
        s.push_back(static_cast<unsigned char>(c));
        s.push_back(0);
    }
    s.push_back(vendorCode);
    s.push_back(0);
    return s;
}

// A 40-byte answer whose first byte is its length and whose id is copied at offset 18 and padded
// with zeros; the id must fit in the 22 bytes left.
std::vector<unsigned char> CompatibleId(const char *id)
{
    std::vector<unsigned char> s(40, 0);
    s[0] = 40;
    memcpy(&s[18], id, strlen(id));
    return s;
}

// A three-endpoint interface named "MTP" is enough: the probe accepts without any control request
// and still closes the device it opened.
TEST(MtpProbeTest, InterfaceNamedMtpIsAccepted)
{
    FakeUsb usb;
    usb.interfaces = {{0xFF, 2, "ADB Interface"}, {0x06, 3, "MTP"}};
    EXPECT_TRUE(handset::ProbeMtpDevice(usb));
    EXPECT_TRUE(usb.requests.empty());
    EXPECT_EQ(usb.opened, 1);
    EXPECT_EQ(usb.closed, 1);
}

// Each listed device class is rejected before Open is called; a device whose Open fails is
// rejected too.
TEST(MtpProbeTest, DeviceClassesThatCannotBeMtpAreNotOpened)
{
    for (uint8_t deviceClass : {0x09 /* hub */, 0x03 /* HID */, 0x08 /* storage */}) {
        FakeUsb usb;
        usb.deviceClass = deviceClass;
        usb.interfaces = {{0x06, 3, "MTP"}};
        EXPECT_FALSE(handset::ProbeMtpDevice(usb)) << int(deviceClass);
        EXPECT_EQ(usb.opened, 0);
    }
    FakeUsb unopenable;
    unopenable.openable = false;
    unopenable.interfaces = {{0x06, 3, "MTP"}};
    EXPECT_FALSE(handset::ProbeMtpDevice(unopenable));
}

// Two endpoints are not enough even with the MTP name; closed equal to opened holds whether or not
// the probe opened the device.
TEST(MtpProbeTest, OnlyThreeEndpointInterfacesCount)
{
    FakeUsb usb;
    usb.interfaces = {{0x06, 2, "MTP"}};
    EXPECT_FALSE(handset::ProbeMtpDevice(usb));
    EXPECT_EQ(usb.closed, usb.opened);
}

// A driver held on a non-storage interface ends the probe before any control transfer, although
// the Microsoft answers would have named MTP.
TEST(MtpProbeTest, KernelDriverOnNonStorageInterfaceRejectsWithoutAsking)
{
    FakeUsb usb;
    usb.interfaces = {{0xFF, 3, "Vendor", true}};
    usb.osStringResult = 0;
    usb.osString = MicrosoftOsString(0x42);
    usb.compatId = CompatibleId("MTP");
    EXPECT_FALSE(handset::ProbeMtpDevice(usb));
    EXPECT_TRUE(usb.requests.empty());
    EXPECT_EQ(usb.closed, 1);
}

// Expected sequence: the string request, then two vendor requests using code 0x42 from the string,
// first with index 4 and then with index 5.
TEST(MtpProbeTest, MicrosoftDescriptorNamingMtpAccepts)
{
    FakeUsb usb;
    /* A storage interface held by its driver does not end the probe. */
    usb.interfaces = {{0x08, 3, "Storage", true}, {0xFF, 3, "Vendor"}};
    usb.osStringResult = 0;
    usb.osString = MicrosoftOsString(0x42);
    usb.compatId = CompatibleId("MTP");
    EXPECT_TRUE(handset::ProbeMtpDevice(usb));
    ASSERT_EQ(usb.requests.size(), 3u);
    EXPECT_EQ(usb.requests[0].requestType, 0x80);
    EXPECT_EQ(usb.requests[0].request, 6);
    EXPECT_EQ(usb.requests[0].value, 0x03EE);
    EXPECT_EQ(usb.requests[1].requestType, 0xC0);
    EXPECT_EQ(usb.requests[1].request, 0x42);
    EXPECT_EQ(usb.requests[1].index, 4);
    EXPECT_EQ(usb.requests[2].index, 5);
    EXPECT_EQ(usb.closed, 1);
}

// Four rejections: an id other than MTP after both vendor requests, a string not starting with
// MSFT after one request, a failing request followed by one halt clear and a close, and a device
// with neither a vendor interface nor a vendor class, which sends nothing.
TEST(MtpProbeTest, MicrosoftDescriptorWithoutMtpOrFailingRejects)
{
    FakeUsb winusb;
    winusb.deviceClass = 0xFF;
    winusb.osStringResult = 0;
    winusb.osString = MicrosoftOsString(0x42);
    winusb.compatId = CompatibleId("WINUSB");
    EXPECT_FALSE(handset::ProbeMtpDevice(winusb));
    EXPECT_EQ(winusb.requests.size(), 2u);

    FakeUsb notMsft;
    notMsft.deviceClass = 0xFF;
    notMsft.osStringResult = 0;
    notMsft.osString = {0x12, 0x03, 'X', 0, 'S', 0, 'F', 0, 'T', 0, '1', 0};
    EXPECT_FALSE(handset::ProbeMtpDevice(notMsft));
    EXPECT_EQ(notMsft.requests.size(), 1u);

    FakeUsb failing;
    failing.deviceClass = 0xFF;
    failing.osStringResult = LIBUSB_ERROR_PIPE;
    EXPECT_FALSE(handset::ProbeMtpDevice(failing));
    EXPECT_EQ(failing.clearedHalts, 1);
    EXPECT_EQ(failing.closed, 1);

    FakeUsb plain; /* no vendor interface, not vendor class: never asks */
    plain.interfaces = {{0x0A, 3, "CDC Data"}};
    EXPECT_FALSE(handset::ProbeMtpDevice(plain));
    EXPECT_TRUE(plain.requests.empty());
}

} // namespace

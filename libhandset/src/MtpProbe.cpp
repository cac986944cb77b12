/*
 * Decides whether a USB device speaks MTP, reaching the device only through the MtpProbeUsb seam
 * so that made-up devices can stand in for real ones. ProbeMtpDevice first filters by device class
 * and opens the device. InspectInterfaces then gives a verdict from interface names and
 * kernel-driver use. Only when that stays undecided, and something vendor-specific was seen, is
 * the Microsoft OS descriptor read. LibusbProbe forwards each seam call to libusb for one device
 * and its handle. An atomic function pointer lets tests replace the probe process-wide.
 */
#include "MtpProbe.h"
#include "HandsetTrace.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace handset {

namespace {

/* Request types: device-to-host, standard / vendor, to the device. */
constexpr uint8_t kStandardDeviceIn = 0x80;
constexpr uint8_t kVendorDeviceIn = 0xC0;

// Any other device class is rejected before the device is ever opened.
bool DeviceClassMayBeMtp(uint8_t deviceClass)
{
    return deviceClass == LIBUSB_CLASS_PER_INTERFACE || deviceClass == LIBUSB_CLASS_COMM ||
           deviceClass == LIBUSB_CLASS_PTP || deviceClass == 0xEF /* miscellaneous */ ||
           deviceClass == LIBUSB_CLASS_VENDOR_SPEC;
}

enum class InterfaceVerdict { Accept, Reject, Undecided };

/* Looks at every three-endpoint interface of every configuration. */
InterfaceVerdict InspectInterfaces(MtpProbeUsb &usb, const libusb_device_descriptor &desc,
                                   bool *sawVendorInterface)
{
    // Configurations are walked in index order, and one whose descriptor cannot be read is
    // skipped. The first configuration that yields Accept or Reject decides.
    for (uint8_t c = 0; c < desc.bNumConfigurations; c++) {
        libusb_config_descriptor *config = nullptr;
        if (usb.ConfigDescriptor(c, &config) != LIBUSB_SUCCESS || !config)
            continue;
        InterfaceVerdict verdict = InterfaceVerdict::Undecided;
        // The verdict test ends the interface loop once a setting has decided; the inner breaks
        // only leave the alternate-setting loop.
        for (int i = 0; i < config->bNumInterfaces && verdict == InterfaceVerdict::Undecided; i++) {
            const libusb_interface &interface = config->interface[i];
            for (int a = 0; a < interface.num_altsetting; a++) {
                const libusb_interface_descriptor &alt = interface.altsetting[a];
                // Only settings with exactly three endpoints are considered; others neither accept
                // nor reject.
                if (alt.bNumEndpoints != 3)
                    continue;
                if (alt.bInterfaceClass == LIBUSB_CLASS_VENDOR_SPEC)
                    *sawVendorInterface = true;
                unsigned char name[1024] = {0};
                // One byte is kept back for the terminator. A negative libusb result puts the
                // terminator at index 0, so strstr sees an empty name and nothing matches.
                int n = usb.StringDescriptorAscii(alt.iInterface, name, sizeof name - 1);
                name[n > 0 ? n : 0] = '\0';
                handset::trace("%s\n", reinterpret_cast<char *>(name));
                // This is a substring test: any interface name containing "MTP", e.g. "MTP
                // Device", accepts.
                if (strstr(reinterpret_cast<char *>(name), "MTP")) {
                    verdict = InterfaceVerdict::Accept;
                    break;
                }
                /* Another driver holds a non-storage interface: not a phone
                 * waiting for an MTP client. */
                if (usb.KernelDriverActive(alt.bInterfaceNumber) == 1 &&
                    alt.bInterfaceClass != LIBUSB_CLASS_MASS_STORAGE) {
                    verdict = InterfaceVerdict::Reject;
                    break;
                }
            }
        }
        usb.FreeConfigDescriptor(config);
        if (verdict != InterfaceVerdict::Undecided)
            return verdict;
    }
    return InterfaceVerdict::Undecided;
}

/* The Microsoft OS descriptor ("MSFT100" at string 0xEE) and its extended
 * compatible ID, which names "MTP" on devices that speak it. */
bool MicrosoftDescriptorSaysMtp(MtpProbeUsb &usb)
{
    unsigned char buf[1024] = {0};
    // wValue 0x03EE asks for descriptor type 3 (string) at index 0xEE, language 0, with a
    // one-second timeout.
    int n = usb.ControlTransfer(kStandardDeviceIn, LIBUSB_REQUEST_GET_DESCRIPTOR, 0x03EE, 0, buf,
                                sizeof buf, 1000);
    if (n < 0) {
        // Clears a stall the refused request may have left on the default control endpoint.
        usb.ClearHalt(0);
        return false;
    }
    // The string is UTF-16LE, so after the two header bytes the letters sit at even offsets 2, 4,
    // 6 and 8. Byte 16 holds the vendor code used by the requests that follow.
    if (n <= 9 || buf[2] != 'M' || buf[4] != 'S' || buf[6] != 'F' || buf[8] != 'T')
        return false;
    uint8_t vendorCode = buf[16];
    memset(buf, 0, sizeof buf);
    // wIndex 4 asks for the extended compatible ID descriptor. The first function's compatible ID
    // starts at byte 18, so bytes 18 to 20 must read "MTP".
    n = usb.ControlTransfer(kVendorDeviceIn, vendorCode, 0, 4, buf, sizeof buf, 20000);
    if (n <= 21 || buf[18] != 'M' || buf[19] != 'T' || buf[20] != 'P')
        return false;
    /* Some devices expect the extended properties to be read too. */
    usb.ControlTransfer(kVendorDeviceIn, vendorCode, 0, 5, buf, sizeof buf, 20000);
    return true;
}

} // namespace

bool ProbeMtpDevice(MtpProbeUsb &usb)
{
    libusb_device_descriptor desc;
    // The cheapest test comes first: reading the device descriptor needs no open, so devices of
    // other classes are never opened.
    if (usb.DeviceDescriptor(&desc) != LIBUSB_SUCCESS || !DeviceClassMayBeMtp(desc.bDeviceClass))
        return false;
    if (!usb.Open())
        return false;
    bool sawVendorInterface = false;
    bool accept = false;
    switch (InspectInterfaces(usb, desc, &sawVendorInterface)) {
    case InterfaceVerdict::Accept:
        accept = true;
        break;
    case InterfaceVerdict::Reject:
        accept = false;
        break;
    case InterfaceVerdict::Undecided:
        // Undecided means no name matched and no foreign driver held an interface. The OS
        // descriptor is then asked for only when a vendor-specific class was seen, at device or
        // interface level.
        accept = (sawVendorInterface || desc.bDeviceClass == LIBUSB_CLASS_VENDOR_SPEC) &&
                 MicrosoftDescriptorSaysMtp(usb);
        break;
    }
    // Every path that opened the device closes it here, before the answer is returned.
    usb.Close();
    return accept;
}

bool ProbeMtpDevice(libusb_device *device)
{
    // The LibusbProbe destructor calls Close again, which does nothing then because Close nulls
    // the handle.
    LibusbProbe probe(device);
    return ProbeMtpDevice(probe);
}

namespace {
// Null means no replacement is set. It is atomic, so a set on one thread and a read on another do
// not race.
std::atomic<MtpDeviceProbe> s_probe{nullptr};
}

void SetMtpDeviceProbe(MtpDeviceProbe probe)
{
    s_probe.store(probe);
}

MtpDeviceProbe CurrentMtpDeviceProbe()
{
    MtpDeviceProbe probe = s_probe.load();
    // The cast selects the libusb_device* overload among the two ProbeMtpDevice functions.
    return probe ? probe : static_cast<MtpDeviceProbe>(ProbeMtpDevice);
}

int LibusbProbe::DeviceDescriptor(libusb_device_descriptor *out)
{
    return libusb_get_device_descriptor(device_, out);
}

bool LibusbProbe::Open()
{
    // The handle opened here serves the string, driver, control and halt calls; only
    // DeviceDescriptor and ConfigDescriptor work on the unopened device.
    return libusb_open(device_, &handle_) == LIBUSB_SUCCESS;
}

void LibusbProbe::Close()
{
    if (handle_)
        libusb_close(handle_);
    handle_ = nullptr;
}

int LibusbProbe::ConfigDescriptor(uint8_t index, libusb_config_descriptor **out)
{
    return libusb_get_config_descriptor(device_, index, out);
}

void LibusbProbe::FreeConfigDescriptor(libusb_config_descriptor *config)
{
    libusb_free_config_descriptor(config);
}

int LibusbProbe::StringDescriptorAscii(uint8_t index, unsigned char *data, int length)
{
    return libusb_get_string_descriptor_ascii(handle_, index, data, length);
}

int LibusbProbe::KernelDriverActive(int interfaceNumber)
{
    return libusb_kernel_driver_active(handle_, interfaceNumber);
}

int LibusbProbe::ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value,
                                 uint16_t index, unsigned char *data, uint16_t length,
                                 unsigned int timeoutMs)
{
    return libusb_control_transfer(handle_, requestType, request, value, index, data, length,
                                   timeoutMs);
}

int LibusbProbe::ClearHalt(unsigned char endpoint)
{
    return libusb_clear_halt(handle_, endpoint);
}

} // namespace handset

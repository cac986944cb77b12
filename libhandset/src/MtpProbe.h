#ifndef HANDSET_MTPPROBE_H
#define HANDSET_MTPPROBE_H

#include <libusb.h>

namespace handset {

/* The libusb calls the MTP probe makes, on one device, so its decisions can
 * be checked against made-up devices. */
class MtpProbeUsb {
public:
    virtual ~MtpProbeUsb() = default;
    virtual int DeviceDescriptor(libusb_device_descriptor *out) = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    /* The configuration at `index` (released with FreeConfigDescriptor). */
    virtual int ConfigDescriptor(uint8_t index, libusb_config_descriptor **out) = 0;
    virtual void FreeConfigDescriptor(libusb_config_descriptor *config) = 0;
    virtual int StringDescriptorAscii(uint8_t index, unsigned char *data, int length) = 0;
    virtual int KernelDriverActive(int interfaceNumber) = 0;
    virtual int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value,
                                uint16_t index, unsigned char *data, uint16_t length,
                                unsigned int timeoutMs) = 0;
    virtual int ClearHalt(unsigned char endpoint) = 0;
};

/* libmtp's test: does the device offer MTP (an interface named "MTP", or a
 * Microsoft OS descriptor with an "MTP" compatible ID)? The device is
 * opened for the test and closed again before the answer. */
bool ProbeMtpDevice(MtpProbeUsb &usb);

/* The probe applied to a real libusb device. */
bool ProbeMtpDevice(libusb_device *device);

} // namespace handset

#endif

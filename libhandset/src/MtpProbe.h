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

/* The seam over a real libusb device (opened by Open). */
class LibusbProbe : public MtpProbeUsb {
public:
    explicit LibusbProbe(libusb_device *device) : device_(device) {}
    ~LibusbProbe() override { Close(); }

    int DeviceDescriptor(libusb_device_descriptor *out) override;
    bool Open() override;
    void Close() override;
    int ConfigDescriptor(uint8_t index, libusb_config_descriptor **out) override;
    void FreeConfigDescriptor(libusb_config_descriptor *config) override;
    int StringDescriptorAscii(uint8_t index, unsigned char *data, int length) override;
    int KernelDriverActive(int interfaceNumber) override;
    int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        unsigned char *data, uint16_t length, unsigned int timeoutMs) override;
    int ClearHalt(unsigned char endpoint) override;

protected:
    libusb_device *device_;
    libusb_device_handle *handle_ = nullptr;
};

/* libmtp's test: does the device offer MTP (an interface named "MTP", or a
 * Microsoft OS descriptor with an "MTP" compatible ID)? The device is
 * opened for the test and closed again before the answer. */
bool ProbeMtpDevice(MtpProbeUsb &usb);

/* The probe applied to a real libusb device. */
bool ProbeMtpDevice(libusb_device *device);

/* The probe AnGetMtpCount applies to each device; tests may replace it
 * (nullptr restores ProbeMtpDevice). */
using MtpDeviceProbe = bool (*)(libusb_device *device);
void SetMtpDeviceProbe(MtpDeviceProbe probe);
MtpDeviceProbe CurrentMtpDeviceProbe();

} // namespace handset

#endif

#include "UsbTransport.h"

#include <libusb.h>

#include <algorithm>

namespace k8055d {
namespace {

// A report waits for the endpoint's next service slot, up to its polling
// interval (in milliseconds on the card's full-speed bus), before the host
// sends it; a shorter time-out would drop a working card. Twice the interval
// bounds the wait on a card that stopped answering.
unsigned int WriteTimeoutMs(const libusb_endpoint_descriptor& out) {
    return 2u * std::max<unsigned int>(out.bInterval, 1u);
}

// The interrupt OUT endpoint of the card's interface, or null.
const libusb_endpoint_descriptor* InterruptOut(const libusb_config_descriptor& config) {
    for (int i = 0; i < config.bNumInterfaces; ++i) {
        const libusb_interface& interface = config.interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a) {
            const libusb_interface_descriptor& setting = interface.altsetting[a];
            if (setting.bInterfaceNumber != kInterface) continue;
            for (int e = 0; e < setting.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
                const bool out = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_OUT;
                const bool interrupt =
                    (endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_INTERRUPT;
                if (out && interrupt) return &endpoint;
            }
        }
    }
    return nullptr;
}

class UsbConnection final : public Connection {
public:
    UsbConnection(libusb_device_handle* handle, bool detached, unsigned char endpoint, unsigned int timeoutMs)
        : handle_(handle), detached_(detached), endpoint_(endpoint), timeoutMs_(timeoutMs) {}
    ~UsbConnection() override {
        libusb_release_interface(handle_, kInterface);
        if (detached_) libusb_attach_kernel_driver(handle_, kInterface);
        libusb_close(handle_);
    }
    UsbConnection(const UsbConnection&) = delete;
    UsbConnection& operator=(const UsbConnection&) = delete;

    bool Write(const Report& report) override {
        Report bytes = report;  // libusb takes a writable buffer
        int sent = 0;
        const int result = libusb_interrupt_transfer(handle_, endpoint_, bytes.data(), static_cast<int>(bytes.size()),
                                                     &sent, timeoutMs_);
        return result == 0 && sent == static_cast<int>(bytes.size());
    }

private:
    libusb_device_handle* handle_;
    bool detached_;  // a kernel driver was bound: it gets the interface back
    unsigned char endpoint_;
    unsigned int timeoutMs_;
};

// The first device on the bus with the card's ids, opened, or null.
libusb_device_handle* OpenByIds(libusb_context* context, std::uint16_t productId) {
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(context, &devices);
    libusb_device_handle* handle = nullptr;
    for (ssize_t i = 0; i < count && handle == nullptr; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(devices[i], &descriptor) != 0) continue;
        if (descriptor.idVendor != kVendorId || descriptor.idProduct != productId) continue;
        if (libusb_open(devices[i], &handle) != 0) handle = nullptr;
    }
    if (count >= 0) libusb_free_device_list(devices, 1);
    return handle;
}

// The interrupt OUT endpoint's address and the write time-out it calls for,
// or false when the device has no such endpoint.
bool FindOutEndpoint(libusb_device_handle* handle, unsigned char& endpoint, unsigned int& timeoutMs) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(libusb_get_device(handle), &config) != 0) return false;
    const libusb_endpoint_descriptor* out = InterruptOut(*config);
    if (out != nullptr) {
        endpoint = out->bEndpointAddress;
        timeoutMs = WriteTimeoutMs(*out);
    }
    libusb_free_config_descriptor(config);
    return out != nullptr;
}

}  // namespace

UsbTransport::~UsbTransport() {
    if (context_ != nullptr) libusb_exit(context_);
}

std::unique_ptr<Connection> UsbTransport::Open(int address) {
    if (context_ == nullptr && libusb_init(&context_) != 0) {
        context_ = nullptr;
        return nullptr;
    }
    libusb_device_handle* handle = OpenByIds(context_, static_cast<std::uint16_t>(kFirstProductId + address));
    if (handle == nullptr) return nullptr;
    unsigned char endpoint = 0;
    unsigned int timeoutMs = 0;
    bool detached = false;
    if (FindOutEndpoint(handle, endpoint, timeoutMs)) {
        if (libusb_kernel_driver_active(handle, kInterface) == 1)
            detached = libusb_detach_kernel_driver(handle, kInterface) == 0;
        if (libusb_claim_interface(handle, kInterface) == 0)
            return std::make_unique<UsbConnection>(handle, detached, endpoint, timeoutMs);
    }
    if (detached) libusb_attach_kernel_driver(handle, kInterface);
    libusb_close(handle);
    return nullptr;
}

}  // namespace k8055d

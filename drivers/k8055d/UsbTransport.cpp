#include "UsbTransport.h"

#include <libusb.h>

#include <algorithm>
#include <cstdio>

namespace k8055d {
namespace {

// A report waits for the endpoint's next service slot, up to its polling
// interval (in milliseconds on the card's full-speed bus), before the host
// sends it. Four intervals, and never less than 50 ms, leave room for a host
// that serves the slot late or other devices first; a card that stopped
// answering holds a write no longer than that.
unsigned int WriteTimeoutMs(const libusb_endpoint_descriptor& out) { return std::max(50u, 4u * out.bInterval); }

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
    UsbConnection(libusb_device_handle* handle, bool detached, unsigned char endpoint, unsigned int timeoutMs,
                  int& openConnections)
        : handle_(handle),
          detached_(detached),
          endpoint_(endpoint),
          timeoutMs_(timeoutMs),
          openConnections_(openConnections) {
        ++openConnections_;
    }
    ~UsbConnection() override {
        libusb_release_interface(handle_, kInterface);
        if (detached_) libusb_attach_kernel_driver(handle_, kInterface);
        libusb_close(handle_);
        --openConnections_;
    }
    UsbConnection(const UsbConnection&) = delete;
    UsbConnection& operator=(const UsbConnection&) = delete;

    WriteResult Write(const Report& report) override {
        int sent = 0;
        int result = Transfer(report, sent);
        // A halted endpoint stays halted across a close and an open: only
        // clearing the halt brings it back, and the report goes once more.
        if (result == LIBUSB_ERROR_PIPE && libusb_clear_halt(handle_, endpoint_) == 0) result = Transfer(report, sent);
        if (result == LIBUSB_ERROR_TIMEOUT) return WriteResult::TimedOut;
        return result == 0 && sent == static_cast<int>(report.size()) ? WriteResult::Taken : WriteResult::Failed;
    }

private:
    int Transfer(const Report& report, int& sent) {
        Report bytes = report;  // libusb takes a writable buffer
        sent = 0;
        return libusb_interrupt_transfer(handle_, endpoint_, bytes.data(), static_cast<int>(bytes.size()), &sent,
                                         timeoutMs_);
    }

    libusb_device_handle* handle_;
    bool detached_;  // a kernel driver was bound: it gets the interface back
    unsigned char endpoint_;
    unsigned int timeoutMs_;
    int& openConnections_;
};

// The device node udev gives a USB device.
std::string DeviceNode(libusb_device* device) {
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device),
                  libusb_get_device_address(device));
    return node;
}

// The first device on the bus with the card's ids that opens, or null;
// `refused` gets the device node of one that refused this user.
libusb_device_handle* OpenByIds(libusb_context* context, std::uint16_t productId, std::string& refused) {
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(context, &devices);
    libusb_device_handle* handle = nullptr;
    for (ssize_t i = 0; i < count && handle == nullptr; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(devices[i], &descriptor) != 0) continue;
        if (descriptor.idVendor != kVendorId || descriptor.idProduct != productId) continue;
        const int result = libusb_open(devices[i], &handle);
        if (result == LIBUSB_ERROR_ACCESS) refused = DeviceNode(devices[i]);
        if (result != 0) handle = nullptr;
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

// The card at the address, opened and claimed, or null with nothing left claimed or detached.
std::unique_ptr<Connection> OpenCard(libusb_context* context, int address, int& openConnections, std::string& refused) {
    libusb_device_handle* handle = OpenByIds(context, static_cast<std::uint16_t>(kFirstProductId + address), refused);
    if (handle == nullptr) return nullptr;
    unsigned char endpoint = 0;
    unsigned int timeoutMs = 0;
    bool detached = false;
    if (FindOutEndpoint(handle, endpoint, timeoutMs)) {
        if (libusb_kernel_driver_active(handle, kInterface) == 1)
            detached = libusb_detach_kernel_driver(handle, kInterface) == 0;
        if (libusb_claim_interface(handle, kInterface) == 0)
            return std::make_unique<UsbConnection>(handle, detached, endpoint, timeoutMs, openConnections);
    }
    if (detached) libusb_attach_kernel_driver(handle, kInterface);
    libusb_close(handle);
    return nullptr;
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
    std::string refused;
    std::unique_ptr<Connection> connection = OpenCard(context_, address, openConnections_, refused);
    // The player shows "not found" for a refused card as for a missing one;
    // this line is where the difference shows.
    if (!refused.empty() && refused != refusedNode_) {
        refusedNode_ = refused;
        std::fprintf(stderr,
                     "libk8055d: card %d is there, but its device node %s refuses this user (permission denied); "
                     "the udev rule 60-k8055d.rules grants it to the user at the desk and to the group plugdev\n",
                     address, refused.c_str());
    }
    if (!connection && openConnections_ == 0) {
        libusb_exit(context_);
        context_ = nullptr;
    }
    return connection;
}

}  // namespace k8055d

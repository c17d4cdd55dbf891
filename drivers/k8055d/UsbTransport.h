#pragma once
// Cards reached through usbdevfs with libusb-1.0. The kernel's HID core never
// binds this card, so there is no hidraw node to use; the USB device node
// (/dev/bus/usb/BBB/DDD) is the way in, and the udev rule grants it.

#include <string>

#include "Transport.h"

struct libusb_context;

namespace k8055d {

class UsbTransport final : public Transport {
public:
    UsbTransport() = default;
    ~UsbTransport() override;  // ends libusb if Open started it; close every Connection first
    UsbTransport(const UsbTransport&) = delete;
    UsbTransport& operator=(const UsbTransport&) = delete;

    // Starts libusb at the first call, so loading the library touches no device.
    // Claims the card's interface, detaching a kernel driver bound to it for as
    // long as the Connection lives; nullptr, with nothing claimed or detached,
    // when no card answers or it cannot be claimed. A card whose device node
    // refuses this user is named once on standard error, with what grants it.
    // When nothing answers and no card is open, libusb is ended, so that the
    // next call lists the bus afresh: where no udev daemon runs, libusb hears
    // of no card plugged in later.
    std::unique_ptr<Connection> Open(int address) override;

private:
    libusb_context* context_ = nullptr;
    int openConnections_ = 0;  // Connections alive, which hold handles of context_
    std::string refusedNode_;  // the device node last named as refused
};

}  // namespace k8055d

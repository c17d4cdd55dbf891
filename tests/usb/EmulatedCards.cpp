#include "EmulatedCards.h"

#include <dlfcn.h>
#include <linux/ioctl.h>
#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace usbtest {
namespace {

constexpr unsigned char kOutEndpoint = 0x01;

// The card's device and configuration descriptors, as its USB descriptors are
// publicly described: USB 1.1, vendor 10CF, product 5500 + address, one
// configuration with one HID interface holding an interrupt IN and an
// interrupt OUT endpoint of 8 bytes each, polled every 10 ms.
std::string DescriptorsHex(int address) {
    char device[64];
    std::snprintf(device, sizeof device, "1201100100000008cf10%02x55000001020001", address);
    return std::string(device) +
           "090229000101008032"   // configuration 1, 41 bytes in all, one interface
           "090400000203000000"   // interface 0: two endpoints, class HID
           "092100010001222900"   // its HID descriptor
           "0705810308000a"       // interrupt IN 0x81, 8 bytes, 10 ms
           "0705010308000a";      // interrupt OUT 0x01, 8 bytes, 10 ms
}

std::string Hex(const unsigned char* bytes, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += byte;
    }
    return text;
}

}  // namespace

struct EmulatedCards::Card {
    std::string name;
    std::string syspath;
    std::string devnode;
    CardTraits traits;
    EmulatedCards::Bus* bus = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    bool plugged = true;
    bool driverBound = false;
    bool claimed = false;
    bool gotReport = false;
    std::deque<UMockdevIoctlData*> done;  // submitted URBs ready to be reaped, status set
    std::deque<UMockdevIoctlData*> flying;  // submitted URBs not yet done (a silent card's)
};

struct EmulatedCards::Bus {
    UMockdevTestbed* testbed = nullptr;
    std::mutex mutex;  // the handlers run on umockdev's own thread
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Card>> cards;
    std::map<int, Card*> byAddress;  // the card plugged last at each address
    std::map<int, int> plugs;        // plugs so far at each address
    int nextDevnum = 2;              // the kernel's numbering never reuses a number soon

    void Note(const Card& card, const std::string& event) { log.push_back(card.name + ": " + event); }
};

namespace {

using Card = EmulatedCards::Card;

void Complete(UMockdevIoctlClient* client, int errorNumber) {
    umockdev_ioctl_client_complete(client, errorNumber == 0 ? 0 : -1, errorNumber);
}

// The data `arg` points at, `length` bytes, or null.
UMockdevIoctlData* Pointee(UMockdevIoctlData* arg, std::size_t length) {
    return umockdev_ioctl_data_resolve(arg, 0, length, nullptr);
}

int OnDriverIoctl(Card& card, UMockdevIoctlData* arg) {
    UMockdevIoctlData* data = Pointee(arg, sizeof(usbdevfs_ioctl));
    const int code = reinterpret_cast<usbdevfs_ioctl*>(data->data)->ioctl_code;
    g_object_unref(data);
    if (code == static_cast<int>(USBDEVFS_DISCONNECT)) {
        if (!card.driverBound) return ENODATA;
        card.driverBound = false;
        card.bus->Note(card, "detach usbhid");
        return 0;
    }
    if (code == static_cast<int>(USBDEVFS_CONNECT)) {
        if (card.driverBound || card.claimed) return EBUSY;
        card.driverBound = true;
        card.bus->Note(card, "attach usbhid");
        return 0;
    }
    return ENOTTY;
}

int OnSubmit(Card& card, UMockdevIoctlData* arg) {
    UMockdevIoctlData* urbData = Pointee(arg, sizeof(usbdevfs_urb));
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    if (urb->type != USBDEVFS_URB_TYPE_INTERRUPT || urb->endpoint != kOutEndpoint || !card.claimed) {
        card.bus->Note(card, "unexpected URB type " + std::to_string(urb->type) + " to endpoint " +
                                 std::to_string(urb->endpoint));
        g_object_unref(urbData);
        return EINVAL;
    }
    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                            static_cast<gsize>(urb->buffer_length), nullptr);
    card.bus->Note(card, Hex(buffer->data, static_cast<std::size_t>(buffer->data_len)));
    g_object_unref(buffer);
    card.gotReport = true;
    if (card.traits.silent) {
        card.flying.push_back(urbData);
        return 0;
    }
    urb->status = 0;
    urb->actual_length = urb->buffer_length;
    card.done.push_back(urbData);
    return 0;
}

int OnReap(Card& card, UMockdevIoctlData* arg) {
    if (card.done.empty()) return card.plugged ? EAGAIN : ENODEV;
    UMockdevIoctlData* urbData = card.done.front();
    card.done.pop_front();
    UMockdevIoctlData* pointer = Pointee(arg, sizeof(void*));
    umockdev_ioctl_data_set_ptr(pointer, 0, urbData);
    g_object_unref(pointer);
    g_object_unref(urbData);
    return 0;
}

int OnDiscard(Card& card, UMockdevIoctlData* arg) {
    const auto address = reinterpret_cast<gulong>(*reinterpret_cast<void**>(arg->data));
    for (auto it = card.flying.begin(); it != card.flying.end(); ++it) {
        if ((*it)->client_addr != address) continue;
        reinterpret_cast<usbdevfs_urb*>((*it)->data)->status = -ENOENT;
        card.done.push_back(*it);
        card.flying.erase(it);
        card.bus->Note(card, "URB cancelled");
        return 0;
    }
    return EINVAL;
}

[[noreturn]] void Fail(const std::string& what, GError* error) {
    const std::string message = what + ": " + error->message;
    g_error_free(error);
    throw std::runtime_error(message);
}

// usbdevfs as a card plugged in answers it; everything else is refused, and
// an unplugged card refuses everything but reaping what is left.
gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user) {
    Card& card = *static_cast<Card*>(user);
    std::lock_guard lock(card.bus->mutex);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        Complete(client, OnReap(card, arg));
        return TRUE;
    }
    if (request == USBDEVFS_DISCARDURB) {
        Complete(client, OnDiscard(card, arg));
        return TRUE;
    }
    if (!card.plugged) {
        if (request == USBDEVFS_SUBMITURB) card.bus->Note(card, "URB refused: unplugged");
        Complete(client, ENODEV);
        return TRUE;
    }
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* caps = Pointee(arg, sizeof(guint32));
        *reinterpret_cast<guint32*>(caps->data) = 0;
        g_object_unref(caps);
        Complete(client, 0);
        return TRUE;
    }
    case USBDEVFS_GETDRIVER: {
        UMockdevIoctlData* data = Pointee(arg, sizeof(usbdevfs_getdriver));
        auto* query = reinterpret_cast<usbdevfs_getdriver*>(data->data);
        if (card.driverBound) std::snprintf(query->driver, sizeof query->driver, "usbhid");
        else if (card.claimed) std::snprintf(query->driver, sizeof query->driver, "usbfs");
        g_object_unref(data);
        Complete(client, card.driverBound || card.claimed ? 0 : ENODATA);
        return TRUE;
    }
    case USBDEVFS_IOCTL: Complete(client, OnDriverIoctl(card, arg)); return TRUE;
    case USBDEVFS_CLAIMINTERFACE:
        if (card.traits.busy || card.driverBound) {
            card.bus->Note(card, "claim refused");
            Complete(client, EBUSY);
            return TRUE;
        }
        card.claimed = true;
        card.bus->Note(card, "claim");
        Complete(client, 0);
        return TRUE;
    case USBDEVFS_RELEASEINTERFACE:
        if (!card.claimed) {
            Complete(client, EINVAL);
            return TRUE;
        }
        card.claimed = false;
        card.bus->Note(card, "release");
        Complete(client, 0);
        return TRUE;
    case USBDEVFS_SUBMITURB: Complete(client, OnSubmit(card, arg)); return TRUE;
    case USBDEVFS_GET_SPEED: umockdev_ioctl_client_complete(client, USB_SPEED_FULL, 0); return TRUE;
    default:
        // What the card's driver has no use for, as the kernel answers an
        // ioctl it does not know; a newer libusb may ask more at open.
        Complete(client, ENOTTY);
        return TRUE;
    }
}

}  // namespace

bool EmulatedCards::Emulating() {
    // umockdev_in_mock_environment() answers false under umockdev-wrapper: ask the loader instead.
    void* preload = dlopen("libumockdev-preload.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (preload != nullptr) dlclose(preload);
    return preload != nullptr;
}

EmulatedCards::EmulatedCards() : bus_(std::make_unique<Bus>()) {
    if (!Emulating()) throw std::runtime_error("libumockdev-preload is not loaded: run under umockdev-wrapper");
    bus_->testbed = umockdev_testbed_new();
}

EmulatedCards::~EmulatedCards() {
    for (const auto& [address, card] : bus_->byAddress)
        if (card->plugged) Unplug(address);
    g_object_unref(bus_->testbed);
    for (const auto& card : bus_->cards) {
        for (UMockdevIoctlData* urb : card->done) g_object_unref(urb);
        for (UMockdevIoctlData* urb : card->flying) g_object_unref(urb);
        g_object_unref(card->handler);
    }
}

void EmulatedCards::Plug(int address, CardTraits traits) {
    const int plugs = bus_->plugs[address]++;
    const int devnum = bus_->nextDevnum++;
    char devnode[32];
    std::snprintf(devnode, sizeof devnode, "/dev/bus/usb/001/%03d", devnum);
    Card* card = nullptr;
    {
        std::lock_guard lock(bus_->mutex);
        card = bus_->cards.emplace_back(std::make_unique<Card>()).get();
        card->name = std::to_string(address) + std::string(static_cast<std::size_t>(plugs), '\'');
        card->syspath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(devnum);
        card->devnode = devnode;
        card->traits = traits;
        card->driverBound = traits.kernelDriver;
        card->bus = bus_.get();
        card->handler = umockdev_ioctl_base_new();
        g_signal_connect_after(card->handler, "handle-ioctl", G_CALLBACK(OnIoctl), card);
        bus_->byAddress[address] = card;
    }
    // The handler first, so that the device answers from the moment it appears.
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(bus_->testbed, devnode, card->handler, &error))
        Fail("cannot attach to " + card->devnode, error);
    const std::string description =
        "P: " + card->syspath.substr(4) + "\nN: " + card->devnode.substr(5) +
        "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: BUSNUM=001\nE: DEVNUM=" +
        card->devnode.substr(card->devnode.size() - 3) + "\nE: DEVNAME=" + card->devnode +
        "\nA: idVendor=10cf\\n\nA: idProduct=550" + std::to_string(address) +
        "\\n\nA: busnum=1\\n\nA: devnum=" + std::to_string(devnum) +
        "\\n\nA: bConfigurationValue=1\\n\nA: speed=12\\n\nH: descriptors=" + DescriptorsHex(address) + "\n";
    if (!umockdev_testbed_add_from_string(bus_->testbed, description.c_str(), &error))
        Fail("cannot add card " + card->name, error);
}

void EmulatedCards::Unplug(int address) {
    Card* card = nullptr;
    {
        std::lock_guard lock(bus_->mutex);
        card = bus_->byAddress.at(address);
        card->plugged = false;
        card->claimed = false;
        // What was in flight ends the way it ends on a pulled device.
        for (UMockdevIoctlData* urb : card->flying) {
            reinterpret_cast<usbdevfs_urb*>(urb->data)->status = -ESHUTDOWN;
            card->done.push_back(urb);
        }
        card->flying.clear();
    }
    umockdev_testbed_remove_device(bus_->testbed, card->syspath.c_str());
}

std::vector<std::string> EmulatedCards::TakeLog() {
    std::lock_guard lock(bus_->mutex);
    return std::exchange(bus_->log, {});
}

bool EmulatedCards::GotReport(int address) {
    std::lock_guard lock(bus_->mutex);
    const auto card = bus_->byAddress.find(address);
    return card != bus_->byAddress.end() && card->second->gotReport;
}

}  // namespace usbtest

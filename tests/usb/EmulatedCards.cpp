#include "EmulatedCards.h"

#include <dlfcn.h>
#include <linux/capability.h>
#include <linux/ioctl.h>
#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace usbtest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned char kOutEndpoint = 0x01;
constexpr unsigned char kInEndpoint = 0x81;
constexpr unsigned int kInterface = 0;  // the card's only one
constexpr int kShortLength = 4;         // what a card with short reports takes of each

// The card's device and configuration descriptors, as its USB descriptors are
// publicly described: USB 1.1, vendor 10CF, product 5500 + address, one
// configuration with one HID interface holding an interrupt IN and an
// interrupt OUT endpoint of 8 bytes each, polled every `intervalMs`.
std::string DescriptorsHex(int address, int intervalMs) {
    const unsigned product = 0x5500u + static_cast<unsigned>(address);
    char device[64];
    std::snprintf(device, sizeof device, "1201100100000008cf10%02x%02x000001020001", product & 0xFFu,
                  (product >> 8) & 0xFFu);
    char in[16], out[16];
    std::snprintf(in, sizeof in, "070581030800%02x", intervalMs & 0xFF);
    std::snprintf(out, sizeof out, "070501030800%02x", intervalMs & 0xFF);
    return std::string(device) +
           "090229000101008032"   // configuration 1, 41 bytes in all, one interface
           "090400000203000000"   // interface 0: two endpoints, class HID
           "092100010001222900" + // its HID descriptor
           in +                   // interrupt IN 0x81, 8 bytes
           out;                   // interrupt OUT 0x01, 8 bytes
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

// Root, as anyone else, opens a file only as its mode allows, in the calling
// thread, while this lives: without it, a device node of mode 0 opens for root.
class FileModesEnforced {
public:
    FileModesEnforced() {
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~FileModesEnforced() {
        if (lowered_) syscall(SYS_capset, &header_, saved_);
    }
    FileModesEnforced(const FileModesEnforced&) = delete;
    FileModesEnforced& operator=(const FileModesEnforced&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

}  // namespace

// A submitted report not yet completed.
struct Flight {
    UMockdevIoctlData* urb;
    Clock::time_point submitted;
    Clock::time_point due;  // max(): never, for an unanswered report
};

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
    bool halted = false;  // its OUT endpoint, until a clear
    bool gotReport = false;
    int unansweredLeft = 0;
    int stallsLeft = 0;
    Clock::time_point lastSlot{};           // of the paced report due last
    std::deque<UMockdevIoctlData*> done;    // submitted URBs ready to be reaped, status set
    std::deque<Flight> flying;              // submitted URBs not yet done, in the order they fall due
};

struct EmulatedCards::Bus {
    UMockdevTestbed* testbed = nullptr;
    std::string root;                  // the testbed's folder
    const Clock::time_point epoch = Clock::now();  // the first service slot of every paced card
    std::mutex mutex;                  // the handlers run on umockdev's own thread
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Card>> cards;
    std::map<int, Card*> byAddress;    // the card plugged last at each address
    std::map<int, int> plugs;          // plugs so far at each address
    int nextDevnum = 2;                // the kernel's numbering never reuses a number soon
    Clock::duration lastCancelledAfter{};
    std::optional<FileModesEnforced> fileModes;  // from the first denied card on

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

// The unsigned int `arg` points at (an interface or endpoint number).
unsigned int PointedNumber(UMockdevIoctlData* arg) {
    UMockdevIoctlData* data = Pointee(arg, sizeof(unsigned int));
    const unsigned int number = *reinterpret_cast<unsigned int*>(data->data);
    g_object_unref(data);
    return number;
}

// The next service slot after now that no earlier report of the card has.
Clock::time_point NextSlot(const Card& card, Clock::time_point now) {
    const Clock::duration interval = std::chrono::milliseconds(card.traits.intervalMs);
    const Clock::time_point slot = card.bus->epoch + ((now - card.bus->epoch) / interval + 1) * interval;
    return std::max(slot, card.lastSlot + interval);
}

int OnDriverIoctl(Card& card, UMockdevIoctlData* arg) {
    UMockdevIoctlData* data = Pointee(arg, sizeof(usbdevfs_ioctl));
    const usbdevfs_ioctl request = *reinterpret_cast<usbdevfs_ioctl*>(data->data);
    g_object_unref(data);
    const bool detach = request.ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT);
    const bool attach = request.ioctl_code == static_cast<int>(USBDEVFS_CONNECT);
    if (!detach && !attach) return ENOTTY;
    if (request.ifno != static_cast<int>(kInterface)) {
        card.bus->Note(card, std::string(detach ? "detach from" : "attach to") + " interface " +
                                 std::to_string(request.ifno) + " refused");
        return EINVAL;
    }
    if (detach) {
        if (!card.driverBound) return ENODATA;
        card.driverBound = false;
        card.bus->Note(card, "detach usbhid");
        return 0;
    }
    if (card.driverBound || card.claimed) return EBUSY;
    card.driverBound = true;
    card.bus->Note(card, "attach usbhid");
    return 0;
}

int OnClaim(Card& card, UMockdevIoctlData* arg) {
    const unsigned int interface = PointedNumber(arg);
    if (interface != kInterface) {
        card.bus->Note(card, "claim of interface " + std::to_string(interface) + " refused");
        return ENOENT;
    }
    if (card.traits.busy || card.driverBound) {
        card.bus->Note(card, "claim refused");
        return EBUSY;
    }
    card.claimed = true;
    card.bus->Note(card, "claim");
    return 0;
}

int OnRelease(Card& card, UMockdevIoctlData* arg) {
    const unsigned int interface = PointedNumber(arg);
    if (interface != kInterface) {
        card.bus->Note(card, "release of interface " + std::to_string(interface) + " refused");
        return ENOENT;
    }
    if (!card.claimed) return EINVAL;
    card.claimed = false;
    card.bus->Note(card, "release");
    return 0;
}

int OnClearHalt(Card& card, UMockdevIoctlData* arg) {
    const unsigned int endpoint = PointedNumber(arg);
    if ((endpoint != kOutEndpoint && endpoint != kInEndpoint) || !card.claimed) {
        card.bus->Note(card, "clear halt of endpoint " + std::to_string(endpoint) + " refused");
        return endpoint != kOutEndpoint && endpoint != kInEndpoint ? ENOENT : EINVAL;
    }
    if (endpoint == kOutEndpoint) card.halted = false;
    card.bus->Note(card, "clear halt");
    return 0;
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
    // A halted endpoint answers every report with a stall, until cleared.
    if (!card.halted && card.stallsLeft > 0) {
        --card.stallsLeft;
        card.halted = true;
    }
    if (card.halted) {
        card.bus->Note(card, "stall");
        urb->status = -EPIPE;
        urb->actual_length = 0;
        card.done.push_back(urbData);
        return 0;
    }
    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                            static_cast<gsize>(urb->buffer_length), nullptr);
    card.bus->Note(card, Hex(buffer->data, static_cast<std::size_t>(buffer->data_len)));
    g_object_unref(buffer);
    card.gotReport = true;
    urb->status = 0;
    urb->actual_length = urb->buffer_length;
    if (card.traits.shortReports && urb->buffer_length > kShortLength) {
        urb->actual_length = kShortLength;
        card.bus->Note(card, "took " + std::to_string(kShortLength) + " of " + std::to_string(urb->buffer_length) +
                                 " bytes");
    }
    const Clock::time_point now = Clock::now();
    if (card.unansweredLeft > 0) {
        if (card.unansweredLeft != kEvery) --card.unansweredLeft;
        card.flying.push_back({urbData, now, Clock::time_point::max()});
    } else if (card.traits.paced) {
        card.lastSlot = NextSlot(card, now);
        card.flying.push_back({urbData, now, card.lastSlot});
    } else {
        card.done.push_back(urbData);
    }
    return 0;
}

int OnReap(Card& card, UMockdevIoctlData* arg) {
    const Clock::time_point now = Clock::now();
    while (!card.flying.empty() && card.flying.front().due <= now) {
        card.done.push_back(card.flying.front().urb);
        card.flying.pop_front();
    }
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
        if (it->urb->client_addr != address) continue;
        reinterpret_cast<usbdevfs_urb*>(it->urb->data)->status = -ENOENT;
        card.done.push_back(it->urb);
        card.bus->lastCancelledAfter = Clock::now() - it->submitted;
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
        const bool ours = query->interface == kInterface;
        if (ours && card.driverBound) std::snprintf(query->driver, sizeof query->driver, "usbhid");
        else if (ours && card.claimed) std::snprintf(query->driver, sizeof query->driver, "usbfs");
        g_object_unref(data);
        Complete(client, ours && (card.driverBound || card.claimed) ? 0 : ENODATA);
        return TRUE;
    }
    case USBDEVFS_IOCTL: Complete(client, OnDriverIoctl(card, arg)); return TRUE;
    case USBDEVFS_CLAIMINTERFACE: Complete(client, OnClaim(card, arg)); return TRUE;
    case USBDEVFS_RELEASEINTERFACE: Complete(client, OnRelease(card, arg)); return TRUE;
    case USBDEVFS_CLEAR_HALT: Complete(client, OnClearHalt(card, arg)); return TRUE;
    case USBDEVFS_SUBMITURB: Complete(client, OnSubmit(card, arg)); return TRUE;
    case USBDEVFS_GET_SPEED: umockdev_ioctl_client_complete(client, USB_SPEED_FULL, 0); return TRUE;
    default:
        // What the card's driver has no use for, as the kernel answers an
        // ioctl it does not know; a newer libusb may ask more at open.
        Complete(client, ENOTTY);
        return TRUE;
    }
}

// umockdev hands uevents to every listener (a libudev monitor, such as
// libusb's) through the sockets $root/event<N>. Moved aside while a device is
// added, they hear nothing of it, as where no udev daemon passes the kernel's
// events on.
class ListenersDeaf {
public:
    explicit ListenersDeaf(const std::string& root) : root_(root) {
        for (const auto& entry : std::filesystem::directory_iterator(root_))
            if (entry.path().filename().string().starts_with("event")) moved_.push_back(entry.path().filename());
        for (const auto& name : moved_) std::filesystem::rename(root_ / name, root_ / ("deaf-" + name.string()));
    }
    ~ListenersDeaf() {
        std::error_code ignored;
        for (const auto& name : moved_) std::filesystem::rename(root_ / ("deaf-" + name.string()), root_ / name, ignored);
    }
    ListenersDeaf(const ListenersDeaf&) = delete;
    ListenersDeaf& operator=(const ListenersDeaf&) = delete;

private:
    std::filesystem::path root_;
    std::vector<std::filesystem::path> moved_;
};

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
    gchar* root = umockdev_testbed_get_root_dir(bus_->testbed);
    bus_->root = root;
    g_free(root);
}

EmulatedCards::~EmulatedCards() {
    for (const auto& [address, card] : bus_->byAddress)
        if (card->plugged) Unplug(address);
    bus_->fileModes.reset();
    g_object_unref(bus_->testbed);
    for (const auto& card : bus_->cards) {
        for (UMockdevIoctlData* urb : card->done) g_object_unref(urb);
        for (const Flight& flight : card->flying) g_object_unref(flight.urb);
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
        card->unansweredLeft = traits.unanswered;
        card->stallsLeft = traits.stalls;
        card->bus = bus_.get();
        card->handler = umockdev_ioctl_base_new();
        g_signal_connect_after(card->handler, "handle-ioctl", G_CALLBACK(OnIoctl), card);
        bus_->byAddress[address] = card;
    }
    // The handler first, so that the device answers from the moment it appears.
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(bus_->testbed, devnode, card->handler, &error))
        Fail("cannot attach to " + card->devnode, error);
    char product[8];
    std::snprintf(product, sizeof product, "%04x", 0x5500u + static_cast<unsigned>(address));
    const std::string description =
        "P: " + card->syspath.substr(4) + "\nN: " + card->devnode.substr(5) +
        "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: BUSNUM=001\nE: DEVNUM=" +
        card->devnode.substr(card->devnode.size() - 3) + "\nE: DEVNAME=" + card->devnode +
        "\nA: idVendor=10cf\\n\nA: idProduct=" + product + "\\n\nA: busnum=1\\n\nA: devnum=" +
        std::to_string(devnum) + "\\n\nA: bConfigurationValue=1\\n\nA: speed=12\\n\nH: descriptors=" +
        DescriptorsHex(address, traits.intervalMs) + "\n";
    {
        std::optional<ListenersDeaf> deaf;
        if (traits.unannounced) deaf.emplace(bus_->root);
        if (!umockdev_testbed_add_from_string(bus_->testbed, description.c_str(), &error))
            Fail("cannot add card " + card->name, error);
    }
    if (traits.denied) {
        if (chmod((bus_->root + card->devnode).c_str(), 0) != 0)
            throw std::runtime_error("cannot take the permissions of " + card->devnode);
        if (!bus_->fileModes) bus_->fileModes.emplace();
    }
}

void EmulatedCards::Unplug(int address) {
    Card* card = nullptr;
    {
        std::lock_guard lock(bus_->mutex);
        card = bus_->byAddress.at(address);
        card->plugged = false;
        card->claimed = false;
        // What was in flight ends the way it ends on a pulled device.
        for (const Flight& flight : card->flying) {
            reinterpret_cast<usbdevfs_urb*>(flight.urb->data)->status = -ESHUTDOWN;
            card->done.push_back(flight.urb);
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

Clock::duration EmulatedCards::LastCancelledAfter() {
    std::lock_guard lock(bus_->mutex);
    return bus_->lastCancelledAfter;
}

}  // namespace usbtest

#pragma once
// K8055 cards on a USB bus that umockdev emulates: its preload library stands
// in for sysfs, udev and usbdevfs, so the real libusb under libk8055d.so runs
// unchanged. Each card is described by its USB descriptors and answers the
// usbdevfs calls from a handler here, which writes down, in one log for the
// whole bus, what reaches the card: its interface being claimed or released,
// a kernel driver detached or attached, every report on its OUT endpoint.
// Needs libumockdev's preload library (run under umockdev-wrapper); a bus
// that cannot be set up throws std::runtime_error. Uses only libumockdev
// calls that Debian 12's umockdev 0.17 and Debian 13's 0.19 both have (the
// ioctl handler API of 0.16, its data released with g_object_unref).

#include <memory>
#include <string>
#include <vector>

namespace usbtest {

// How an emulated card behaves besides taking reports.
struct CardTraits {
    bool kernelDriver = false;  // usbhid is bound to its interface until detached
    bool busy = false;          // another program holds the interface: claims fail with EBUSY
    bool silent = false;        // takes reports but never completes them (a write times out)
};

class EmulatedCards {
public:
    EmulatedCards();  // an empty bus
    ~EmulatedCards();
    EmulatedCards(const EmulatedCards&) = delete;
    EmulatedCards& operator=(const EmulatedCards&) = delete;

    // Whether umockdev's preload library is in the process.
    static bool Emulating();

    // Plugs a card in at address 0..3, as a new device on the bus; its log
    // lines start with its name: the address, and a ' for each earlier plug
    // at that address in this bus's life ("0", "0'", ...).
    void Plug(int address, CardTraits traits = {});
    // Pulls the card at the address out: its calls fail as on an unplugged
    // device (ENODEV) and it leaves the bus.
    void Unplug(int address);

    // What reached the cards so far ("0: claim", "2: 05 1F FF 00 00 00 00 00"), and clears it.
    std::vector<std::string> TakeLog();
    // Whether any report reached the card plugged last at that address.
    bool GotReport(int address);

    struct Card;  // one plugged device and its handler

private:
    struct Bus;
    std::unique_ptr<Bus> bus_;
};

}  // namespace usbtest

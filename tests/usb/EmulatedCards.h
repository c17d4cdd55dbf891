#pragma once
// K8055 cards on a USB bus that umockdev emulates: its preload library stands
// in for sysfs, udev and usbdevfs, so the real libusb under libk8055d.so runs
// unchanged. Each card is described by its USB descriptors and answers the
// usbdevfs calls from a handler here, as strictly as the kernel would, and
// writes down, in one log for the whole bus, what reaches the card: its
// interface being claimed or released, a kernel driver detached or attached,
// every report on its OUT endpoint, and every call it refuses.
// Needs libumockdev's preload library (run under umockdev-wrapper); a bus
// that cannot be set up throws std::runtime_error. Uses only libumockdev
// calls that Debian 12's umockdev 0.17 and Debian 13's 0.19 both have (the
// ioctl handler API of 0.16, its data released with g_object_unref).

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace usbtest {

// For CardTraits::unanswered: every report.
inline constexpr int kEvery = std::numeric_limits<int>::max();

// How an emulated card behaves besides taking reports.
struct CardTraits {
    bool kernelDriver = false;  // usbhid is bound to its interface until detached
    bool busy = false;          // another program holds the interface: claims fail with EBUSY
    int unanswered = 0;         // its first n reports never complete (each write times out); kEvery for all
    int stalls = 0;             // its OUT endpoint halts at its first n reports; each halt lasts until cleared
    bool shortReports = false;  // completes each report with 4 of its 8 bytes taken
    bool denied = false;        // its device node refuses this user (EACCES), as without the udev rule
    bool unannounced = false;   // plugged in where no udev daemon runs: no event tells libusb of it
    int intervalMs = 10;        // its endpoints' polling interval (bInterval), in milliseconds
    // Completes each report at the next service slot of its interval, one
    // report a slot, as a full-speed host serves an interrupt OUT endpoint;
    // otherwise each report completes at once.
    bool paced = false;
};

class EmulatedCards {
public:
    EmulatedCards();  // an empty bus
    ~EmulatedCards();
    EmulatedCards(const EmulatedCards&) = delete;
    EmulatedCards& operator=(const EmulatedCards&) = delete;

    // Whether umockdev's preload library is in the process.
    static bool Emulating();

    // Plugs a card in at an address, as a new device on the bus with the
    // card's vendor id and product id 5500 + address (so an address outside
    // 0..3 gives a device no card has, which the library must leave alone);
    // its log lines start with its name: the address, and a ' for each earlier
    // plug at that address in this bus's life ("0", "0'", ...). A denied card
    // lowers the capabilities that let root open any file, for the calling
    // thread and for as long as the bus lives.
    void Plug(int address, CardTraits traits = {});
    // Pulls the card at the address out: its calls fail as on an unplugged
    // device (ENODEV) and it leaves the bus.
    void Unplug(int address);

    // What reached the cards so far ("0: claim", "2: 05 1F FF 00 00 00 00 00"), and clears it.
    std::vector<std::string> TakeLog();
    // Whether any report reached the card plugged last at that address.
    bool GotReport(int address);
    // How long the report cancelled last had been waiting when it was cancelled; zero before any.
    std::chrono::steady_clock::duration LastCancelledAfter();

    struct Card;  // one plugged device and its handler

private:
    struct Bus;
    std::unique_ptr<Bus> bus_;
};

}  // namespace usbtest

// The exported C functions: one driver over libusb for the whole process.

#include "k8055d.h"

#include "Driver.h"
#include "UsbTransport.h"

namespace {

k8055d::Driver& TheDriver() {
    // Built at the first call; the driver goes before the transport at exit, closing its cards first.
    static k8055d::UsbTransport transport;
    static k8055d::Driver driver(transport);
    return driver;
}

}  // namespace

int OpenDevice(int address) { return TheDriver().OpenDevice(address); }

void WriteAllDigital(int word) { TheDriver().WriteAllDigital(word); }

void OutputAnalogChannel(int channel, int level) { TheDriver().OutputAnalogChannel(channel, level); }

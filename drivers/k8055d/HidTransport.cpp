/*
 * Opens a card by its USB ids through hidapi, started on first use, and hands it back as a
 * connection that owns the handle until destroyed.
 */
#include "HidTransport.h"

#include <hidapi.h>

#include <algorithm>

namespace k8055d {
namespace {

class HidConnection final : public Connection {
public:
    explicit HidConnection(hid_device* device) : device_(device) {}
    ~HidConnection() override { hid_close(device_); }
    // A copy would close the same handle twice.
    HidConnection(const HidConnection&) = delete;
    HidConnection& operator=(const HidConnection&) = delete;

    bool Write(const Report& report) override {
        // hidapi wants the report id in front, even for a device without numbered reports.
        std::array<unsigned char, kReportLength + 1> bytes{kReportId};
        std::copy(report.begin(), report.end(), bytes.begin() + 1);
        return hid_write(device_, bytes.data(), bytes.size()) == static_cast<int>(bytes.size());
    }

private:
    hid_device* device_;
};

}  // namespace

HidTransport::~HidTransport() {
    if (started_) hid_exit();
}

std::unique_ptr<Connection> HidTransport::Open(int address) {
    if (!started_) {
        // A failed start leaves started_ false, so the next Open tries again.
        if (hid_init() != 0) return nullptr;
        started_ = true;
    }
    // Address 2 gives product id 0x5502; the null serial number accepts the first match.
    hid_device* device = hid_open(kVendorId, static_cast<unsigned short>(kFirstProductId + address), nullptr);
    if (device == nullptr) return nullptr;
    return std::make_unique<HidConnection>(device);
}

}  // namespace k8055d

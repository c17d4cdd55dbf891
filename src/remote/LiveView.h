#pragma once
// The live view: what the matrix shows and what plays, streamed to each
// client as lines of JSON, at most 25 a second. A client that reads slowly
// gets only the newest line when it has room again: nothing queues up for it.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "HttpDaemon.h"
#include "SteeredPlayer.h"

namespace remote {

class LiveView : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t kMaxClients = 16;
    static constexpr std::chrono::milliseconds kPeriod{40};
    // A line goes out this often even when nothing changed, so that a client
    // that has gone is noticed.
    static constexpr std::chrono::seconds kHeartbeat{5};

    explicit LiveView(const SteeredPlayer& player, QObject* parent = nullptr);
    ~LiveView() override;

    // Streams to `reply`; false when there are kMaxClients already.
    bool Add(const std::shared_ptr<HttpReply>& reply);
    std::size_t Clients();

    struct Shared;

private:
    void Tick();

    const SteeredPlayer& player_;
    std::shared_ptr<Shared> shared_;
    QTimer timer_;
    long ticksSame_ = 0;
};

// One line of the live view: {"matrix": [18 column words], "state": {...}}.
std::string LiveLine(const player::PlayerState& state, const player::MatrixColumns& matrix);

}  // namespace remote

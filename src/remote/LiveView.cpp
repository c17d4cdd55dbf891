/*
 * Sends the viewers lines of JSON from one snapshot that they all share. A timer tick rebuilds the
 * line and, when it is due, raises the generation and wakes the clients; each client's Fill
 * compares that generation with the one it last took and copies the line out. The view holds its
 * clients weakly, while they own the shared state, so a client that outlives the view can still
 * read that it is closed.
 */
#include "LiveView.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstring>

#include "StateJson.h"

namespace remote {

struct LiveView::Shared {
    std::string line;
    // Add raises this before the first client joins, so a new client, whose sent_ is 0, finds a
    // line due at its first Fill.
    std::uint64_t generation = 0;
    bool closed = false;
    std::vector<std::weak_ptr<class LiveClient>> clients;
};

class LiveClient : public HttpStream {
public:
    LiveClient(std::shared_ptr<LiveView::Shared> shared, std::weak_ptr<HttpReply> reply)
        : shared_(std::move(shared)), reply_(std::move(reply)) {}

    // A line may take several calls: 1000 bytes into a room of 400 go out as 400, 400 and 200, and
    // the next call returns 0 unless the generation has moved. The line is copied to pending_
    // first, so a tick in between cannot mix two lines.
    long Fill(char* out, std::size_t room) override {
        if (shared_->closed || closed_) return -1;
        if (offset_ == pending_.size()) {
            if (sent_ == shared_->generation) return 0;
            // The newest line only: those it missed are gone.
            pending_ = shared_->line;
            offset_ = 0;
            sent_ = shared_->generation;
        }
        const std::size_t n = std::min(room, pending_.size() - offset_);
        std::memcpy(out, pending_.data() + offset_, n);
        offset_ += n;
        return static_cast<long>(n);
    }

    void Wake() {
        if (const auto reply = reply_.lock()) reply->Wake();
    }

    // A viewer that has gone stops counting now, and its response ends.
    bool Gone() {
        // The flag is set before the wake, so the Fill that follows ends the response with -1.
        const auto reply = reply_.lock();
        if (!closed_ && (!reply || reply->ClientClosed())) {
            closed_ = true;
            Wake();
        }
        return closed_;
    }

private:
    std::shared_ptr<LiveView::Shared> shared_;
    std::weak_ptr<HttpReply> reply_;
    std::string pending_;
    std::size_t offset_ = 0;
    std::uint64_t sent_ = 0;
    bool closed_ = false;
};

std::string LiveLine(const player::PlayerState& state, const player::MatrixColumns& matrix) {
    QJsonArray columns;
    for (const std::uint8_t column : matrix) columns.append(column);
    const QJsonObject line{{"matrix", columns}, {"state", StateJson(state)}};
    // Compact JSON holds no raw line break, so the newline marks the end of a line for the client.
    return QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

LiveView::LiveView(const SteeredPlayer& player, QObject* parent)
    : QObject(parent), player_(player), shared_(std::make_shared<Shared>()) {
    timer_.setInterval(kPeriod);
    // Qt's default coarse timer may be off by 5 percent, here 2 ms of 40.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &LiveView::Tick);
}

LiveView::~LiveView() {
    // Set before the wakes: a resting client is asked again and must then find the view closed.
    shared_->closed = true;
    for (const auto& weak : shared_->clients)
        if (const auto client = weak.lock()) client->Wake();
}

std::size_t LiveView::Clients() {
    auto& clients = shared_->clients;
    clients.erase(std::remove_if(clients.begin(), clients.end(), [](const auto& c) { return c.expired(); }),
                  clients.end());
    return clients.size();
}

bool LiveView::Add(const std::shared_ptr<HttpReply>& reply) {
    // Only a full view asks each client whether its viewer has left; otherwise dropping the
    // expired ones is enough.
    if (Clients() >= kMaxClients) {
        auto& clients = shared_->clients;
        clients.erase(std::remove_if(clients.begin(), clients.end(),
                                     [](const auto& c) {
                                         const auto client = c.lock();
                                         return !client || client->Gone();
                                     }),
                      clients.end());
        if (clients.size() >= kMaxClients) return false;
    }
    // The timer may have stopped with the last client and left an old line, so the first one gets
    // a fresh snapshot.
    if (shared_->clients.empty()) {
        shared_->line = LiveLine(player_.State(), player_.Matrix());
        ++shared_->generation;
        timer_.start();
    }
    auto client = std::make_shared<LiveClient>(shared_, reply);
    shared_->clients.push_back(client);
    reply->Stream(client);
    return true;
}

void LiveView::Tick() {
    if (Clients() == 0) return timer_.stop();
    static_assert(kHeartbeat % kPeriod == std::chrono::milliseconds(0));
    const std::string line = LiveLine(player_.State(), player_.Matrix());
    // A changed line skips the count and goes out at once. An unchanged one waits for the 125th
    // tick, 5000 ms / 40 ms; the assertion above keeps that division exact.
    if (line == shared_->line && ++ticksSame_ < kHeartbeat / kPeriod) return;
    ticksSame_ = 0;
    shared_->line = line;
    ++shared_->generation;
    for (const auto& weak : shared_->clients)
        if (const auto client = weak.lock()) client->Wake();
}

}  // namespace remote

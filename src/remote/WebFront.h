#pragma once
// The web page to watch and steer the player: the server, the guard in front
// of it and the API behind it, all on the event loop's thread.

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HttpDaemon.h"
#include "RequestGuard.h"
#include "SteeredPlayer.h"
#include "WebApi.h"
#include "WebSettings.h"

namespace remote {

class WebFront : public QObject {
    Q_OBJECT

public:
    // Serves as `settings` say, with `token`, editing `playlistFile`. Throws
    // std::runtime_error with the line to show when the certificate or key
    // cannot be read or the address cannot be listened on.
    WebFront(SteeredPlayer& player, const WebSettings& settings, std::string token, std::string playlistFile,
             QObject* parent = nullptr);
    ~WebFront() override;

    unsigned Port() const { return daemon_->Port(); }
    bool Https() const { return https_; }
    HttpDaemon& Daemon() { return *daemon_; }
    WebApi& Api() { return api_; }

    // What to show once at start: the page's address with the token in its
    // fragment (which browsers never send), and a warning when the token
    // travels in the clear beyond this machine.
    std::vector<std::string> StartLines() const;

private:
    WebSettings settings_;
    std::string token_;
    bool https_ = false;
    WebApi api_;
    std::unique_ptr<RequestGuard> guard_;
    std::unique_ptr<HttpDaemon> daemon_;
};

// The names and addresses this machine goes by now, in lower case.
std::vector<std::string> MachineNames();

}  // namespace remote

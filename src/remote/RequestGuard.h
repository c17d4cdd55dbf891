#pragma once
// Who may use the page and its API. Every request must name this machine in
// its Host header (against DNS rebinding: 421), and one that says where it
// comes from (Origin) must come from the page itself (403). API requests
// must carry the token as "Authorization: Bearer ..." (401); an address that
// failed 10 times within a minute is turned away for a minute (429).

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HttpDaemon.h"

namespace remote {

class RequestGuard {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFailuresAllowed = 10;
    static constexpr std::chrono::seconds kWindow{60};

    // `machineNames`: the names and addresses the machine goes by now (lower
    // case, IPv6 without brackets); asked at most every few seconds.
    RequestGuard(std::string token, std::string boundAddress, unsigned port, bool https,
                 std::function<std::vector<std::string>()> machineNames);

    // The refusal of `request`, or nullopt to let it through.
    std::optional<HttpResponse> Check(const HttpRequest& request, Clock::time_point now = Clock::now());

    // Whether `hostHeader` ("name", "name:port", "[v6]:port") names this server.
    bool NamesThisServer(const std::string& hostHeader, Clock::time_point now = Clock::now());

private:
    struct Failures {
        std::deque<Clock::time_point> times;
        std::optional<Clock::time_point> lockedUntil;
    };

    bool Locked(const std::string& peer, Clock::time_point now);
    void Failed(const std::string& peer, Clock::time_point now);

    std::string token_;
    std::string bound_;
    unsigned port_;
    bool https_;
    std::function<std::vector<std::string>()> machineNames_;
    std::vector<std::string> names_;
    std::optional<Clock::time_point> namesAsked_;
    std::map<std::string, Failures> failures_;
};

// Whether the path is the API's (under /api/).
bool IsApiPath(const std::string& path);

}  // namespace remote

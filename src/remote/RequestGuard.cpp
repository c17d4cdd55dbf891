/*
 * Decides whether a request goes on, and with which status it is turned away if not. Check tests
 * the Host, then the Origin, then, for API paths alone, the lock on the sender's address and last
 * the token. A missing or wrong token goes to Failed, whose record of times per address Locked
 * consults on later requests. The remembered names and failures have no mutex, so calls must come
 * from one thread.
 */
#include "RequestGuard.h"

#include <algorithm>
#include <cctype>

#include "JsonReplies.h"
#include "WebToken.h"

namespace remote {
namespace {

// How old the machine's names may grow before a request that needs them asks again; a newly gained
// address may be refused for that long.
constexpr auto kNamesKept = std::chrono::seconds(10);
// Addresses remembered for their failures; more are forgotten oldest first,
// so a flood of addresses costs no more memory than this.
constexpr std::size_t kAddressesKept = 4096;

std::string Lower(std::string text) {
    // Through unsigned char, because std::tolower is undefined for the negative values a plain
    // char can hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The host and the port ("" when none) of a Host header; false when it is malformed.
bool SplitHost(const std::string& header, std::string& host, std::string& port) {
    if (header.empty()) return false;
    std::size_t colon = std::string::npos;
    // "[::1]:8080" gives the host "::1" and the port "8080"; after the bracket only a colon or the
    // end may follow.
    if (header.front() == '[') {
        const std::size_t close = header.find(']');
        if (close == std::string::npos) return false;
        host = header.substr(1, close - 1);
        if (close + 1 < header.size()) {
            if (header[close + 1] != ':') return false;
            colon = close + 1;
        }
    } else {
        colon = header.find(':');
        host = header.substr(0, colon);
        // A second colon means an IPv6 address without brackets, where host and port cannot be
        // told apart.
        if (colon != std::string::npos && header.find(':', colon + 1) != std::string::npos) return false;
    }
    // "name:" ends with an empty port and so counts as having none.
    port = colon == std::string::npos ? "" : header.substr(colon + 1);
    return !host.empty() && std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsApiPath(const std::string& path) { return path.rfind("/api/", 0) == 0 || path == "/api"; }

RequestGuard::RequestGuard(std::string token, std::string boundAddress, unsigned port, bool https,
                           std::function<std::vector<std::string>()> machineNames)
    : token_(std::move(token)),
      bound_(Lower(std::move(boundAddress))),
      port_(port),
      https_(https),
      machineNames_(std::move(machineNames)) {}

bool RequestGuard::NamesThisServer(const std::string& hostHeader, Clock::time_point now) {
    std::string host, port;
    if (!SplitHost(Lower(hostHeader), host, port)) return false;
    // "box.local." is the same name as "box.local". SplitHost refuses an empty host, so back() has
    // a character to read.
    if (host.back() == '.') host.pop_back();
    const unsigned schemePort = https_ ? 443 : 80;
    // A port may be left out only when it is the scheme's own: with port_ 8080, "box:8080" passes
    // and "box" does not.
    if (port.empty() ? port_ != schemePort : port != std::to_string(port_)) return false;
    if (host == bound_ || host == "localhost" || host == "127.0.0.1" || host == "::1") return true;
    if (!namesAsked_ || now - *namesAsked_ >= kNamesKept) {
        names_ = machineNames_();
        namesAsked_ = now;
    }
    return std::find(names_.begin(), names_.end(), host) != names_.end();
}

std::optional<HttpResponse> RequestGuard::Check(const HttpRequest& request, Clock::time_point now) {
    const std::string host = request.Header("host");
    if (!NamesThisServer(host, now)) return ErrorResponse(421, "the Host header does not name this server");
    if (const auto origin = request.headers.find("origin"); origin != request.headers.end()) {
        if (origin->second != (https_ ? "https://" : "http://") + Lower(host))
            return ErrorResponse(403, "requests from other sites are not taken");
    }
    if (!IsApiPath(request.path)) return std::nullopt;
    // Asked before the token is read, so during a lock even the right token gets 429, and such
    // tries do not lengthen the lock.
    if (Locked(request.peer, now))
        return ErrorResponse(429, "too many wrong tokens from this address; try again in a minute");
    const std::string authorization = request.Header("authorization");
    constexpr std::string_view kBearer = "Bearer ";
    // Strictly longer than the prefix, so "Bearer " with nothing behind it is reported as a
    // missing token.
    const bool bearer = authorization.size() > kBearer.size() &&
                        Lower(authorization.substr(0, kBearer.size())) == Lower(std::string(kBearer));
    if (bearer && SameToken(std::string_view(authorization).substr(kBearer.size()), token_)) return std::nullopt;
    Failed(request.peer, now);
    return ErrorResponse(401, bearer ? "the token is wrong" : "the token is missing (Authorization: Bearer ...)");
}

bool RequestGuard::Locked(const std::string& peer, Clock::time_point now) {
    const auto found = failures_.find(peer);
    if (found == failures_.end() || !found->second.lockedUntil) return false;
    if (now < *found->second.lockedUntil) return true;
    // The lock has run out: the whole record goes, and the address starts again from no failures.
    failures_.erase(found);
    return false;
}

void RequestGuard::Failed(const std::string& peer, Clock::time_point now) {
    // Room is made only for an address not yet on record. back() needs a non-empty deque, which
    // holds because each call that touches a record leaves a time in it.
    if (failures_.size() >= kAddressesKept && failures_.find(peer) == failures_.end()) {
        auto oldest = std::min_element(failures_.begin(), failures_.end(), [](const auto& a, const auto& b) {
            return a.second.times.back() < b.second.times.back();
        });
        failures_.erase(oldest);
    }
    Failures& record = failures_[peer];
    while (!record.times.empty() && now - record.times.front() >= kWindow) record.times.pop_front();
    record.times.push_back(now);
    // Nine failures at second 0 and a tenth at 59 lock the address until 119; a tenth at 60 finds
    // the nine dropped and counts as the first.
    if (record.times.size() >= kFailuresAllowed) {
        record.lockedUntil = now + kWindow;
        record.times.clear();
        record.times.push_back(now);
    }
}

}  // namespace remote

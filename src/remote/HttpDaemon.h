#pragma once
// An HTTP or HTTPS server (libmicrohttpd) driven from the Qt event loop: one
// epoll descriptor watched by a socket notifier, and a timer for the
// library's own time-outs. It holds what bad clients must not pass: the size
// of the request line and headers, the size of a body, the time a request may
// take to arrive, and the number of connections. Handlers run on the loop's
// thread and answer at once or later (after work on another thread).

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace remote {

struct HttpLimits {
    std::size_t headerBytes = 16 * 1024;  // the request line and headers together
    std::size_t bodyBytes = 8 * 1024 * 1024;
    std::chrono::milliseconds arrival{10'000};  // from a request's first byte to its last
    unsigned connections = 64;
};

// One part of a multipart/form-data body.
struct FormPart {
    std::string name, fileName, contentType, data;
};

struct HttpRequest {
    std::string method;
    std::string path;  // percent-decoded, without the query
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names in lower case; of a repeated one the first
    std::string peer;                            // the client's address, as text
    std::string body;                            // a body that is not a multipart form
    std::vector<FormPart> parts;                 // a multipart form's parts, in order

    // The header's value, empty when there is none.
    std::string Header(const std::string& lowerName) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// A body of unknown length that grows while the client stays (the live view).
class HttpStream {
public:
    virtual ~HttpStream() = default;
    // Writes what is due into `out` (at most `room` bytes) and returns the
    // count; 0 when nothing is due now: the connection then rests until its
    // reply's Wake(). -1 ends the response.
    virtual long Fill(char* out, std::size_t room) = 0;
};

class HttpDaemon;
struct HttpExchange;

// The answer to one request; the handler gives it once, at once or later,
// on the loop's thread. After the client has gone every call does nothing.
class HttpReply {
public:
    void Send(HttpResponse response);
    void Stream(std::shared_ptr<HttpStream> stream);
    // The stream has something due: its connection goes on.
    void Wake();
    bool Gone() const { return exchange_ == nullptr; }
    // Whether the client has closed its end (of a response it only reads):
    // the library sees that only when it next writes to it.
    bool ClientClosed() const;

private:
    friend class HttpDaemon;
    friend struct HttpExchange;
    friend struct HttpCallbacks;
    HttpDaemon* daemon_ = nullptr;
    HttpExchange* exchange_ = nullptr;
};

// Takes the request over: a body of megabytes is never copied on the loop.
using HttpHandler = std::function<void(HttpRequest&&, const std::shared_ptr<HttpReply>&)>;

struct HttpsFiles {
    std::string certificate, key;  // PEM text
};

// Why the server's TLS library cannot serve with `files` (a certificate or
// key it cannot read, or a key that is not the certificate's), in its own
// words; nullopt when it can.
std::optional<std::string> HttpsFilesProblem(const HttpsFiles& files);

class HttpDaemon : public QObject {
    Q_OBJECT

public:
    // Listens on `address` (numeric IPv4 or IPv6; "::" takes IPv4 as well)
    // and `port` (0: one the system picks). Throws std::runtime_error naming
    // the address when it cannot listen.
    HttpDaemon(const std::string& address, unsigned port, HttpHandler handler, const HttpLimits& limits = {},
               const std::optional<HttpsFiles>& https = std::nullopt, QObject* parent = nullptr);
    ~HttpDaemon() override;

    unsigned Port() const { return port_; }
    std::size_t OpenConnections() const { return peers_.size(); }

    // The security headers every response carries.
    static const std::vector<std::pair<std::string, std::string>>& SecurityHeaders();

private:
    friend class HttpReply;
    friend struct HttpExchange;
    friend struct HttpCallbacks;
    struct Peer;

    void Arrived(HttpExchange& exchange);
    void Run();
    void SweepSlowSenders();
    void Resume(HttpExchange& exchange);

    HttpHandler handler_;
    HttpLimits limits_;
    std::optional<HttpsFiles> https_;
    MHD_Daemon* daemon_ = nullptr;
    unsigned port_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    QTimer timeout_;
    QTimer sweep_;
    bool full_ = false;  // the connections reached their limit since the last run
    std::set<Peer*> peers_;
    std::set<HttpExchange*> suspended_;
    std::string lastLogLine_;
};

}  // namespace remote

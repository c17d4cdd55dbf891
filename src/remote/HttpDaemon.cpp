/*
 * Serves HTTP or HTTPS with libmicrohttpd inside Qt's event loop, without a thread of its own: the
 * library's epoll descriptor and a timer lead to Run, which lets it work. Access gathers a request
 * in an HttpExchange, hands it to the handler together with an HttpReply, and suspends the
 * connection while there is no answer. Send, Stream or Wake on the reply resumes it, and the next
 * run delivers. A Peer for each connection lets a periodic sweep end senders that take too long.
 * Nothing is locked, so replies must be used on the daemon's thread.
 */
#include "HttpDaemon.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "JsonReplies.h"

namespace remote {

using Clock = std::chrono::steady_clock;

// What one connection's requests have to arrive by.
struct HttpDaemon::Peer {
    MHD_Connection* connection = nullptr;
    // Restarted by Completed, so on a kept-alive connection the idle time before the next request
    // counts towards its deadline.
    Clock::time_point requestStart = Clock::now();
    bool received = false;  // the request in hand has arrived whole
    bool closing = false;
};

// One request, from its headers to the end of its response.
struct HttpExchange {
    HttpDaemon* daemon = nullptr;
    MHD_Connection* connection = nullptr;
    HttpRequest request;
    MHD_PostProcessor* post = nullptr;
    std::size_t bodyBytes = 0;
    std::size_t announcedBytes = 0;  // the body's Content-Length, when it is within the limit
    // Shared with the handler, which may keep it after this exchange is gone; Send, Stream and
    // Wake then do nothing and ClientClosed answers true.
    std::shared_ptr<HttpReply> reply = std::make_shared<HttpReply>();
    std::optional<HttpResponse> response;
    std::shared_ptr<HttpStream> stream;
    // The handler has been called. The library calls Access again after a resume, and this keeps
    // the handler from getting the request twice.
    bool dispatched = false;
    bool queued = false;
    bool suspended = false;

    ~HttpExchange() {
        if (post != nullptr) MHD_destroy_post_processor(post);
        reply->exchange_ = nullptr;
    }
};

namespace {

// A form has few fields; more only cost memory.
constexpr std::size_t kMaxFormParts = 64;
constexpr std::size_t kStreamBlock = 4096;
constexpr auto kSweepPeriod = std::chrono::milliseconds(250);

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void AddHeaders(MHD_Response* response, const std::vector<std::pair<std::string, std::string>>& headers) {
    for (const auto& [name, value] : headers) MHD_add_response_header(response, name.c_str(), value.c_str());
}

// Copies the body, because the caller's response may be a temporary, as in Refuse, and the library
// sends it later. Access passes a failure on as MHD_NO, on which the library closes the
// connection.
MHD_Result QueueBuffer(MHD_Connection* connection, const HttpResponse& given) {
    MHD_Response* response =
        MHD_create_response_from_buffer(given.body.size(), const_cast<char*>(given.body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    AddHeaders(response, HttpDaemon::SecurityHeaders());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, given.contentType.c_str());
    AddHeaders(response, given.headers);
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(given.status), response);
    MHD_destroy_response(response);
    return queued;
}

struct StreamReader {
    std::shared_ptr<HttpReply> reply;
    std::shared_ptr<HttpStream> stream;
};

// Names are lowered so that Header can look them up by one spelling; of a repeated header the
// first value is kept, since emplace does not overwrite.
MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto& headers = *static_cast<std::map<std::string, std::string>*>(cls);
    headers.emplace(Lower(key), value != nullptr ? value : "");
    return MHD_YES;
}

MHD_Result CollectArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto& query = *static_cast<std::map<std::string, std::string>*>(cls);
    query.emplace(key, value != nullptr ? value : "");
    return MHD_YES;
}

// Takes one piece of a form field. Offset 0 starts a new part and later offsets extend the last
// one: a file arriving in pieces at 0, 4096 and 8192 becomes a single part, while two fields of
// the same name stay two. A part past kMaxFormParts returns MHD_NO, which stops the parsing.
MHD_Result CollectPart(void* cls, MHD_ValueKind, const char* key, const char* fileName, const char* contentType,
                       const char*, const char* data, std::uint64_t offset, std::size_t size) {
    auto& exchange = *static_cast<HttpExchange*>(cls);
    auto& parts = exchange.request.parts;
    if (offset == 0 || parts.empty() || parts.back().name != key) {
        if (parts.size() == kMaxFormParts) return MHD_NO;
        parts.push_back({key, fileName != nullptr ? fileName : "", contentType != nullptr ? contentType : "", {}});
        // A file gets room for the whole body at once: growing, it would be
        // copied on the loop, megabytes at a time.
        if (fileName != nullptr) parts.back().data.reserve(exchange.announcedBytes);
    }
    parts.back().data.append(data, size);
    return MHD_YES;
}

// Whether the decimal `text` is at most `limit`; other text is left to the library.
bool FitsIn(const std::string& text, std::size_t limit) {
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return true;
        // Checked before the multiplication, so value stays within ten times the limit plus nine
        // however long the text is. With limit 10, the text 100 fails at the final comparison, and
        // 1000 fails here at its fourth digit.
        if (value > limit) return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value <= limit;
}

// Adds back the separators the library has removed. GET /a?x=1 HTTP/1.1 counts 3 + 2 + 8 for
// method, path and version, 4 for two spaces and the line end, and 1 + 1 + 2 for the argument with
// its question mark and equals sign: 21 bytes.
std::size_t HeaderBytes(MHD_Connection* connection, const char* url, const char* method, const char* version) {
    std::size_t bytes = std::strlen(method) + std::strlen(url) + std::strlen(version) + 4;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
            *static_cast<std::size_t*>(cls) += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;
            return MHD_YES;
        },
        &bytes);
    MHD_get_connection_values(
        connection, MHD_GET_ARGUMENT_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
            *static_cast<std::size_t*>(cls) += std::strlen(key) + (value ? std::strlen(value) : 0) + 2;
            return MHD_YES;
        },
        &bytes);
    return bytes;
}

std::string PeerAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info == nullptr || info->client_addr == nullptr) return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        // An IPv4 client of a dual-stack socket is the IPv4 address it is.
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        else inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    return text;
}

}  // namespace

// The library's callbacks, which reach the daemon's private parts.
struct HttpCallbacks {
    // Answers a request that the handler never sees. Its peer is not marked as received, so the
    // sweep's deadline goes on running for it.
    static MHD_Result Refuse(HttpExchange& exchange, int status, const std::string& why) {
        exchange.queued = true;
        return QueueBuffer(exchange.connection, ErrorResponse(status, why));
    }

    // Acts on what the reply holds so far: a response is queued whole, a stream as a response of
    // unknown length, and with neither the connection is suspended. After Send or Stream has
    // resumed it, the library calls Access again with no upload, and this is reached anew with
    // something to deliver.
    static MHD_Result Deliver(HttpExchange& exchange) {
        if (exchange.response) {
            exchange.queued = true;
            return QueueBuffer(exchange.connection, *exchange.response);
        }
        if (exchange.stream) {
            exchange.queued = true;
            // The response owns the reader once it is created; the callback deletes it when the
            // library drops the response, perhaps before the stream has ended.
            auto* reader = new StreamReader{exchange.reply, exchange.stream};
            MHD_Response* response =
                MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlock, &ReadStream, reader,
                                                  [](void* cls) { delete static_cast<StreamReader*>(cls); });
            if (response == nullptr) return MHD_NO;
            AddHeaders(response, HttpDaemon::SecurityHeaders());
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/x-ndjson");
            MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
            const MHD_Result queued = MHD_queue_response(exchange.connection, MHD_HTTP_OK, response);
            MHD_destroy_response(response);
            return queued;
        }
        Suspend(exchange);
        return MHD_YES;
    }

    // A suspended connection is not timed out by the library, so the handler may take as long as
    // it needs. The set lets the destructor find such connections.
    static void Suspend(HttpExchange& exchange) {
        MHD_suspend_connection(exchange.connection);
        exchange.suspended = true;
        exchange.daemon->suspended_.insert(&exchange);
    }

    // Called when the library can send more. Fill returns the bytes written, 0 when there is
    // nothing to send yet, or a negative value at the end. On 0 the connection is suspended, or
    // the library would keep asking; after Wake it asks again.
    static ssize_t ReadStream(void* cls, std::uint64_t, char* out, std::size_t room) {
        auto* reader = static_cast<StreamReader*>(cls);
        HttpExchange* exchange = reader->reply->exchange_;
        if (exchange == nullptr) return MHD_CONTENT_READER_END_OF_STREAM;
        const long written = reader->stream->Fill(out, room);
        if (written < 0) return MHD_CONTENT_READER_END_OF_STREAM;
        if (written == 0) Suspend(*exchange);
        return written;
    }

    // Called several times for one request: with the headers, with each piece of the body, with an
    // upload size of 0 once the body is in, and again after a resume. The slot is null only in the
    // first call and holds the exchange from then on.
    static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char* version, const char* upload, std::size_t* uploadSize, void** slot) {
        auto& daemon = *static_cast<HttpDaemon*>(cls);
        auto* exchange = static_cast<HttpExchange*>(*slot);
        if (exchange == nullptr) {
            exchange = new HttpExchange;
            *slot = exchange;
            exchange->daemon = &daemon;
            exchange->connection = connection;
            exchange->reply->daemon_ = &daemon;
            exchange->reply->exchange_ = exchange;
            HttpRequest& request = exchange->request;
            request.method = method;
            request.path = url;
            request.peer = PeerAddress(connection);
            MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectHeader, &request.headers);
            MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CollectArgument, &request.query);
            if (HeaderBytes(connection, url, method, version) > daemon.limits_.headerBytes)
                return Refuse(*exchange, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE,
                              "the request line and headers are longer than " +
                                  std::to_string(daemon.limits_.headerBytes / 1024) + " KiB");
            const std::string length = request.Header("content-length");
            if (!length.empty() && !FitsIn(length, daemon.limits_.bodyBytes))
                return Refuse(*exchange, MHD_HTTP_CONTENT_TOO_LARGE, BodyTooLarge(daemon));
            // FitsIn lets text with other characters pass, so the digits are checked here; what
            // remains is at most bodyBytes, and std::stoul can convert it.
            if (!length.empty() && length.find_first_not_of("0123456789") == std::string::npos)
                exchange->announcedBytes = std::stoul(length);
            if (Lower(request.Header("content-type")).rfind("multipart/form-data", 0) == 0) {
                exchange->post = MHD_create_post_processor(connection, 16 * 1024, &CollectPart, exchange);
                if (exchange->post == nullptr)
                    return Refuse(*exchange, MHD_HTTP_BAD_REQUEST, "the form's boundary is missing or too short");
            } else {
                request.body.reserve(exchange->announcedBytes);
            }
            return MHD_YES;
        }
        // An answer is queued already. A size of 0 tells the library that this piece was consumed,
        // or it would offer the bytes again.
        if (exchange->queued) {
            *uploadSize = 0;
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            const std::size_t size = *uploadSize;
            *uploadSize = 0;
            exchange->bodyBytes += size;
            // The library takes an answer only once the body is in: the rest
            // is dropped as it comes, and the request's deadline ends a
            // sender that does not stop.
            if (exchange->bodyBytes > daemon.limits_.bodyBytes) {
                // bodyBytes keeps its value, so later pieces land here too, and the call that
                // follows the body answers 413.
                exchange->request.body.clear();
                exchange->request.parts.clear();
                return MHD_YES;
            }
            if (exchange->post == nullptr) exchange->request.body.append(upload, size);
            else if (MHD_post_process(exchange->post, upload, size) != MHD_YES)
                return Refuse(*exchange, MHD_HTTP_BAD_REQUEST, "the form cannot be read");
            return MHD_YES;
        }
        if (exchange->bodyBytes > daemon.limits_.bodyBytes)
            return Refuse(*exchange, MHD_HTTP_CONTENT_TOO_LARGE, BodyTooLarge(daemon));
        if (!exchange->dispatched) {
            exchange->dispatched = true;
            daemon.Arrived(*exchange);
        }
        return Deliver(*exchange);
    }

    static std::string BodyTooLarge(const HttpDaemon& daemon) {
        return "the body is larger than " + std::to_string(daemon.limits_.bodyBytes / (1024 * 1024)) + " MiB";
    }

    // Runs when a request is over, whether answered or cut off. The exchange leaves suspended_
    // before it is deleted, so the set holds no dangling pointer; the connection's Peer stays and
    // is reset for a next request.
    static void Completed(void* cls, MHD_Connection* connection, void** slot, MHD_RequestTerminationCode) {
        auto& daemon = *static_cast<HttpDaemon*>(cls);
        auto* exchange = static_cast<HttpExchange*>(*slot);
        *slot = nullptr;
        if (exchange != nullptr) {
            daemon.suspended_.erase(exchange);
            delete exchange;
        }
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (info != nullptr && info->socket_context != nullptr) {
            auto* peer = static_cast<HttpDaemon::Peer*>(info->socket_context);
            peer->requestStart = Clock::now();
            peer->received = false;
        }
    }

    static void Notify(void* cls, MHD_Connection* connection, void** socketSlot, MHD_ConnectionNotificationCode code) {
        auto& daemon = *static_cast<HttpDaemon*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* peer = new HttpDaemon::Peer{connection};
            *socketSlot = peer;
            daemon.peers_.insert(peer);
            if (daemon.peers_.size() >= daemon.limits_.connections) daemon.full_ = true;
            if (!daemon.sweep_.isActive()) daemon.sweep_.start();
        } else if (auto* peer = static_cast<HttpDaemon::Peer*>(*socketSlot)) {
            daemon.peers_.erase(peer);
            delete peer;
            *socketSlot = nullptr;
        }
    }

    // Keeps only the latest message, cut to 511 characters and without its final line ends and
    // full stops, so that the constructor can put it into its exception.
    static void Log(void* cls, const char* format, va_list arguments) {
        char line[512];
        std::vsnprintf(line, sizeof line, format, arguments);
        std::string& last = static_cast<HttpDaemon*>(cls)->lastLogLine_;
        last = line;
        while (!last.empty() && (last.back() == '\n' || last.back() == '.')) last.pop_back();
    }
};

std::string HttpRequest::Header(const std::string& lowerName) const {
    const auto found = headers.find(lowerName);
    return found == headers.end() ? std::string() : found->second;
}

// The first answer wins: after a Send or Stream, or once the request is over, this does nothing.
// Called from inside the handler, it only stores the response, which Deliver then finds; called
// later, it has to resume the connection.
void HttpReply::Send(HttpResponse response) {
    if (exchange_ == nullptr || exchange_->queued || exchange_->response || exchange_->stream) return;
    exchange_->response = std::move(response);
    if (exchange_->suspended) daemon_->Resume(*exchange_);
}

void HttpReply::Stream(std::shared_ptr<HttpStream> stream) {
    if (exchange_ == nullptr || exchange_->queued || exchange_->response || exchange_->stream) return;
    exchange_->stream = std::move(stream);
    if (exchange_->suspended) daemon_->Resume(*exchange_);
}

// For a stream whose Fill returned 0 and now has data. A connection that is not suspended needs
// nothing, as the library calls ReadStream by itself.
void HttpReply::Wake() {
    if (exchange_ != nullptr && exchange_->suspended) daemon_->Resume(*exchange_);
}

// Peeks at the socket without blocking or taking data: recv gives 0 when the client has closed its
// sending side and nothing is left to read, 1 when data waits, and -1 when the connection is
// merely quiet.
bool HttpReply::ClientClosed() const {
    if (exchange_ == nullptr) return true;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(exchange_->connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    char byte = 0;
    return info != nullptr && ::recv(info->connect_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

std::optional<std::string> HttpsFilesProblem(const HttpsFiles& files) {
    gnutls_certificate_credentials_t credentials = nullptr;
    if (gnutls_certificate_allocate_credentials(&credentials) != GNUTLS_E_SUCCESS) return "out of memory";
    // Points into the string without copying it; the cast is there because gnutls_datum_t has no
    // const form.
    const auto datum = [](const std::string& pem) {
        return gnutls_datum_t{reinterpret_cast<unsigned char*>(const_cast<char*>(pem.data())),
                              static_cast<unsigned>(pem.size())};
    };
    const gnutls_datum_t certificate = datum(files.certificate), key = datum(files.key);
    // As the library sets them up when it starts serving; it checks that the key is the certificate's.
    const int result = gnutls_certificate_set_x509_key_mem(credentials, &certificate, &key, GNUTLS_X509_FMT_PEM);
    gnutls_certificate_free_credentials(credentials);
    if (result >= 0) return std::nullopt;
    std::string why = gnutls_strerror(result);
    while (!why.empty() && why.back() == '.') why.pop_back();
    return why;
}

const std::vector<std::pair<std::string, std::string>>& HttpDaemon::SecurityHeaders() {
    static const std::vector<std::pair<std::string, std::string>> headers{
        {"Content-Security-Policy", "default-src 'self'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
    };
    return headers;
}

HttpDaemon::HttpDaemon(const std::string& address, unsigned port, HttpHandler handler, const HttpLimits& limits,
                       const std::optional<HttpsFiles>& https, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), limits_(limits), https_(https) {
    sockaddr_storage storage{};
    unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        // The unspecified IPv6 address takes IPv4 clients as well; a specific one takes IPv6 only.
        flags |= IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr) ? MHD_USE_DUAL_STACK : MHD_USE_IPv6;
    } else {
        throw std::runtime_error("'" + address + "' is no numeric IP address");
    }
    if (https_) flags |= MHD_USE_TLS;
    // Room for the largest request line and headers allowed, and the
    // buffers; what is larger the library refuses by itself.
    //
    // What the library refuses before a handler of ours has the request it
    // answers itself, without the security headers: a request line or
    // header line it cannot parse (400), an HTTP version it does not speak
    // (505), a Content-Length it cannot read (400, or 413 beyond 64 bits),
    // headers beyond this memory (431) and a broken chunk of a body (400).
    // libmicrohttpd 0.9.75 calls the access handler only once the headers
    // are in, and queues those answers from inside its parser, with no hook
    // to add headers to them: the URI log callback comes after the request
    // line but cannot answer, and MHD_OPTION_STRICT_FOR_CLIENT, strict or
    // lax, leaves every one of those cases to the library. Those answers are
    // fixed texts that echo nothing of the request, and the connection
    // closes after them.
    const std::size_t memory = limits_.headerBytes * 2 + 32 * 1024;
    // The logger first: what the library says before it is set goes to stderr.
    std::vector<MHD_OptionItem> options{
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&HttpCallbacks::Log), this},
        {MHD_OPTION_SOCK_ADDR, 0, &storage},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(limits_.connections), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT,
         static_cast<intptr_t>(std::chrono::duration_cast<std::chrono::seconds>(limits_.arrival).count()), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(memory), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&HttpCallbacks::Completed), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&HttpCallbacks::Notify), this},
    };
    if (https_) {
        // The library gets plain pointers; https_ is a member, so the strings last as long as the
        // daemon.
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(https_->key.c_str())});
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(https_->certificate.c_str())});
    }
    // Ends the array; the MHD_OPTION_END in the call ends its argument list, and both are needed.
    options.push_back({MHD_OPTION_END, 0, nullptr});
    daemon_ = MHD_start_daemon(flags, static_cast<std::uint16_t>(port), nullptr, nullptr, &HttpCallbacks::Access, this,
                               MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    const std::string where =
        (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" + std::to_string(port);
    if (daemon_ == nullptr)
        throw std::runtime_error("cannot serve the page on " + where +
                                 (lastLogLine_.empty() ? std::string() : ": " + lastLogLine_));
    // Asked from the library, because port 0 lets the system choose one.
    port_ = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT)->port;
    const int epoll = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd;
    // The epoll descriptor turns readable when a socket of the daemon is ready, so one notifier
    // covers the listening socket and the connections.
    notifier_ = new QSocketNotifier(epoll, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HttpDaemon::Run);
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, &HttpDaemon::Run);
    sweep_.setInterval(kSweepPeriod);
    connect(&sweep_, &QTimer::timeout, this, &HttpDaemon::SweepSlowSenders);
    Run();
}

HttpDaemon::~HttpDaemon() {
    // The library must not be stopped with connections suspended.
    for (HttpExchange* exchange : std::set<HttpExchange*>(suspended_)) {
        // The link is cut first, so that a reply still held by the handler cannot resume a
        // connection through a daemon that is going away.
        exchange->reply->exchange_ = nullptr;
        MHD_resume_connection(exchange->connection);
        exchange->suspended = false;
    }
    suspended_.clear();
    // Still calls Completed and Notify for open connections; they use suspended_ and peers_, so it
    // has to happen here, before the members are destroyed.
    MHD_stop_daemon(daemon_);
}

// Marking the peer as received exempts it from the sweep, however long the answer or stream then
// takes. The request is moved into the handler, so the exchange's own must not be read afterwards.
void HttpDaemon::Arrived(HttpExchange& exchange) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(exchange.connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (info != nullptr && info->socket_context != nullptr) static_cast<Peer*>(info->socket_context)->received = true;
    handler_(std::move(exchange.request), exchange.reply);
}

void HttpDaemon::Resume(HttpExchange& exchange) {
    MHD_resume_connection(exchange.connection);
    exchange.suspended = false;
    suspended_.erase(&exchange);
    // The run is left to the event loop, because a handler called from inside MHD_run may wake
    // another connection, and MHD_run must not be entered a second time.
    timeout_.start(0);
}

void HttpDaemon::Run() {
    MHD_run(daemon_);
    // With its most connections open the library stops listening, and it
    // listens again only at the start of a run after some have gone, while
    // nothing in its descriptor would wake that run: it comes now.
    if (full_ && peers_.size() < limits_.connections) {
        // Cleared before the extra run is scheduled, so that it comes once each time the limit was
        // reached.
        full_ = false;
        return timeout_.start(0);
    }
    // Without a pending deadline the timer stops and the descriptor alone wakes Run. The cap keeps
    // the wait within int: 90000 ms become 60000, after which Run asks again.
    MHD_UNSIGNED_LONG_LONG wait = 0;
    if (MHD_get_timeout(daemon_, &wait) == MHD_YES)
        timeout_.start(static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(wait, 60'000)));
    else timeout_.stop();
}

// The library's own timeout starts anew with activity, so a sender that trickles bytes does not
// reach it. This deadline runs from requestStart instead: with an arrival limit of 10 s, a request
// still incomplete by then is cut off at the next sweep.
void HttpDaemon::SweepSlowSenders() {
    if (peers_.empty()) return sweep_.stop();
    const Clock::time_point now = Clock::now();
    bool closed = false;
    for (Peer* peer : peers_) {
        if (peer->received || peer->closing || now - peer->requestStart < limits_.arrival) continue;
        const MHD_ConnectionInfo* info = MHD_get_connection_info(peer->connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info == nullptr) continue;
        // The library sees the connection end and cleans it up as usual.
        ::shutdown(info->connect_fd, SHUT_RDWR);
        peer->closing = true;
        closed = true;
    }
    // Only after the loop, because the run can make Notify erase closed peers from peers_, which
    // would invalidate the iteration.
    if (closed) Run();
}

}  // namespace remote

#pragma once
// A client on plain sockets, for requests no library would send: broken,
// oversized, slow or many at once. It blocks, so it runs on a thread of its
// own while the test's thread turns the server's event loop (Serving).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <future>
#include <map>
#include <stdexcept>
#include <string>

namespace remotetest {

struct RawResponse {
    int status = 0;  // 0: the server closed without an answer
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// Runs `client` on a thread while dispatching the loop's events here; returns what it returns.
template <typename Client>
auto Serving(Client client) {
    auto done = std::async(std::launch::async, std::move(client));
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return done.get();
}

class RawConnection {
public:
    explicit RawConnection(unsigned port, const char* address = "127.0.0.1") {
        const bool v6 = std::string(address).find(':') != std::string::npos;
        fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (v6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(static_cast<uint16_t>(port));
            inet_pton(AF_INET6, address, &a->sin6_addr);
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&storage);
            a->sin_family = AF_INET;
            a->sin_port = htons(static_cast<uint16_t>(port));
            inet_pton(AF_INET, address, &a->sin_addr);
            length = sizeof *a;
        }
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0)
            throw std::runtime_error("cannot connect");
    }
    ~RawConnection() { if (fd_ >= 0) ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False when the server has closed the connection.
    bool Send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Whether the server closed the connection within `wait` (reading and
    // dropping what it sent before).
    bool ClosedWithin(std::chrono::milliseconds wait) {
        const auto end = std::chrono::steady_clock::now() + wait;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) continue;
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
            received_.append(buffer, static_cast<std::size_t>(n));
        }
        return false;
    }

    bool Received() const { return !received_.empty(); }

    // Reads until the server closes the connection, and parses the response.
    RawResponse ReadResponse() {
        ClosedWithin(std::chrono::seconds(30));
        return Parse(received_);
    }

    // Reads until `marker` has arrived (or the connection ends); returns all read so far.
    std::string ReadUntil(const std::string& marker, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + wait;
        char buffer[4096];
        while (received_.find(marker) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received_.append(buffer, static_cast<std::size_t>(n));
        }
        return received_;
    }

    static RawResponse Parse(const std::string& text) {
        RawResponse response;
        const std::size_t headEnd = text.find("\r\n\r\n");
        if (text.rfind("HTTP/1.", 0) != 0 || headEnd == std::string::npos) return response;
        response.status = std::stoi(text.substr(9, 3));
        std::size_t at = text.find("\r\n") + 2;
        while (at < headEnd) {
            const std::size_t end = text.find("\r\n", at);
            const std::string line = text.substr(at, end - at);
            const std::size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            response.headers.emplace(name, value);
            at = end + 2;
        }
        response.body = text.substr(headEnd + 4);
        if (response.headers["transfer-encoding"] == "chunked") {
            std::string plain;
            std::size_t pos = 0;
            const std::string& chunked = response.body;
            while (pos < chunked.size()) {
                const std::size_t lineEnd = chunked.find("\r\n", pos);
                if (lineEnd == std::string::npos) break;
                const std::size_t size = std::stoul(chunked.substr(pos, lineEnd - pos), nullptr, 16);
                if (size == 0) break;
                plain += chunked.substr(lineEnd + 2, size);
                pos = lineEnd + 2 + size + 2;
            }
            response.body = plain;
        }
        return response;
    }

private:
    int fd_ = -1;
    std::string received_;
};

// One request on a fresh connection; the server is asked to close after it.
inline RawResponse Exchange(unsigned port, const std::string& request) {
    RawConnection connection(port);
    connection.Send(request);
    return connection.ReadResponse();
}

}  // namespace remotetest

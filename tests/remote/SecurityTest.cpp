// Who may use the page and what a bad client cannot pass, against the real
// server on loopback: the token, the lock-out, foreign hosts and origins,
// oversized requests, picture bombs, path-like names, slow senders and floods.
#include <QBuffer>
#include <QImage>

#include "WebFixture.h"
#include "remote/RequestGuard.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;

// The CRC-32 of PNG chunks.
std::uint32_t Crc32(const char* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG whose header claims 100000 x 100000 pixels, with nothing behind
// it worth decoding.
std::string PngBomb() {
    QImage small(1, 1, QImage::Format_RGB32);
    small.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // IHDR's width and height follow the 8-byte signature and the chunk's length and type.
    for (int i : {16, 20}) {
        png[i] = 0x00; png[i + 1] = 0x01; png[i + 2] = static_cast<char>(0x86); png[i + 3] = static_cast<char>(0xA0);
    }
    const std::uint32_t crc = Crc32(png.constData() + 12, 17);  // the chunk's type and 13 data bytes
    for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<char>(crc >> (24 - 8 * k));
    return png.toStdString();
}

std::string Multipart(const std::string& fileName, const std::string& bytes) {
    return "--XyZ\r\nContent-Disposition: form-data; name=\"picture\"; filename=\"" + fileName +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--XyZ--\r\n";
}

class SecurityTest : public WebFixture {};

// Each row: one request and the status it must get; none may change the playlist.
TEST_F(SecurityTest, RequestsThatAreTurnedAway) {
    const std::string bomb = PngBomb();
    const struct {
        const char* name;
        std::string request;
        int status;
    } rows[] = {
        {"no token", Request("GET", "/api/v1/status", "", "", false), 401},
        {"wrong token", Request("GET", "/api/v1/status", "Authorization: Bearer wrong\r\n", "", false), 401},
        {"token one character short",
         Request("GET", "/api/v1/status", "Authorization: Bearer " + std::string(kToken).substr(1) + "\r\n", "", false), 401},
        {"token in the query string", Request("GET", std::string("/api/v1/status?token=") + kToken, "", "", false), 401},
        {"token as a cookie", Request("GET", "/api/v1/status", std::string("Cookie: token=") + kToken + "\r\n", "", false), 401},
        {"foreign Host", "GET /api/v1/status HTTP/1.1\r\nHost: evil.example:" + std::to_string(port) +
                             "\r\nConnection: close\r\nAuthorization: Bearer " + kToken + "\r\n\r\n", 421},
        {"Host with another port", "GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\nConnection: close\r\n\r\n", 421},
        {"no Host", "GET / HTTP/1.0\r\nConnection: close\r\n\r\n", 421},
        {"foreign Origin", Request("POST", "/api/v1/stop", "Origin: http://evil.example\r\n"), 403},
        {"Origin of another port", Request("POST", "/api/v1/stop", "Origin: http://127.0.0.1:1\r\n"), 403},
        {"the page over HTTPS origin", Request("POST", "/api/v1/stop", "Origin: https://" + Host() + "\r\n"), 403},
        {"headers over 16 KiB", Request("GET", "/api/v1/status", "X-Padding: " + std::string(17 * 1024, 'a') + "\r\n"), 431},
        {"body over 8 MiB, announced", Request("POST", "/api/v1/playlist/entries", "Content-Type: application/json\r\nContent-Length: 8388609\r\n"), 413},
        {"picture bomb", Request("POST", "/api/v1/playlist/entries", "Content-Type: multipart/form-data; boundary=XyZ\r\n", Multipart("bomb.png", bomb)), 422},
        {"path-like entry number", Request("DELETE", "/api/v1/playlist/entries/..%2F..%2Fplaylist.xml", "If-Match: \"x\"\r\n"), 404},
        {"path-like page", Request("GET", "/..%2F..%2Fetc%2Fpasswd"), 404},
        {"negative entry", Request("POST", "/api/v1/entries/-1/play"), 404},
        {"entry the player lacks", Request("POST", "/api/v1/entries/7/play"), 409},
        {"removal without a version", Request("DELETE", "/api/v1/playlist/entries/0"), 428},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RawResponse response = Ask(row.request);
        EXPECT_EQ(response.status, row.status);
        EXPECT_EQ(response.headers.count("access-control-allow-origin"), 0u);
        if (response.status != 0) {
            EXPECT_NE(response.body.find("\"error\""), std::string::npos) << response.body;
        }
    }
    // The bomb is refused from its header, before any decoder is asked to allocate it.
    const RawResponse bombed = Ask(rows[13].request);
    EXPECT_NE(bombed.body.find("more than 64 M pixels (100000 x 100000 x 1 frames)"), std::string::npos) << bombed.body;
    EXPECT_EQ(PlaylistText(), kTwoEntries);
    EXPECT_TRUE(player.calls.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// Every response carries the security headers; the API's are kept by no cache.
TEST_F(SecurityTest, SecurityHeadersOnPageApiAndErrors) {
    for (const std::string path : {"/", "/app.js", "/api/v1/status", "/nothing"}) {
        SCOPED_TRACE(path);
        RawResponse response = Ask(Request("GET", path));
        EXPECT_EQ(response.headers["content-security-policy"], "default-src 'self'");
        EXPECT_EQ(response.headers["x-content-type-options"], "nosniff");
        EXPECT_EQ(response.headers["referrer-policy"], "no-referrer");
        EXPECT_EQ(response.headers["x-frame-options"], "DENY");
        if (path.rfind("/api/", 0) == 0) {
            EXPECT_EQ(response.headers["cache-control"], "no-store");
        }
    }
    const RawResponse page = Ask(Request("GET", "/", "", "", false));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Play Playlist"), std::string::npos);
}

// The names a browser may use for this server: its address, localhost, the machine's own.
TEST_F(SecurityTest, HostsThatNameThisServer) {
    const std::string p = std::to_string(port);
    for (const std::string& host : {"127.0.0.1:" + p, "localhost:" + p, "LOCALHOST:" + p, "[::1]:" + p}) {
        SCOPED_TRACE(host);
        const RawResponse response = Ask("GET /api/v1/status HTTP/1.1\r\nHost: " + host +
                                         "\r\nConnection: close\r\nAuthorization: Bearer " + kToken + "\r\n\r\n");
        EXPECT_EQ(response.status, 200);
    }
}

// Ten wrong tokens from one address within a minute lock it out for a
// minute, the right token included; other addresses go on.
TEST(RequestGuardTest, LockOutAfterTenFailuresForAMinute) {
    remote::RequestGuard guard("secret", "127.0.0.1", 8080, false, [] { return std::vector<std::string>{}; });
    const auto ask = [&](const std::string& peer, const std::string& token, std::chrono::steady_clock::time_point at) {
        remote::HttpRequest request;
        request.method = "GET";
        request.path = "/api/v1/status";
        request.peer = peer;
        request.headers = {{"host", "127.0.0.1:8080"}, {"authorization", "Bearer " + token}};
        const auto refusal = guard.Check(request, at);
        return refusal ? refusal->status : 200;
    };
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ask("10.0.0.1", "wrong", t0 + i * 1s), 401);
    EXPECT_EQ(ask("10.0.0.1", "secret", t0 + 9s), 200);
    EXPECT_EQ(ask("10.0.0.1", "wrong", t0 + 10s), 401);  // the tenth
    EXPECT_EQ(ask("10.0.0.1", "secret", t0 + 11s), 429);
    EXPECT_EQ(ask("10.0.0.2", "secret", t0 + 11s), 200);
    EXPECT_EQ(ask("10.0.0.1", "secret", t0 + 69s), 429);
    EXPECT_EQ(ask("10.0.0.1", "secret", t0 + 70s), 200);
    // Failures spread over more than a minute never add up to ten.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ask("10.0.0.3", "wrong", t0 + i * 7s), 401);
    EXPECT_EQ(ask("10.0.0.3", "secret", t0 + 141s), 200);
}

// The lock-out on the real server: the eleventh request, with the right token, gets 429.
TEST_F(SecurityTest, LockOutOnTheServer) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Ask(Request("GET", "/api/v1/status", "Authorization: Bearer x\r\n", "", false)).status, 401);
    const RawResponse locked = Ask(Request("GET", "/api/v1/status"));
    EXPECT_EQ(locked.status, 429);
    // The page itself still loads, so it can say why.
    EXPECT_EQ(Ask(Request("GET", "/", "", "", false)).status, 200);
}

// A body over 8 MiB sent without announcing its length gets 413 at its end,
// and nothing of it is kept meanwhile.
TEST_F(SecurityTest, ChunkedBodyOverTheLimit) {
    const unsigned p = port;
    const std::string head = "POST /api/v1/preview HTTP/1.1\r\nHost: " + Host() +
                             "\r\nConnection: close\r\nAuthorization: Bearer " + kToken +
                             "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    const RawResponse response = Serving([p, head] {
        RawConnection connection(p);
        connection.Send(head);
        const std::string chunk(64 * 1024, ' ');
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        // Like a client that reads while it sends, it stops once the answer is there.
        for (int i = 0; i < 200 && connection.Send(size + chunk + "\r\n"); ++i)
            if (connection.ClosedWithin(1ms) || connection.Received()) break;
        connection.Send("0\r\n\r\n");
        return connection.ReadResponse();
    });
    EXPECT_EQ(response.status, 413);
}

// A sender that trickles its request is closed after 10 s, though it is never idle.
TEST_F(SecurityTest, SlowSenderIsClosed) {
    const unsigned p = port;
    const auto [closed, early] = Serving([p] {
        RawConnection connection(p);
        const auto start = std::chrono::steady_clock::now();
        const std::string request = "GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'a');
        for (const char c : request) {
            if (!connection.Send(std::string(1, c)) || connection.ClosedWithin(500ms))
                return std::pair{true, std::chrono::steady_clock::now() - start < 10s};
        }
        return std::pair{false, false};
    });
    EXPECT_TRUE(closed);
    EXPECT_FALSE(early);
}

// 64 connections at once at most: one more waits unserved until the flood
// ebbs, and is answered then.
TEST_F(SecurityTest, ConnectionFlood) {
    const unsigned p = port;
    const std::string request = Request("GET", "/api/v1/status");
    const auto [servedDuringFlood, afterwards] = Serving([p, request] {
        std::vector<std::unique_ptr<RawConnection>> flood;
        for (int i = 0; i < 64; ++i) flood.push_back(std::make_unique<RawConnection>(p));
        RawConnection extra(p);
        extra.Send(request);
        extra.ClosedWithin(1s);
        const bool served = extra.Received();
        flood.clear();
        return std::pair{served, extra.ReadResponse().status};
    });
    EXPECT_FALSE(servedDuringFlood);
    EXPECT_EQ(afterwards, 200);
    EXPECT_LE(web->Daemon().OpenConnections(), 1u);
}

// What the library cannot parse it answers itself, or closes without an
// answer: those answers lack the security headers (HttpDaemon.cpp says why),
// so each must echo nothing of the request and close the connection. The
// server goes on serving.
TEST_F(SecurityTest, MalformedRequestsLeaveTheServerServing) {
    const std::string host = "Host: " + Host() + "\r\n";
    const struct {
        const char* name;
        std::string junk;
        int status;
    } rows[] = {
        {"a TLS hello", std::string("\x16\x03\x01\x02\x00", 5), 0},
        {"no path", "GET\r\n\r\n", 0},
        {"a request line longer than the memory", std::string(20000, 'G') + "\r\n\r\n", 0},
        {"an unknown version", "GET /<script> HTTP/9.9\r\n" + host + "\r\n", 505},
        {"a header line without a colon", "GET / HTTP/1.1\r\n" + host + "<script>\r\n\r\n", 400},
        {"a Content-Length that is no number", "POST /api/v1/stop HTTP/1.1\r\n" + host + "Content-Length: <script>\r\n\r\n", 400},
        {"headers longer than the memory", "GET / HTTP/1.1\r\n" + host + "X-Padding: <script>" + std::string(70000, 'a') + "\r\n\r\n", 431},
        {"a broken chunk", "POST /api/v1/preview HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n<script>\r\n", 400},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const unsigned p = port;
        const std::string junk = row.junk;
        const RawResponse response = Serving([p, junk] {
            RawConnection connection(p);
            connection.Send(junk);
            return connection.ReadResponse();
        });
        EXPECT_EQ(response.status, row.status);
        if (response.status != 0) {
            EXPECT_EQ(response.headers.at("connection"), "close");
            EXPECT_EQ(response.body.find("<script>"), std::string::npos) << response.body;
        }
    }
    EXPECT_EQ(Ask(Request("GET", "/api/v1/status")).status, 200);
    EXPECT_TRUE(player.calls.empty());
}

}  // namespace
}  // namespace remotetest

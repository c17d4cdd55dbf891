// The page over HTTPS, against the real server with a throwaway self-signed
// certificate that openssl makes for 127.0.0.1: the page, the API and the
// live view over TLS to a client that trusts that certificate alone, and the
// certificates and keys the server refuses, each with its one line.
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>

#include <atomic>
#include <string>
#include <vector>

#include "WebFixture.h"
#include "support/RunProgram.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;

// Runs openssl with `arguments` in `folder`; its output when it fails. A
// fork and exec of its own, not QProcess, whose way of starting a process
// qemu-user refuses: the test runs under emulation too.
std::string Openssl(const testsupport::TempFolder& folder, const std::vector<std::string>& arguments) {
    const std::string openssl = QStandardPaths::findExecutable("openssl").toStdString();
    const testsupport::ProgramOutcome done = testsupport::RunProgram(openssl, folder.Path(), arguments);
    if (done.code == 0) return {};
    std::string line = "openssl";
    for (const std::string& argument : arguments) line += " " + argument;
    return line + ": " + done.err;
}

// A certificate (cert.pem) for 127.0.0.1 and localhost with its key
// (key.pem), and a key of no certificate (other-key.pem).
std::string MakeCertificate(const testsupport::TempFolder& folder) {
    std::string failed =
        Openssl(folder, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                         "-keyout", folder.File("key.pem"), "-out", folder.File("cert.pem"), "-days", "2", "-subj",
                         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    if (failed.empty())
        failed = Openssl(folder, {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                                  folder.File("other-key.pem")});
    return failed;
}

class HttpsTest : public WebFixture {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("openssl").isEmpty())
            GTEST_SKIP() << "needs openssl (package openssl) to make the certificate";
        if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "Qt has no TLS backend here to be the client";
        ASSERT_EQ(MakeCertificate(keys), "");
        WebFixture::SetUp();
        web.reset();
        remote::WebSettings settings;
        settings.certificateFile = keys.File("cert.pem");
        settings.keyFile = keys.File("key.pem");
        web = std::make_unique<remote::WebFront>(player, settings, kToken, playlist);
        port = web->Port();
    }

    // A TLS client that trusts only the test's certificate and checks that
    // it names 127.0.0.1, on the calling thread; "" when the handshake failed.
    struct Client {
        QSslSocket socket;
        std::string received;

        Client(unsigned port, const std::string& certificateFile) {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(certificateFile)));
            socket.setSslConfiguration(configuration);
            socket.connectToHostEncrypted("127.0.0.1", static_cast<quint16>(port));
            socket.waitForEncrypted(10'000);
        }
        bool Encrypted() const { return socket.isEncrypted(); }
        // Reads until `marker` has arrived or the server closes; all read so far.
        std::string ReadUntil(const std::string& marker) {
            const auto end = std::chrono::steady_clock::now() + 10s;
            while (received.find(marker) == std::string::npos && std::chrono::steady_clock::now() < end &&
                   socket.state() == QAbstractSocket::ConnectedState) {
                if (socket.bytesAvailable() == 0) socket.waitForReadyRead(100);
                received += socket.readAll().toStdString();
            }
            received += socket.readAll().toStdString();
            return received;
        }
        void Send(const std::string& bytes) {
            socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
            socket.waitForBytesWritten(10'000);
        }
    };

    RawResponse AskTls(const std::string& request) {
        const unsigned p = port;
        const std::string certificate = keys.File("cert.pem");
        return Serving([p, certificate, request] {
            Client client(p, certificate);
            if (!client.Encrypted()) return RawResponse{};
            client.Send(request);
            return RawConnection::Parse(client.ReadUntil("\r\n\r\n{never}"));
        });
    }

    testsupport::TempFolder keys;
};

// The page, the API and an edit answer over TLS with the security headers;
// the page's own origin is its https:// one now.
TEST_F(HttpsTest, PageAndApiOverTls) {
    RawResponse page = AskTls(Request("GET", "/", "", "", false));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Play Playlist"), std::string::npos);
    EXPECT_EQ(page.headers["content-security-policy"], "default-src 'self'");
    EXPECT_EQ(page.headers["x-frame-options"], "DENY");

    RawResponse status = AskTls(Request("GET", "/api/v1/status"));
    EXPECT_EQ(status.status, 200) << status.body;
    EXPECT_NE(status.body.find("\"status\":\"stopped\""), std::string::npos) << status.body;
    EXPECT_EQ(status.headers["cache-control"], "no-store");

    EXPECT_EQ(AskTls(Request("GET", "/api/v1/status", "", "", false)).status, 401);
    EXPECT_EQ(AskTls(Request("POST", "/api/v1/stop", "Origin: http://" + Host() + "\r\n")).status, 403);
    EXPECT_EQ(AskTls(Request("POST", "/api/v1/stop", "Origin: https://" + Host() + "\r\n")).status, 200);
    EXPECT_EQ(player.calls, std::vector<std::string>{"Stop"});

    const RawResponse added = AskTls(Request("POST", "/api/v1/playlist/entries", "Content-Type: application/json\r\n",
                                             R"({"text": "TLS"})"));
    EXPECT_EQ(added.status, 201) << added.body;
    EXPECT_NE(PlaylistText().find("-tls.xml</path>"), std::string::npos);
}

// The live view rests between its lines and goes on when the matrix changes,
// through TLS as without.
TEST_F(HttpsTest, LiveViewOverTls) {
    player.matrix[0] = 7;
    const unsigned p = port;
    const std::string certificate = keys.File("cert.pem");
    const std::string request = Request("GET", "/api/v1/events");
    std::atomic<bool> sawFirst = false;
    auto done = std::async(std::launch::async, [&] {
        Client client(p, certificate);
        if (!client.Encrypted()) return std::string("no handshake");
        client.Send(request);
        client.ReadUntil("[7,0,");
        sawFirst = true;
        return client.ReadUntil("[30,0,");
    });
    bool changed = false;
    while (done.wait_for(1ms) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (sawFirst && !changed) {
            player.matrix[0] = 30;
            changed = true;
        }
    }
    const std::string seen = done.get();
    EXPECT_TRUE(changed) << seen;
    EXPECT_NE(seen.find("[30,0,"), std::string::npos) << seen;
}

// A client that speaks plain HTTP to the HTTPS port gets no page.
TEST_F(HttpsTest, PlainHttpGetsNoPage) {
    const RawResponse response = Ask(Request("GET", "/", "", "", false));
    EXPECT_NE(response.status, 200);
    EXPECT_EQ(response.body.find("Play Playlist"), std::string::npos);
}

// Each row: the certificate and key given, and what the one line that
// refuses them says. The server does not start.
TEST_F(HttpsTest, CertificatesAndKeysRefused) {
    const std::string cert = keys.File("cert.pem"), key = keys.File("key.pem"), other = keys.File("other-key.pem");
    const std::string notPem = keys.Write("plain.txt", "just text\n");
    const std::string brokenPem = keys.Write("broken.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    const auto unusable = [](const std::string& c, const std::string& k) {
        return "cannot serve HTTPS with the certificate '" + c + "' and the key '" + k + "': ";
    };
    const struct {
        const char* name;
        std::string certificate, key, says;
    } rows[] = {
        {"no certificate file", keys.File("missing.pem"), key, "cannot read the certificate '" + keys.File("missing.pem") + "': "},
        {"a folder for the key", cert, keys.Path().string(), "cannot read the key '" + keys.Path().string() + "': "},
        {"a key that is no PEM", cert, notPem, "the key '" + notPem + "' is no PEM file"},
        {"a broken key", cert, brokenPem, unusable(cert, brokenPem)},
        {"another certificate's key", cert, other, unusable(cert, other) + "The certificate and the given key do not match"},
        {"certificate and key swapped", key, cert, unusable(key, cert)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        remote::WebSettings settings;
        settings.certificateFile = row.certificate;
        settings.keyFile = row.key;
        try {
            remote::WebFront refused(player, settings, kToken, playlist);
            ADD_FAILURE() << "served on port " << refused.Port();
        } catch (const std::runtime_error& failure) {
            const std::string line = failure.what();
            EXPECT_EQ(line.rfind(row.says, 0), 0u) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
    }
}

// The start lines: the address with the token in its fragment, and the
// warning that the token travels in the clear only where it does.
TEST_F(HttpsTest, ClearTextWarningOnlyBeyondLoopbackWithoutTls) {
    const auto lines = [&](const std::string& address, bool https) {
        remote::WebSettings settings;
        settings.address = address;
        if (https) {
            settings.certificateFile = keys.File("cert.pem");
            settings.keyFile = keys.File("key.pem");
        }
        return remote::WebFront(player, settings, kToken, playlist).StartLines();
    };
    const struct {
        const char* address;
        bool https, warned;
    } rows[] = {
        {"127.0.0.1", false, false},
        {"127.0.0.1", true, false},
        {"0.0.0.0", false, true},
        {"0.0.0.0", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.address) + (row.https ? " https" : " http"));
        const std::vector<std::string> shown = lines(row.address, row.https);
        ASSERT_EQ(shown.size(), row.warned ? 2u : 1u);
        EXPECT_EQ(shown[0].rfind(row.https ? "the page is at https://" : "the page is at http://", 0), 0u) << shown[0];
        EXPECT_NE(shown[0].find(std::string("/#token=") + kToken), std::string::npos) << shown[0];
        if (row.warned) {
            EXPECT_NE(shown[1].find("travels in the clear"), std::string::npos) << shown[1];
        }
    }
}

}  // namespace
}  // namespace remotetest

/*
 * Joins the HTTP server, the guard and the API into one web front for the player. The constructor
 * loads the HTTPS files, opens the daemon and then makes the guard with the daemon's port. From
 * then on each request passes the guard first and reaches the API only when there is no refusal.
 */
#include "WebFront.h"

#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>

#include <stdexcept>

#include "JsonReplies.h"

namespace remote {
namespace {

std::string ReadPem(const std::string& fileName, const char* what) {
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the " + std::string(what) + " '" + fileName +
                                 "': " + file.errorString().toStdString());
    // Reads 1 MiB at most, so a wrongly named huge file does not fill the memory.
    const QByteArray pem = file.read(1 << 20);
    if (!pem.contains("-----BEGIN "))
        throw std::runtime_error("the " + std::string(what) + " '" + fileName + "' is no PEM file");
    return pem.toStdString();
}

std::optional<HttpsFiles> HttpsFrom(const WebSettings& settings) {
    // Neither file means plain HTTP; one without the other is an error, so a forgotten option does
    // not quietly turn HTTPS off.
    if (!settings.certificateFile && !settings.keyFile) return std::nullopt;
    if (!settings.certificateFile || !settings.keyFile)
        throw std::runtime_error("HTTPS needs both --web-cert and --web-key");
    HttpsFiles files{ReadPem(*settings.certificateFile, "certificate"), ReadPem(*settings.keyFile, "key")};
    if (const auto problem = HttpsFilesProblem(files))
        throw std::runtime_error("cannot serve HTTPS with the certificate '" + *settings.certificateFile +
                                 "' and the key '" + *settings.keyFile + "': " + *problem);
    return files;
}

std::string Lower(const QString& text) { return text.toLower().toStdString(); }

bool Wildcard(const std::string& address) { return address == "0.0.0.0" || address == "::"; }

}  // namespace

// The guard compares these texts exactly with the Host header's name, so they must be in lower
// case and IPv6 addresses without brackets.
std::vector<std::string> MachineNames() {
    std::vector<std::string> names;
    const QString host = QHostInfo::localHostName();
    if (!host.isEmpty()) {
        names.push_back(Lower(host));
        names.push_back(Lower(host) + ".local");
    }
    for (QHostAddress address : QNetworkInterface::allAddresses()) {
        // Drops the interface: "fe80::1%eth0" is listed as "fe80::1".
        address.setScopeId({});
        names.push_back(Lower(address.toString()));
    }
    return names;
}

WebFront::WebFront(SteeredPlayer& player, const WebSettings& settings, std::string token, std::string playlistFile,
                   QObject* parent)
    : QObject(parent), settings_(settings), token_(std::move(token)), api_(player, std::move(playlistFile), this) {
    // Comes before the daemon, so bad HTTPS files throw before an address is taken.
    const std::optional<HttpsFiles> https = HttpsFrom(settings_);
    https_ = https.has_value();
    // The handler uses guard_, which is still empty here. Requests are handled on the event loop,
    // which does not turn during this constructor, so guard_ is set by the first one.
    daemon_ = std::make_unique<HttpDaemon>(
        settings_.address, settings_.port,
        [this](HttpRequest&& request, const std::shared_ptr<HttpReply>& reply) {
            if (auto refusal = guard_->Check(request)) return reply->Send(std::move(*refusal));
            api_.Handle(std::move(request), reply);
        },
        HttpLimits{}, https);
    // Needs the daemon to exist, because the port compared with Host headers is the one the daemon
    // reports.
    guard_ = std::make_unique<RequestGuard>(token_, settings_.address, daemon_->Port(), https_, &MachineNames);
}

// Members go in reverse order of declaration: daemon_ first, then the guard_ and api_ its handler
// uses.
WebFront::~WebFront() = default;

std::vector<std::string> WebFront::StartLines() const {
    std::string host = settings_.address;
    // A wildcard is no address to open in a browser, so the machine's name stands in. This test
    // comes first, or "::" would be put in brackets.
    if (Wildcard(host)) host = Lower(QHostInfo::localHostName());
    else if (host.find(':') != std::string::npos) host = "[" + host + "]";
    std::vector<std::string> lines{"the page is at " + std::string(https_ ? "https" : "http") + "://" + host + ":" +
                                   std::to_string(Port()) + "/#token=" + token_};
    if (!https_ && !IsLoopback(settings_.address))
        lines.push_back("the page's token travels in the clear on " + settings_.address +
                        ": give --web-cert and --web-key for HTTPS, or serve the page through a proxy that has them");
    return lines;
}

}  // namespace remote

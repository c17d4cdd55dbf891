/*
 * Reads the [ADDRESS:]PORT text into settings, or gives back the line that says what is wrong with
 * it.
 */
#include "WebSettings.h"

#include <QHostAddress>

namespace remote {

std::variant<WebSettings, QString> ParseWebAddress(const QString& text) {
    QString host;
    QString port = text;
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf("]:");
        if (close < 0)
            return QStringLiteral("'%1' is no [ADDRESS:]PORT: an IPv6 address is written [ADDRESS]:PORT").arg(text);
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
    } else if (const qsizetype colon = text.lastIndexOf(':'); colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
        // "::1:8080" splits at its last colon and leaves "::1", which still has colons: without
        // brackets the port would be a guess.
        if (host.contains(':'))
            return QStringLiteral("'%1' is no [ADDRESS:]PORT: an IPv6 address is written [ADDRESS]:PORT").arg(text);
    }
    bool ok = false;
    const uint number = port.toUInt(&ok);
    // toUInt takes a leading plus sign, so "+80" has to be refused separately.
    if (!ok || number > 65535 || port.startsWith('+'))
        return QStringLiteral("'%1' is no [ADDRESS:]PORT: the port must be a number from 0 to 65535").arg(text);
    WebSettings settings;
    settings.port = number;
    // "8080" alone keeps the default address, while ":8080" goes on and fails as an empty address.
    if (host.isEmpty() && !text.contains(':')) return settings;
    if (host == "localhost") return settings;
    QHostAddress address;
    if (!address.setAddress(host) || !address.scopeId().isEmpty())
        return QStringLiteral("'%1' is no [ADDRESS:]PORT: '%2' is no numeric IP address of this machine")
            .arg(text, host);
    // Stored in Qt's own spelling, so "0:0:0:0:0:0:0:1" becomes "::1" and later text comparisons
    // match.
    settings.address = address.toString().toStdString();
    return settings;
}

bool IsLoopback(const std::string& address) { return QHostAddress(QString::fromStdString(address)).isLoopback(); }

}  // namespace remote

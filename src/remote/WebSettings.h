#pragma once
// Where the page is served, as --web [ADDRESS:]PORT or LED_MATRIX_WEB says,
// and the HTTPS files of --web-cert and --web-key.

#include <QString>

#include <optional>
#include <string>
#include <variant>

namespace remote {

struct WebSettings {
    std::string address = "127.0.0.1";  // numeric; "0.0.0.0" or "::" for every interface
    unsigned port = 0;
    std::optional<std::string> certificateFile, keyFile;  // PEM, both or neither
};

// Reads "[ADDRESS:]PORT" ("8080", "0.0.0.0:8080", "[::]:8080", "[::1]:8080",
// "localhost:8080"); the address defaults to 127.0.0.1. Returns the settings
// or the reason it is refused.
std::variant<WebSettings, QString> ParseWebAddress(const QString& text);

// Whether the address reaches only this machine.
bool IsLoopback(const std::string& address);

}  // namespace remote

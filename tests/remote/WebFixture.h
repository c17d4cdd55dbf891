/*
 * Runs the real web server against a fake player and a temporary playlist, so that tests can send
 * it raw HTTP and look at the effects. SetUp writes the playlist and starts the server, which
 * picks its own port; Host and Request build on that port, so they work only after SetUp. Ask
 * sends a request text and returns the parsed answer, while player.calls and PlaylistText show
 * what the request did.
 */
#pragma once
// The real web server on a free loopback port, in front of a fake player and
// a playlist in a temporary folder, with helpers to write raw requests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FakePlayer.h"
#include "RawClient.h"
#include "support/TempFolder.h"
#include "remote/WebFront.h"

namespace remotetest {

inline constexpr const char* kToken = "test-token-0123456789abcdefghijklmnopqrstu";

// Tests compare the file with this text byte for byte, and some cut off its last 12 characters, so
// its ending matters.
inline const std::string kTwoEntries =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<playlist>\n"
    "  <header><name>Abend</name></header>\n"
    "  <!-- the shop's evening -->\n"
    "  <ani>\n    <name>Welle</name>\n    <path>wave.xml</path>\n    <replay>2</replay>\n  </ani>\n"
    "  <ani>\n    <name>Regen</name>\n    <path>rain.xml</path>\n    <replay>0</replay>\n  </ani>\n"
    "</playlist>\n";

class WebFixture : public ::testing::Test {
protected:
    void SetUp() override {
        playlist = folder.Write("playlist.xml", kTwoEntries);
        player.state.entryCount = 2;
        remote::WebSettings settings;
        settings.address = "127.0.0.1";
        web = std::make_unique<remote::WebFront>(player, settings, kToken, playlist);
        port = web->Port();
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(port); }

    // A request that closes its connection; `headers` lines end in "\r\n".
    std::string Request(const std::string& method, const std::string& path, const std::string& headers = "",
                        const std::string& body = "", bool token = true) const {
        std::string text = method + " " + path + " HTTP/1.1\r\nHost: " + Host() + "\r\nConnection: close\r\n";
        if (token) text += std::string("Authorization: Bearer ") + kToken + "\r\n";
        text += headers;
        // A POST or PUT without a body still announces a length of 0; a GET or DELETE without one
        // sends no length.
        if (!body.empty() || method == "POST" || method == "PUT") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return text + "\r\n" + body;
    }

    RawResponse Ask(const std::string& request) {
        const unsigned p = port;
        return Serving([p, request] { return Exchange(p, request); });
    }

    std::string PlaylistText() const {
        // Binary mode keeps line breaks as they are in the file.
        std::ifstream in(playlist, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    testsupport::TempFolder folder;
    std::string playlist;
    FakePlayer player;
    // Declared after the folder and the player, so the server is destroyed before them.
    std::unique_ptr<remote::WebFront> web;
    unsigned port = 0;
};

}  // namespace remotetest

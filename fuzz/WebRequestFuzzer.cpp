// The web API's own request handling on arbitrary bytes: the movie orders
// read from a JSON body and from a form's fields, the body of a new playlist
// order, and the playlist edits (an entry removed, the entries reordered, an
// entry appended) on arbitrary playlist files. A refusal (RequestRefusal,
// moviemaker::Refusal) is expected; a crash, a leak, a hang, any other
// exception or a broken invariant below is a finding. The multipart framing
// of a form is libmicrohttpd's and stays out; its fields are in.
//
// The first byte says what the rest is:
//   0: the JSON body of POST playlist/entries (a text), made into a movie;
//   1: a form's fields as "name=value" lines, read as POST playlist/entries
//      reads a picture's form;
//   2: the JSON body of PUT playlist/order, applied to a playlist of three;
//   3 and above: a playlist file, edited.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "moviemaker/Making.h"
#include "moviemaker/MovieText.h"
#include "moviemaker/PlaylistEntry.h"
#include "moviemaker/Refusal.h"
#include "remote/MovieOrders.h"
#include "remote/PlaylistEdits.h"
#include "remote/PlaylistStore.h"
#include "support/TempFolder.h"

namespace {

// Removals beyond these entries only repeat what the first ones reach.
constexpr int kRemovalsTried = 8;

std::optional<testsupport::TempFolder> gFolder;

[[noreturn]] void Finding(const std::string& what) {
    std::fprintf(stderr, "finding: %s\n", what.c_str());
    std::abort();
}

bool SameEntries(const std::vector<remote::ListedEntry>& a, const std::vector<remote::ListedEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].path != b[i].path || a[i].replay != b[i].replay) return false;
    return true;
}

// The listing of `bytes`, or nullopt when the edits' reader refuses them.
std::optional<remote::ListedPlaylist> Listed(const std::string& bytes) {
    try {
        return remote::ListPlaylist(bytes);
    } catch (const moviemaker::Refusal&) {
        return std::nullopt;
    }
}

// What an edit made must read again, with the entries expected.
void ExpectListing(const std::string& edited, const remote::ListedPlaylist& before,
                   const std::vector<remote::ListedEntry>& expected, const char* edit) {
    const auto after = Listed(edited);
    if (!after) Finding(std::string(edit) + " made a playlist the edits cannot read");
    if (after->name != before.name || !SameEntries(after->entries, expected))
        Finding(std::string(edit) + " changed other entries than its own");
}

// A new file name never holds more than the server's own pattern, whatever the title.
void CheckFileName(const std::string& title) {
    static const std::regex pattern(R"(web-[0-9]{8}-[0-9]{6}-[a-z0-9]+(-[a-z0-9]+)*\.xml)");
    const std::string name = remote::MovieFileName(title, std::chrono::system_clock::now());
    if (!std::regex_match(name, pattern)) Finding("the movie's file name '" + name + "' is none the server makes");
}

void TextOrder(const std::string& body) {
    remote::HttpRequest request;
    request.headers["content-type"] = "application/json";
    request.body = body;
    const remote::MovieOrder order = remote::ReadMovieOrder(request);
    const std::string title = moviemaker::MovieTitle(order.options);
    CheckFileName(title);
    const std::vector<moviemaker::Frame> frames = remote::MakeFrames(order);
    if (frames.empty()) Finding("a text made no frames");
    moviemaker::MovieText(frames, title);
}

void FormOrder(const std::string& fields) {
    remote::HttpRequest request;
    request.headers["content-type"] = "multipart/form-data; boundary=x";
    std::size_t at = 0;
    while (at <= fields.size()) {
        std::size_t end = fields.find('\n', at);
        if (end == std::string::npos) end = fields.size();
        const std::string line = fields.substr(at, end - at);
        const std::size_t equals = line.find('=');
        remote::FormPart part{line.substr(0, equals), "", "",
                              equals == std::string::npos ? "" : line.substr(equals + 1)};
        if (part.name == "picture") part.fileName = part.data;
        request.parts.push_back(part);
        at = end + 1;
    }
    const remote::MovieOrder order = remote::ReadMovieOrder(request);
    CheckFileName(moviemaker::MovieTitle(order.options));
}

const std::string kThree =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist>\n  <header><name>P</name></header>\n"
    "  <ani><name>a</name><path>a.xml</path><replay>0</replay></ani>\n"
    "  <!-- between -->\n"
    "  <ani><name>b</name><path>b.xml</path><replay>1</replay></ani>\n"
    "  <ani><name>c</name><path>c.xml</path><replay>2</replay></ani>\n</playlist>\n";

void NewOrder(const std::string& body) {
    const std::vector<std::int32_t> order = remote::ReadEntryOrder(body);
    const remote::ListedPlaylist before = remote::ListPlaylist(kThree);
    const std::string edited = remote::WithEntriesInOrder(kThree, order);
    std::vector<remote::ListedEntry> expected;
    for (const std::int32_t k : order) expected.push_back(before.entries.at(static_cast<std::size_t>(k)));
    ExpectListing(edited, before, expected, "a new order");
}

void Edits(const std::string& bytes) {
    const std::optional<remote::ListedPlaylist> before = Listed(bytes);
    if (before) {
        const auto& entries = before->entries;
        const auto n = static_cast<std::int32_t>(entries.size());
        for (std::int32_t k = 0; k < n && k < kRemovalsTried; ++k) {
            try {
                std::vector<remote::ListedEntry> expected = entries;
                expected.erase(expected.begin() + k);
                ExpectListing(remote::WithoutEntry(bytes, k), *before, expected, "a removal");
            } catch (const moviemaker::Refusal&) {}
        }
        try {
            remote::WithoutEntry(bytes, n);
            Finding("an entry the playlist lacks was removed");
        } catch (const moviemaker::Refusal&) {}
        std::vector<std::int32_t> reversed;
        for (std::int32_t k = n - 1; k >= 0; --k) reversed.push_back(k);
        try {
            const std::string once = remote::WithEntriesInOrder(bytes, reversed);
            ExpectListing(once, *before, {entries.rbegin(), entries.rend()}, "the reversed order");
            // Entries move with everything of theirs and nothing else.
            if (remote::WithEntriesInOrder(once, reversed) != bytes)
                Finding("reversing the order twice did not give the file back");
        } catch (const moviemaker::Refusal&) {}
    }
    // The movie maker's splice reads the file as the player does.
    const std::string file = gFolder->Write("playlist.xml", bytes);
    try {
        const std::string appended = moviemaker::WithEntryAppended(file, {"Neu", "neu.xml", "neu.xml", 1});
        if (before) {
            std::vector<remote::ListedEntry> expected = before->entries;
            expected.push_back({"Neu", "neu.xml", "1"});
            ExpectListing(appended, *before, expected, "an entry appended");
        }
    } catch (const moviemaker::Refusal&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!gFolder) gFolder.emplace();
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0]) {
            case 0: TextOrder(rest); break;
            case 1: FormOrder(rest); break;
            case 2: NewOrder(rest); break;
            default: Edits(rest); break;
        }
    } catch (const remote::RequestRefusal&) {
    } catch (const moviemaker::Refusal&) {}
    return 0;
}

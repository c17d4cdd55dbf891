/*
 * Carries out playlist requests on one playlist file and answers in JSON. Changes run inside
 * moviemaker::EditLocked: the current bytes are read there, checked against the caller's version
 * for Remove and Reorder, and edited as text. The reply is listed from the very bytes handed over
 * for writing, so its version fits the next edit. Failures from the movie maker's code are turned
 * into RequestRefusal with an HTTP status.
 */
#include "PlaylistStore.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "PlaylistEdits.h"
#include "moviemaker/AtomicFile.h"
#include "moviemaker/LockedEdit.h"
#include "moviemaker/Making.h"
#include "moviemaker/MovieText.h"
#include "moviemaker/PlaylistEntry.h"
#include "moviemaker/Refusal.h"
#include "xml/FileDecoding.h"

namespace remote {
namespace {

namespace fs = std::filesystem;

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// symlink_status does not follow links, so a dangling link counts as existing and its name is not
// taken for free.
bool Exists(const std::string& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

std::string ReadBytes(const std::string& file) {
    xml::MallocBuffer bytes;
    xml::DecodeFailure failure;
    if (!xml::ReadFileBytes(file, bytes, failure))
        throw RequestRefusal(Exists(file) ? 500 : 404, "the playlist cannot be read: " + failure.reason);
    return std::string(bytes.data.get(), bytes.size);
}

QJsonObject Listing(const std::string& bytes) {
    ListedPlaylist listed;
    try {
        listed = ListPlaylist(bytes);
    } catch (const moviemaker::Refusal& refusal) {
        throw RequestRefusal(409, refusal.what());
    }
    QJsonArray entries;
    for (std::size_t i = 0; i < listed.entries.size(); ++i) {
        const ListedEntry& e = listed.entries[i];
        entries.append(QJsonObject{{"index", static_cast<int>(i)},
                                   {"name", Text(e.name)},
                                   {"path", Text(e.path)},
                                   {"replay", Text(e.replay)}});
    }
    // Version and entries come from the same bytes, so an index sent back with this version means
    // the entry shown here.
    return QJsonObject{{"name", Text(listed.name)}, {"version", Text(PlaylistVersion(bytes))}, {"entries", entries}};
}

// Replaces the playlist, under the movie maker's lock, with what `edit`
// makes of its current bytes; `edit` throws to leave it as it is.
std::string EditPlaylist(const std::string& file, const std::function<std::string(const std::string&)>& edit) {
    std::string bytes;
    try {
        // A RequestRefusal thrown by the edit is no WriteFailure and passes through with its own
        // status.
        moviemaker::EditLocked(file, [&](bool exists) {
            if (!exists) throw RequestRefusal(404, "there is no playlist.xml");
            bytes = edit(ReadBytes(file));
            return bytes;
        });
    } catch (const moviemaker::WriteFailure& failure) {
        throw RequestRefusal(500, failure.what());
    }
    return bytes;
}

// Called inside the locked edit, on the bytes about to be changed. If two pages remove entry 1
// from the same listing, the first changes the bytes and the second gets 409 instead of removing
// the entry that moved up.
void CheckVersion(const std::string& bytes, const std::string& version) {
    if (PlaylistVersion(bytes) != version)
        throw RequestRefusal(409, "the playlist has changed meanwhile; load it again and repeat");
}

}  // namespace

// The hash covers the raw bytes, so a change of layout alone also makes a new version. The 20 hex
// digits are the first 80 bits.
std::string PlaylistVersion(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .left(20)
        .toStdString();
}

// The slug holds only a-z, 0-9 and single dashes, at most 40 characters: "Hello, World!" gives
// hello-world. Each byte of a non-ASCII letter counts as a separator, and a run of separators
// gives one dash. A title with nothing to keep becomes "movie".
std::string MovieFileName(const std::string& title, std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string slug;
    for (const char c : title) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const bool kept = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9');
        if (kept) slug += lower;
        else if (!slug.empty() && slug.back() != '-') slug += '-';
        if (slug.size() >= 40) break;
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    if (slug.empty()) slug = "movie";
    return "web-" + std::string(stamp) + "-" + slug + ".xml";
}

std::vector<std::int32_t> ReadEntryOrder(const std::string& body) {
    // Malformed JSON gives a null document, which is no object and so ends in the 400 as well.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body));
    if (!document.isObject() || !document.object().value("order").isArray())
        throw RequestRefusal(400, "the body must be {\"order\": [entry numbers]}");
    std::vector<std::int32_t> order;
    for (const QJsonValue value : document.object().value("order").toArray()) {
        const double number = value.toDouble(-1);
        // The range is checked before the cast, which is undefined for a double outside
        // std::int32_t. 1 passes, 1.5 and -1 do not; duplicates are left to WithEntriesInOrder.
        if (!value.isDouble() || number < 0 || number > 1e6 || number != static_cast<std::int32_t>(number))
            throw RequestRefusal(422, "the order holds something that is no entry number");
        order.push_back(static_cast<std::int32_t>(number));
    }
    return order;
}

PlaylistStore::PlaylistStore(std::string playlistFile) : file_(std::move(playlistFile)) {}

QJsonObject PlaylistStore::List() const { return Listing(ReadBytes(file_)); }

QJsonObject PlaylistStore::Remove(std::int32_t index, const std::string& version) const {
    return Listing(EditPlaylist(file_, [&](const std::string& bytes) {
        CheckVersion(bytes, version);
        try {
            return WithoutEntry(bytes, index);
        } catch (const moviemaker::Refusal& refusal) {
            throw RequestRefusal(404, refusal.what());
        }
    }));
}

QJsonObject PlaylistStore::Reorder(const std::vector<std::int32_t>& order, const std::string& version) const {
    return Listing(EditPlaylist(file_, [&](const std::string& bytes) {
        CheckVersion(bytes, version);
        try {
            return WithEntriesInOrder(bytes, order);
        } catch (const moviemaker::Refusal& refusal) {
            throw RequestRefusal(422, refusal.what());
        }
    }));
}

// Takes no version, unlike Remove and Reorder: appending does not depend on entry numbers.
QJsonObject PlaylistStore::Add(const MovieOrder& order, const std::vector<moviemaker::Frame>& frames,
                               std::chrono::system_clock::time_point now) const {
    const std::string title = moviemaker::MovieTitle(order.options);
    std::string movie;
    try {
        // Made before the locked edit begins, so a refusal here leaves the folder untouched.
        movie = moviemaker::MovieText(frames, title);
    } catch (const moviemaker::Refusal& refusal) {
        throw RequestRefusal(422, refusal.what());
    }
    const fs::path folder = fs::path(file_).parent_path();
    const std::string base = MovieFileName(title, now);
    std::string movieFile;
    bool movieWritten = false;
    std::string bytes;
    try {
        moviemaker::EditLocked(
            file_,
            [&](bool exists) {
                // Two movies of the same title in one second get a number.
                std::string name = base;
                // Taking 4 off the size drops ".xml", so a base ending in -hello.xml becomes
                // -hello-2.xml, then -hello-3.xml, until a name is free.
                for (int n = 2; Exists((folder / name).string()); ++n)
                    name = base.substr(0, base.size() - 4) + "-" + std::to_string(n) + ".xml";
                movieFile = (folder / name).string();
                const moviemaker::PlaylistEntry entry{order.options.name.value_or(title), name, name,
                                                      order.options.replay};
                bytes =
                    exists ? moviemaker::WithEntryAppended(file_, entry) : moviemaker::NewPlaylist("Playlist", entry);
                return bytes;
            },
            // The movie is there before the entry that names it.
            [&] {
                moviemaker::WriteNewFile(movieFile, movie, false);
                movieWritten = true;
            });
    } catch (const moviemaker::Refusal& refusal) {
        throw RequestRefusal(409, refusal.what());
    } catch (const moviemaker::WriteFailure& failure) {
        // Only a movie written by this call is deleted; if WriteNewFile itself failed,
        // movieWritten is still false and the name is left alone.
        if (movieWritten) ::unlink(movieFile.c_str());
        throw RequestRefusal(500, failure.what());
    }
    const QJsonObject playlist = Listing(bytes);
    const QJsonArray entries = playlist.value("entries").toArray();
    // The new entry was appended, so it is the last one listed.
    return QJsonObject{{"entry", entries.last()}, {"playlist", playlist}};
}

}  // namespace remote

/*
 * Answers requests for the page's files and for the JSON API. Handle sends paths under the API's
 * prefix to Api and looks the others up in a fixed table. Api steers the player and reads its
 * state directly on the loop, while playlist edits and previews go through OffLoop to a pool of
 * one thread. There an exception becomes an error response, and a watcher brings the result back
 * to the loop, which sends it.
 */
#include "WebApi.h"

#include <QFile>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

#include "JsonReplies.h"
#include "MovieOrders.h"
#include "StateJson.h"

namespace remote {
namespace {

// The closing slash belongs to the prefix: "/api/v1/play" leaves the route "play", and "/api/v1"
// alone ends in Handle's 404.
constexpr const char* kApi = "/api/v1/";
// A preview shows this many frames at most; a long scroller has more.
constexpr std::size_t kPreviewFrames = 600;

struct PageFile {
    const char* path;
    const char* resource;
    const char* type;
};
// Paths are compared whole with this table, so a request never forms a resource name itself.
constexpr PageFile kPage[] = {
    {"/", ":/web/index.html", "text/html; charset=utf-8"},
    {"/index.html", ":/web/index.html", "text/html; charset=utf-8"},
    {"/style.css", ":/web/style.css", "text/css; charset=utf-8"},
    {"/app.js", ":/web/app.js", "text/javascript; charset=utf-8"},
};

HttpResponse PageResponse(const PageFile& page) {
    QFile file(page.resource);
    file.open(QIODevice::ReadOnly);
    HttpResponse response;
    response.contentType = page.type;
    response.body = file.readAll().toStdString();
    return response;
}

// A number in a path: decimal digits only, no sign, no more than fit.
std::optional<std::int32_t> PathNumber(const std::string& text) {
    // Nine digits reach 999999999 at most, which fits 32 bits, so stoi cannot throw here.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(text);
}

HttpResponse MethodNotAllowed(const std::string& allowed) {
    HttpResponse response = ErrorResponse(405, "use " + allowed + " here");
    response.headers.emplace_back("Allow", allowed);
    return response;
}

// The version the client last saw, from If-Match ("...", W/"..." or bare).
std::string IfMatch(const HttpRequest& request) {
    // W/"abc", "abc" in quotes and bare abc all give abc. When nothing is left, the edits answer
    // 428 instead of running without a version.
    std::string tag = request.Header("if-match");
    if (tag.rfind("W/", 0) == 0) tag = tag.substr(2);
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') tag = tag.substr(1, tag.size() - 2);
    return tag;
}

HttpResponse PlaylistResponse(int status, const QJsonObject& playlist) {
    HttpResponse response = JsonResponse(status, playlist);
    // The same version as in the body, in the quotes an ETag needs; a client can send it back as
    // If-Match, and IfMatch takes the quotes off.
    response.headers.emplace_back("ETag", "\"" + playlist.value("version").toString().toStdString() + "\"");
    return response;
}

QJsonObject FramesJson(const std::vector<moviemaker::Frame>& frames) {
    QJsonArray list;
    for (std::size_t i = 0; i < frames.size() && i < kPreviewFrames; ++i) {
        QJsonArray columns;
        for (const std::uint8_t column : frames[i].columns) columns.append(column);
        list.append(QJsonObject{{"columns", columns}, {"durationMs", static_cast<qint64>(frames[i].duration_ms)}});
    }
    // "total" counts the frames before the cut: of 1500 frames the list has 600 and the total says
    // 1500.
    return QJsonObject{{"frames", list}, {"total", static_cast<qint64>(frames.size())}};
}

}  // namespace

WebApi::WebApi(SteeredPlayer& player, std::string playlistFile, QObject* parent)
    : QObject(parent), player_(player), store_(std::move(playlistFile)), live_(player, this) {
    // One job at a time: on a box of two cores, uploads must leave one to the
    // playback, and this program's own playlist edits follow one another. The
    // job runs only while no other thread wants the processor, so a column's
    // strobe is not stretched by a picture being decoded even on one core.
    pool_.setMaxThreadCount(1);
    pool_.setThreadPriority(QThread::IdlePriority);
}

// Waits for running and queued jobs, because they use store_ through this object. Replies still
// due then are not sent, since the loop does not turn here and the watchers go with their parent.
WebApi::~WebApi() { pool_.waitForDone(); }

void WebApi::Handle(HttpRequest&& request, const std::shared_ptr<HttpReply>& reply) {
    const std::string& path = request.path;
    // The move only passes a reference on, so path can still be read for the route in the same
    // call.
    if (path.rfind(kApi, 0) == 0) return Api(std::move(request), reply, path.substr(std::string(kApi).size()));
    for (const PageFile& page : kPage) {
        if (path != page.path) continue;
        // HEAD takes the same way as GET and gets the full response built for it.
        if (request.method != "GET" && request.method != "HEAD") return reply->Send(MethodNotAllowed("GET"));
        return reply->Send(PageResponse(page));
    }
    // Cut to 200 bytes, so a very long path is not sent back whole.
    reply->Send(ErrorResponse(404, "there is nothing at " + path.substr(0, 200)));
}

void WebApi::OffLoop(const std::shared_ptr<HttpReply>& reply, std::function<HttpResponse()> work) {
    auto* watcher = new QFutureWatcher<HttpResponse>(this);
    // Connected before the future is set, so a job that ends at once is not missed. With this
    // object as context the lambda runs on the loop's thread, where the reply is sent.
    connect(watcher, &QFutureWatcher<HttpResponse>::finished, this, [watcher, reply] {
        reply->Send(watcher->result());
        // Not a plain delete, because the watcher is still emitting the signal that led here.
        watcher->deleteLater();
    });
    // The job catches its own exceptions, since one that escaped would be thrown again by result()
    // on the loop. RequestRefusal comes first to keep its own status; the handler after it answers
    // 500.
    watcher->setFuture(QtConcurrent::run(&pool_, [work = std::move(work)]() -> HttpResponse {
        try {
            return work();
        } catch (const RequestRefusal& refusal) {
            return ErrorResponse(refusal.status, refusal.what());
        } catch (const std::exception& failure) {
            return ErrorResponse(500, failure.what());
        }
    }));
}

void WebApi::Api(HttpRequest&& request, const std::shared_ptr<HttpReply>& reply, const std::string& route) {
    const std::string& method = request.method;
    // Takes its captures by reference, so it must be used only before Api returns. The surface
    // acts in a later turn of the loop, so the state sent back may still be the one before the
    // command.
    const auto post = [&](const std::function<void()>& command) {
        if (method != "POST") return reply->Send(MethodNotAllowed("POST"));
        command();
        reply->Send(JsonResponse(200, StateJson(player_.State())));
    };
    if (route == "status") {
        if (method != "GET") return reply->Send(MethodNotAllowed("GET"));
        return reply->Send(JsonResponse(200, StateJson(player_.State())));
    }
    if (route == "play") return post([this] { player_.Play(); });
    if (route == "pause") return post([this] { player_.Pause(); });
    if (route == "stop") return post([this] { player_.Stop(); });
    if (route == "next") return post([this] { player_.Next(); });
    if (route == "previous") return post([this] { player_.Previous(); });
    if (route == "events") {
        if (method != "GET") return reply->Send(MethodNotAllowed("GET"));
        // Once added, the reply belongs to the live view and nothing more is sent here; only a
        // refused viewer is answered.
        if (!live_.Add(reply))
            reply->Send(
                ErrorResponse(429, "the live view has " + std::to_string(LiveView::kMaxClients) + " viewers already"));
        return;
    }
    if (route == "playlist") {
        if (method != "GET") return reply->Send(MethodNotAllowed("GET"));
        return OffLoop(reply, [this] { return PlaylistResponse(200, store_.List()); });
    }
    if (route == "playlist/entries") {
        if (method != "POST") return reply->Send(MethodNotAllowed("POST"));
        // Moving the request also empties what method refers to, so the method has to be checked
        // before this point.
        return OffLoop(reply, [this, request = std::move(request)] {
            const MovieOrder order = ReadMovieOrder(request);
            // The frames are finished before Add starts, so a picture that cannot be made into a
            // movie leaves the playlist untouched.
            const QJsonObject added = store_.Add(order, MakeFrames(order), std::chrono::system_clock::now());
            // Not a PlaylistResponse: here the version lies one level down, inside "playlist",
            // where that function would not find it.
            return JsonResponse(201, added);
        });
    }
    if (route == "playlist/order") {
        if (method != "PUT") return reply->Send(MethodNotAllowed("PUT"));
        const std::string version = IfMatch(request);
        // Entries are addressed by their place, which another edit may shift, so a change without
        // a known version is not tried.
        if (version.empty()) return reply->Send(ErrorResponse(428, "send the playlist's version in If-Match"));
        return OffLoop(reply, [this, body = std::move(request.body), version] {
            return PlaylistResponse(200, store_.Reorder(ReadEntryOrder(body), version));
        });
    }
    if (route == "preview") {
        if (method != "POST") return reply->Send(MethodNotAllowed("POST"));
        // Captures no store and no this: a preview makes the frames and writes nothing to the
        // playlist.
        return OffLoop(reply, [request = std::move(request)] {
            return JsonResponse(200, FramesJson(MakeFrames(ReadMovieOrder(request))));
        });
    }
    constexpr std::string_view kEntries = "playlist/entries/";
    if (route.rfind(kEntries, 0) == 0) {
        // "playlist/entries/3" leaves "3". Anything but digits, such as "3/", is answered 404
        // before the method is looked at.
        const auto index = PathNumber(route.substr(kEntries.size()));
        if (!index) return reply->Send(ErrorResponse(404, "entries are numbered from 0"));
        if (method != "DELETE") return reply->Send(MethodNotAllowed("DELETE"));
        const std::string version = IfMatch(request);
        if (version.empty()) return reply->Send(ErrorResponse(428, "send the playlist's version in If-Match"));
        return OffLoop(reply, [this, index, version] { return PlaylistResponse(200, store_.Remove(*index, version)); });
    }
    constexpr std::string_view kPlayEntry = "entries/";
    if (route.rfind(kPlayEntry, 0) == 0 && route.size() > 5 && route.substr(route.size() - 5) == "/play") {
        // "entries/12/play" has 15 characters, and 15 - 8 - 5 leaves the two of "12". For
        // "entries/play" the length wraps round to a huge value, substr gives "play", and
        // PathNumber refuses it.
        const auto index = PathNumber(route.substr(kPlayEntry.size(), route.size() - kPlayEntry.size() - 5));
        if (!index) return reply->Send(ErrorResponse(404, "entries are numbered from 0"));
        if (method != "POST") return reply->Send(MethodNotAllowed("POST"));
        // A returned text is the reason the player will not start this entry; nullopt means it
        // took the command.
        if (const auto refused = player_.PlayEntry(*index)) return reply->Send(ErrorResponse(409, *refused));
        return reply->Send(JsonResponse(200, StateJson(player_.State())));
    }
    reply->Send(ErrorResponse(404, "the API has nothing at " + route.substr(0, 200)));
}

}  // namespace remote

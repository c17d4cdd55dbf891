#pragma once
// The page and its JSON API under /api/v1/, for requests the guard has let
// through. File work, picture decoding and movie making run on worker
// threads and answer from there through the loop, so no request holds the
// loop for longer than it takes to read a status.

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <string>

#include "HttpDaemon.h"
#include "LiveView.h"
#include "PlaylistStore.h"
#include "SteeredPlayer.h"

namespace remote {

class WebApi : public QObject {
    Q_OBJECT

public:
    WebApi(SteeredPlayer& player, std::string playlistFile, QObject* parent = nullptr);
    ~WebApi() override;

    void Handle(HttpRequest&& request, const std::shared_ptr<HttpReply>& reply);

    LiveView& Live() { return live_; }

private:
    void Api(HttpRequest&& request, const std::shared_ptr<HttpReply>& reply, const std::string& route);
    // Runs `work` on a worker thread and sends what it makes from the loop.
    void OffLoop(const std::shared_ptr<HttpReply>& reply, std::function<HttpResponse()> work);

    SteeredPlayer& player_;
    PlaylistStore store_;
    LiveView live_;
    QThreadPool pool_;
};

}  // namespace remote

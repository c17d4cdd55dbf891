// The API against the real server: commands reach the player, the status and
// the live view show it, and the playlist is listed and edited in its file.
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "WebFixture.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;

// A body that is not a JSON object gives an empty object here. A missing field then reads as "" or
// 0, so a bad answer shows up as a failed expectation and not as a crash.
QJsonObject Json(const RawResponse& response) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(response.body)).object();
}

class WebApiTest : public WebFixture {};

// Each command goes to the player once, and answers with the status.
TEST_F(WebApiTest, CommandsReachThePlayer) {
    // The number in an entry's path must arrive as the player's argument: entries/1/play ends up
    // as "PlayEntry 1".
    const struct { const char* path; const char* call; } rows[] = {
        {"/api/v1/play", "Play"}, {"/api/v1/pause", "Pause"}, {"/api/v1/stop", "Stop"},
        {"/api/v1/next", "Next"}, {"/api/v1/previous", "Previous"}, {"/api/v1/entries/1/play", "PlayEntry 1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // All rows share one fake player, so the calls of the row before must go first, or the
        // comparison below would see them too.
        player.calls.clear();
        const RawResponse response = Ask(Request("POST", row.path));
        EXPECT_EQ(response.status, 200);
        // Comparing the whole list also catches a command passed on twice or a second call beside
        // it.
        EXPECT_EQ(player.calls, std::vector<std::string>{row.call});
        // The status comes from the fake player's state, which this test never sets, so it stays
        // "stopped" even after Play.
        EXPECT_EQ(Json(response).value("status").toString(), "stopped");
        // A command is no GET: a link or an image on another page cannot trigger it.
        player.calls.clear();
        // Request adds the right token by default, so the refusal is due to the method and not to
        // a missing login.
        EXPECT_EQ(Ask(Request("GET", row.path)).status, 405);
        EXPECT_TRUE(player.calls.empty());
    }
}

TEST_F(WebApiTest, StatusShowsTheSurfaceState) {
    // Every field gets a value unlike its default, so a field the API leaves out or mixes up with
    // another cannot pass by chance.
    player.state.status = player::PlaybackStatus::Paused;
    player.state.entryIndex = 1;
    player.state.entryName = "Regen über Köln";
    player.state.frame = 4;
    player.state.frameCount = 9;
    player.state.cardState = "Karte 0 verbunden";
    player.state.lastError = "kaputt";
    // 1700000000 seconds after the epoch is 22:13:20 UTC on 14 November 2023. The API must give it
    // in UTC with milliseconds, whatever the time zone of the machine.
    player.state.lastErrorTime = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    const QJsonObject status = Json(Ask(Request("GET", "/api/v1/status")));
    EXPECT_EQ(status.value("status").toString(), "paused");
    EXPECT_EQ(status.value("entryIndex").toInt(), 1);
    // The count was set by the fixture's SetUp, to match the two entries in the file.
    EXPECT_EQ(status.value("entryCount").toInt(), 2);
    EXPECT_EQ(status.value("entryName").toString(), QString::fromUtf8("Regen über Köln"));
    EXPECT_EQ(status.value("frame").toInt(), 4);
    EXPECT_EQ(status.value("frameCount").toInt(), 9);
    EXPECT_EQ(status.value("cardState").toString(), "Karte 0 verbunden");
    EXPECT_EQ(status.value("lastError").toString(), "kaputt");
    EXPECT_EQ(status.value("lastErrorTime").toString(), "2023-11-14T22:13:20.000Z");
}

TEST_F(WebApiTest, PlaylistListed) {
    const RawResponse response = Ask(Request("GET", "/api/v1/playlist"));
    ASSERT_EQ(response.status, 200);
    const QJsonObject playlist = Json(response);
    EXPECT_EQ(playlist.value("name").toString(), "Abend");
    const QJsonArray entries = playlist.value("entries").toArray();
    // The lines below index into the array, so the test stops here if an entry is missing.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].toObject().value("name").toString(), "Regen");
    EXPECT_EQ(entries[1].toObject().value("path").toString(), "rain.xml");
    // The replay count is a JSON string. As a number it would fail here, because toString gives an
    // empty string for any other type.
    EXPECT_EQ(entries[0].toObject().value("replay").toString(), "2");
    // The ETag is the version from the body in double quotes, the same form that the If-Match
    // headers of the later tests send back.
    EXPECT_EQ(response.headers.at("etag"), "\"" + playlist.value("version").toString().toStdString() + "\"");
}

// A text becomes a movie beside the playlist, under a name the server makes,
// and its entry goes last; everything else in the file stays.
TEST_F(WebApiTest, TextAddedAsEntry) {
    const RawResponse response = Ask(Request("POST", "/api/v1/playlist/entries", "Content-Type: application/json\r\n",
                                             R"({"text": "Hallo ../../etc", "stepMs": 60, "name": "Gruß", "replay": 1})"));
    ASSERT_EQ(response.status, 201) << response.body;
    const QJsonObject entry = Json(response).value("entry").toObject();
    const std::string file = entry.value("path").toString().toStdString();
    // The name is "web-", eight digits, six digits and a short form of the text. "Hallo ../../etc"
    // becomes "hallo-etc": lower case, with the run of space, dots and slashes turned into one
    // hyphen, so the text cannot lead out of the folder.
    EXPECT_TRUE(std::regex_match(file, std::regex(R"(web-\d{8}-\d{6}-hallo-etc\.xml)"))) << file;
    EXPECT_EQ(entry.value("name").toString(), QString::fromUtf8("Gruß"));
    // The file held entries 0 and 1, so the new last one has index 2.
    EXPECT_EQ(entry.value("index").toInt(), 2);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path() / file));
    const std::string text = PlaylistText();
    // The last 12 characters are "</playlist>" and its line break. Everything before them must
    // stay byte for byte, comment and indentation included, since the new entry goes in just ahead
    // of the closing tag.
    EXPECT_EQ(text.substr(0, kTwoEntries.size() - 12), kTwoEntries.substr(0, kTwoEntries.size() - 12));
    EXPECT_NE(text.find("<path>" + file + "</path>"), std::string::npos);
    EXPECT_NE(text.find("<replay>1</replay>"), std::string::npos);
}

// A picture (here a 36 x 10 PNG: left half lit) becomes a movie as led-matrix-movie makes it.
TEST_F(WebApiTest, PictureAddedAsEntry) {
    QImage image(36, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    // Columns 0 to 17 of 36 are lit. Stretched to the matrix's 18 columns, two picture columns
    // make one matrix column, so 0 to 8 are lit and 9 to 17 dark. In each lit column all five
    // lights are on, which is 0x1F.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 18; ++x) image.setPixel(x, y, qRgb(255, 255, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The picture's file name carries a folder part, a space and capitals on purpose: the checks
    // at the end show what becomes of each.
    const std::string form = "--BoUnDaRy\r\nContent-Disposition: form-data; name=\"placement\"\r\n\r\nstretch\r\n"
                             "--BoUnDaRy\r\nContent-Disposition: form-data; name=\"picture\"; filename=\"../Links Hell.png\"\r\n"
                             "Content-Type: image/png\r\n\r\n" + png.toStdString() + "\r\n--BoUnDaRy--\r\n";
    const RawResponse preview = Ask(Request("POST", "/api/v1/preview", "Content-Type: multipart/form-data; boundary=BoUnDaRy\r\n", form));
    ASSERT_EQ(preview.status, 200) << preview.body;
    const QJsonArray columns = Json(preview).value("frames").toArray()[0].toObject().value("columns").toArray();
    ASSERT_EQ(columns.size(), 18);
    for (int c = 0; c < 18; ++c) EXPECT_EQ(columns[c].toInt(), c < 9 ? 0x1F : 0) << c;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);  // a preview writes nothing

    // The same form goes to both addresses, so whatever the preview accepts can be added
    // unchanged.
    const RawResponse added = Ask(Request("POST", "/api/v1/playlist/entries", "Content-Type: multipart/form-data; boundary=BoUnDaRy\r\n", form));
    ASSERT_EQ(added.status, 201) << added.body;
    const QJsonObject entry = Json(added).value("entry").toObject();
    // The form has no name field, so the entry is named after the picture, without "../" and
    // ".png". The movie file gets the lower-case form "links-hell".
    EXPECT_EQ(entry.value("name").toString(), "Links Hell");
    EXPECT_TRUE(std::regex_match(entry.value("path").toString().toStdString(), std::regex(R"(web-\d{8}-\d{6}-links-hell\.xml)")));
}

// Wrong orders are refused with their reason and nothing is written.
TEST_F(WebApiTest, OrdersRefused) {
    const struct { const char* name; std::string headers, body; int status; } rows[] = {
        {"not JSON", "Content-Type: application/json\r\n", "{text", 400},
        {"no text", "Content-Type: application/json\r\n", R"({"stepMs": 5})", 422},
        {"a character the font lacks", "Content-Type: application/json\r\n", R"({"text": "日本"})", 422},
        {"step out of range", "Content-Type: application/json\r\n", R"({"text": "a", "stepMs": 0})", 422},
        {"text too long", "Content-Type: application/json\r\n", "{\"text\": \"" + std::string(5000, 'a') + "\"}", 422},
        {"control character in the name", "Content-Type: application/json\r\n", R"({"text": "a", "name": "\u0001"})", 422},
        {"plain text body", "Content-Type: text/plain\r\n", "Hallo", 415},
        {"form without picture", "Content-Type: multipart/form-data; boundary=BoUnDaRy\r\n",
         "--BoUnDaRy\r\nContent-Disposition: form-data; name=\"threshold\"\r\n\r\n50\r\n--BoUnDaRy--\r\n", 422},
        {"picture that is none", "Content-Type: multipart/form-data; boundary=BoUnDaRy\r\n",
         "--BoUnDaRy\r\nContent-Disposition: form-data; name=\"picture\"; filename=\"a.png\"\r\n\r\nnot a picture\r\n--BoUnDaRy--\r\n", 422},
        {"threshold out of range", "Content-Type: multipart/form-data; boundary=BoUnDaRy\r\n",
         "--BoUnDaRy\r\nContent-Disposition: form-data; name=\"threshold\"\r\n\r\n101\r\n--BoUnDaRy--\r\n", 422},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RawResponse response = Ask(Request("POST", "/api/v1/playlist/entries", row.headers, row.body));
        EXPECT_EQ(response.status, row.status) << response.body;
        // Json gives an empty object for a body that is no JSON, so this also fails if the reason
        // comes as plain text.
        EXPECT_FALSE(Json(response).value("error").toString().isEmpty());
    }
    EXPECT_EQ(PlaylistText(), kTwoEntries);
    // The one file is playlist.xml itself. A movie written before the refusal and left behind
    // would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// Removing and reordering change the file as asked, against the version the client saw.
TEST_F(WebApiTest, RemoveAndReorder) {
    const std::string version = Json(Ask(Request("GET", "/api/v1/playlist"))).value("version").toString().toStdString();
    // The order lists the old indexes in their new sequence: [1, 0] puts Regen, which was 1,
    // before Welle, which was 0.
    const RawResponse reordered = Ask(Request("PUT", "/api/v1/playlist/order", "If-Match: \"" + version + "\"\r\nContent-Type: application/json\r\n", R"({"order": [1, 0]})"));
    ASSERT_EQ(reordered.status, 200) << reordered.body;
    std::string text = PlaylistText();
    EXPECT_LT(text.find("Regen"), text.find("Welle"));
    EXPECT_NE(text.find("<!-- the shop's evening -->"), std::string::npos);

    // Reordering changed the file and with it the version, so the removal must send the one from
    // this answer. The version read at the start would be refused.
    const std::string next = Json(reordered).value("version").toString().toStdString();
    // After the reordering index 0 is Regen, so it is Regen that must go and Welle that must stay.
    const RawResponse removed = Ask(Request("DELETE", "/api/v1/playlist/entries/0", "If-Match: \"" + next + "\"\r\n"));
    ASSERT_EQ(removed.status, 200) << removed.body;
    text = PlaylistText();
    EXPECT_EQ(text.find("Regen"), std::string::npos);
    EXPECT_NE(text.find("Welle"), std::string::npos);
    EXPECT_EQ(Json(removed).value("entries").toArray().size(), 1);
}

// An edit made meanwhile in the file (another client, led-matrix-movie, an
// editor) is never lost: a removal against the old version is refused.
TEST_F(WebApiTest, ConcurrentEditRefused) {
    const std::string version = Json(Ask(Request("GET", "/api/v1/playlist"))).value("version").toString().toStdString();
    // Only a name changes and the number of entries stays at two, so the version has to depend on
    // the content and not on the count.
    const std::string edited = std::regex_replace(kTwoEntries, std::regex("Regen"), "Schnee");
    folder.Write("playlist.xml", edited);
    // Entry 1 still exists and the order below is a valid one, so both refusals come from the
    // outdated version alone.
    EXPECT_EQ(Ask(Request("DELETE", "/api/v1/playlist/entries/1", "If-Match: \"" + version + "\"\r\n")).status, 409);
    EXPECT_EQ(Ask(Request("PUT", "/api/v1/playlist/order", "If-Match: \"" + version + "\"\r\n", R"({"order": [1, 0]})")).status, 409);
    EXPECT_EQ(PlaylistText(), edited);
    // An entry added goes after what the file holds now.
    ASSERT_EQ(Ask(Request("POST", "/api/v1/playlist/entries", "Content-Type: application/json\r\n", R"({"text": "x"})")).status, 201);
    EXPECT_NE(PlaylistText().find("Schnee"), std::string::npos);
}

// The live view streams the matrix and the state; a 17th viewer is turned away.
TEST_F(WebApiTest, LiveViewStreamsAndCountsItsViewers) {
    // One number for each of the 18 columns, with a bit for each of its five lights, so 31 is a
    // full column.
    player.matrix = {1, 2, 4, 8, 16, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 17};
    const unsigned p = port;
    const std::string request = Request("GET", "/api/v1/events");
    // The connections live outside the lambda, so they stay open between the steps. If they closed
    // with it, the places would come free and the 17th viewer might be let in.
    std::vector<std::unique_ptr<RawConnection>> viewers;
    const std::string first = Serving([&] {
        for (int i = 0; i < 16; ++i) {
            viewers.push_back(std::make_unique<RawConnection>(p));
            viewers.back()->Send(request);
        }
        std::string seen;
        // Each viewer is read up to the end of its first full line, which closes the inner and the
        // outer object. The text of the last one is kept for the checks.
        for (auto& viewer : viewers) seen = viewer->ReadUntil("}}\n");
        return seen;
    });
    // The answer's headers come before the first line of the stream, so the line is searched for
    // and not expected at the start.
    const std::size_t line = first.find("{\"matrix\"");
    ASSERT_NE(line, std::string::npos) << first;
    EXPECT_NE(first.find("[1,2,4,8,16,31,0,0,0,0,0,0,0,0,0,0,0,17]"), std::string::npos);
    EXPECT_NE(first.find("\"status\":\"stopped\""), std::string::npos);
    EXPECT_EQ(Ask(request).status, 429);
    // A change reaches every viewer.
    player.matrix[0] = 30;
    const bool allSaw = Serving([&] {
        bool all = true;
        // The earlier lines began with "[1,2,4", so "[30,2,4" can only come from a line sent after
        // the change.
        for (auto& viewer : viewers) all = all && viewer->ReadUntil("[30,2,4").find("[30,2,4") != std::string::npos;
        return all;
    });
    EXPECT_TRUE(allSaw);
    // The viewer that was turned away must not be counted, or refused attempts would use up
    // places.
    EXPECT_EQ(web->Api().Live().Clients(), 16u);
    viewers.clear();
    // The viewers' ends are seen when their next line cannot be written.
    player.matrix[0] = 1;
    const RawResponse again = Serving([&] {
        RawResponse r;
        // The server may need several writes before it notices that the old viewers are gone.
        // Until then a new one is refused, so the test tries again, up to 100 times, and stops at
        // the first 200.
        for (int attempt = 0; attempt < 100 && r.status != 200; ++attempt) {
            RawConnection c(p);
            c.Send(request);
            // A live stream has no end to wait for, so the status is taken from what has arrived
            // after the first full line or one second.
            r = RawConnection::Parse(c.ReadUntil("}}\n", 1s));
        }
        return r;
    });
    EXPECT_EQ(again.status, 200);
}

}  // namespace
}  // namespace remotetest

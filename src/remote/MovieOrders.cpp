/*
 * Turns a request for a movie into an order and the order into frames. ReadMovieOrder picks the
 * reader by content type: a JSON body describes a text, a form carries a picture with its
 * settings. MakeFrames then works from the order alone and needs no request. Bad input leaves as a
 * RequestRefusal with an HTTP status: 400 for a body that is no JSON object, 415 for another
 * content type, 422 for a value that cannot be used, 500 when the picture cannot be stored.
 */
#include "MovieOrders.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <cctype>

#include "moviemaker/Making.h"
#include "moviemaker/MovieText.h"
#include "moviemaker/Refusal.h"
#include "movietool/PictureDecoding.h"

namespace remote {
namespace {

using moviemaker::Options;

// Counted in QString's UTF-16 units, so an emoji outside the basic plane counts as two.
constexpr qsizetype kMaxTextCharacters = 4096;

// FieldSwitch and MakeFrames end in this call without a return value, which is sound only because
// it never returns.
[[noreturn]] void Unprocessable(const std::string& why) { throw RequestRefusal(422, why); }

// Takes JSON numbers only: 40 and 40.0 pass, while 40.5 and the string "40" are refused. Both
// bounds are allowed values.
int Integer(const QJsonValue& value, const char* field, int low, int high) {
    const double number = value.toDouble(-1e300);
    if (!value.isDouble() || number != static_cast<double>(static_cast<long long>(number)) || number < low ||
        number > high)
        Unprocessable(std::string(field) + " must be a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high));
    return static_cast<int>(number);
}

// The form's counterpart of Integer, for values that arrive as text. An empty field does not parse
// and is refused, not read as 0.
int FieldInteger(const std::string& text, const char* field, int low, int high) {
    bool ok = false;
    const int value = QString::fromStdString(text).toInt(&ok);
    if (!ok || value < low || value > high)
        Unprocessable(std::string(field) + " must be a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high));
    return value;
}

// An empty value counts as off. The words are matched exactly, so "True" is refused.
bool FieldSwitch(const std::string& text, const char* field) {
    if (text == "true" || text == "1" || text == "on") return true;
    if (text.empty() || text == "false" || text == "0" || text == "off") return false;
    Unprocessable(std::string(field) + " must be true or false");
}

// Turns the movie maker's own refusal into a 422 with the same words, so that callers here meet
// one kind of error.
void CheckText(const std::string& text, const char* field) {
    try {
        moviemaker::CheckXmlText(text, field);
    } catch (const moviemaker::Refusal& refusal) {
        Unprocessable(refusal.what());
    }
}

MovieOrder TextOrder(const std::string& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    // A body that fails to parse gives a null document, so this one test covers broken JSON as
    // well as an array.
    if (!document.isObject()) throw RequestRefusal(400, "the body is no JSON object");
    const QJsonObject json = document.object();
    MovieOrder order;
    Options& options = order.options;
    options.command = Options::Command::Text;
    if (!json.value("text").isString()) Unprocessable("text is missing");
    options.text = json.value("text").toString().toStdString();
    // A scroller's movie grows with its text; this is a few minutes of it.
    if (json.value("text").toString().size() > kMaxTextCharacters)
        Unprocessable("the text is longer than " + std::to_string(kMaxTextCharacters) + " characters");
    // An absent field keeps the default in Options. A null counts as present and is refused, since
    // it is no number.
    if (json.contains("stepMs")) options.step_ms = Integer(json.value("stepMs"), "stepMs", 1, moviemaker::kMaxOptionMs);
    if (json.contains("holdMs")) options.hold_ms = Integer(json.value("holdMs"), "holdMs", 0, moviemaker::kMaxOptionMs);
    if (json.contains("still")) {
        if (!json.value("still").isBool()) Unprocessable("still must be true or false");
        options.still = json.value("still").toBool();
    }
    // Both fields are optional texts with the same rules, so the loop writes each through a
    // pointer to its place in the options.
    for (const auto& [field, target] : {std::pair{"title", &options.title}, std::pair{"name", &options.name}}) {
        if (!json.contains(field)) continue;
        if (!json.value(field).isString()) Unprocessable(std::string(field) + " must be a text");
        *target = json.value(field).toString().toStdString();
        CheckText(**target, field);
    }
    if (json.contains("replay")) options.replay = Integer(json.value("replay"), "replay", 0, 1000);
    return order;
}

MovieOrder PictureOrder(const HttpRequest& request) {
    MovieOrder order;
    Options& options = order.options;
    options.command = Options::Command::Image;
    bool havePicture = false;
    // The parts may come in any order, and of a repeated setting the last one counts. An unknown
    // name is refused, so a misspelt setting does not pass unnoticed.
    for (const FormPart& part : request.parts) {
        const std::string& v = part.data;
        if (part.name == "picture") {
            order.picture = v;
            havePicture = true;
            // The client's file name only titles the movie; it never names a file here.
            if (!options.title) {
                // Drops the extension, then any folders: "C:\pics\cat.v2.png" becomes
                // "C:\pics\cat.v2" and then "cat.v2". Without a dot or a slash the name stays
                // whole, because npos takes everything and npos + 1 is 0. A bare ".png" leaves
                // nothing and sets no title.
                const std::string stem = part.fileName.substr(0, part.fileName.rfind('.'));
                const std::string base = stem.substr(stem.find_last_of("/\\") + 1);
                if (!base.empty()) options.title = base;
            }
        } else if (part.name == "placement") {
            if (v == "fit") options.image.placement = moviemaker::Placement::Fit;
            else if (v == "crop") options.image.placement = moviemaker::Placement::Crop;
            else if (v == "stretch") options.image.placement = moviemaker::Placement::Stretch;
            else Unprocessable("placement must be fit, crop or stretch");
        } else if (part.name == "threshold") {
            options.image.threshold_percent = FieldInteger(v, "threshold", 0, 100);
        } else if (part.name == "invert") {
            options.image.invert = FieldSwitch(v, "invert");
        } else if (part.name == "dither") {
            options.image.dither = FieldSwitch(v, "dither");
        } else if (part.name == "rows") {
            options.image.rows = FieldInteger(v, "rows", 5, 8);
            // The range alone would let 6 and 7 through.
            if (options.image.rows != 5 && options.image.rows != 8) Unprocessable("rows must be 5 or 8");
        } else if (part.name == "durationMs") {
            options.duration_ms = FieldInteger(v, "durationMs", 1, moviemaker::kMaxOptionMs);
        } else if (part.name == "title") {
            // Overwrites a title taken from the file name, and when it comes first the picture
            // leaves it alone; so the explicit title wins in either order.
            options.title = v;
        } else if (part.name == "name") {
            options.name = v;
        } else if (part.name == "replay") {
            options.replay = FieldInteger(v, "replay", 0, 1000);
        } else {
            Unprocessable("the form has an unknown field '" + part.name.substr(0, 40) + "'");
        }
    }
    if (!havePicture) Unprocessable("the form has no picture");
    // After this the title is set, so it can be read without a test. Checking after the loop
    // covers a title from the file name too.
    if (!options.title) options.title = "Bild";
    CheckText(*options.title, "the title");
    if (options.name) CheckText(*options.name, "the entry's name");
    return order;
}

}  // namespace

MovieOrder ReadMovieOrder(const HttpRequest& request) {
    std::string type = request.Header("content-type");
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the start is compared, since parameters may follow, as in "application/json;
    // charset=utf-8" or a form's boundary.
    if (type.rfind("application/json", 0) == 0) return TextOrder(request.body);
    if (type.rfind("multipart/form-data", 0) == 0) return PictureOrder(request);
    throw RequestRefusal(415, "send a text as application/json or a picture as multipart/form-data");
}

std::vector<moviemaker::Frame> MakeFrames(const MovieOrder& order) {
    try {
        if (order.options.command == Options::Command::Text) return moviemaker::TextMovieFrames(order.options);
        // The decoders read files; the upload goes to one only this program may read.
        QTemporaryFile file;
        // The reader opens the file by its name, so bytes still in this object's buffer would be
        // missing without the flush. A short write counts as a failure. The file is removed when
        // the object goes out of scope, also after an exception.
        if (!file.open() ||
            file.write(order.picture.data(), static_cast<qint64>(order.picture.size())) !=
                static_cast<qint64>(order.picture.size()) ||
            !file.flush())
            throw RequestRefusal(500, "the picture cannot be kept for decoding");
        QImageReader header(file.fileName());
        const QSize size = header.size();
        if (!header.canRead() || !size.isValid()) Unprocessable("the picture cannot be read");
        // Reckoned from the header, before the frames are decoded. The cast comes first because
        // 60000 x 60000 is 3.6 billion, more than an int holds. A format that gives no frame count
        // reports 0, which is taken as one frame.
        const long long pixels =
            static_cast<long long>(size.width()) * size.height() * std::max(1, header.imageCount());
        if (pixels > kMaxPicturePixels)
            Unprocessable("the picture has more than 64 M pixels (" + std::to_string(size.width()) + " x " +
                          std::to_string(size.height()) + " x " + std::to_string(std::max(1, header.imageCount())) +
                          " frames)");
        std::vector<moviemaker::Frame> frames;
        long long decoded = 0;
        movietool::DecodePictures({file.fileName().toStdString()},
                                  [&](const moviemaker::GrayImage& gray, int delay_ms) {
                                      // A file whose frames outnumber what its header said stops here.
                                      decoded += static_cast<long long>(size.width()) * size.height();
                                      // Each frame counts at the header's size and is tested
                                      // before it is converted. If the header promised one frame
                                      // of 4000 x 4000, 16 M pixels, the fifth would bring the sum
                                      // to 80 M and end the work.
                                      if (decoded > kMaxPicturePixels)
                                          Unprocessable("the picture has more than 64 M pixels");
                                      moviemaker::Frame frame = moviemaker::ImageFrame(gray, order.options.image);
                                      // A frame without a delay of its own, such as a still
                                      // picture's, gets the order's duration.
                                      frame.duration_ms = delay_ms > 0 ? delay_ms : order.options.duration_ms;
                                      moviemaker::AppendMerged(frames, frame);
                                  });
        return frames;
    } catch (const moviemaker::Refusal& refusal) {
        std::string why = refusal.what();
        // The decoder names the temporary file; the client knows its own.
        const std::string named = "cannot read the picture '";
        // Cuts out the path: "cannot read the picture '/tmp/x': bad data" becomes "cannot read the
        // picture: bad data". The 3 skips the quote, the colon and the space. Other messages pass
        // unchanged.
        if (const std::size_t colon = why.find("': "); why.rfind(named, 0) == 0 && colon != std::string::npos)
            why = "cannot read the picture: " + why.substr(colon + 3);
        Unprocessable(why);
    }
}

}  // namespace remote

/*
 * Turns one snapshot of the player's state into the JSON object the API answers with.
 */
#include "StateJson.h"

#include <QDateTime>

namespace remote {
namespace {

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Stopped leaves the switch, so a value outside the enumeration is also shown as "stopped".
QString StatusName(player::PlaybackStatus status) {
    switch (status) {
        case player::PlaybackStatus::Playing: return "playing";
        case player::PlaybackStatus::Paused: return "paused";
        case player::PlaybackStatus::Stopped: break;
    }
    return "stopped";
}

}  // namespace

QJsonObject StateJson(const player::PlayerState& state) {
    // Stays null while there is no error text, so a time that was never set is not shown as a
    // date.
    QJsonValue errorTime = QJsonValue::Null;
    if (!state.lastError.empty()) {
        // Counts from the Unix epoch, cut to whole milliseconds: 1500 becomes
        // "1970-01-01T00:00:01.500Z".
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(state.lastErrorTime.time_since_epoch());
        errorTime = QDateTime::fromMSecsSinceEpoch(ms.count()).toUTC().toString(Qt::ISODateWithMs);
    }
    // The qint64 casts choose QJsonValue's 64-bit integer constructor; a plain long would fit
    // several constructors equally.
    return QJsonObject{
        {"status", StatusName(state.status)},
        {"entryIndex", state.entryIndex},
        {"entryCount", state.entryCount},
        {"entryName", Text(state.entryName)},
        {"entryFile", Text(state.entryFile)},
        {"movieFile", Text(state.movieFile)},
        {"title", Text(state.title)},
        {"author", Text(state.author)},
        {"frame", state.frame},
        {"frameCount", state.frameCount},
        {"replaysLeft", state.replaysLeft},
        {"lengthUs", static_cast<qint64>(state.lengthUs)},
        {"positionUs", static_cast<qint64>(state.positionUs)},
        {"cardState", Text(state.cardState)},
        {"lastError", Text(state.lastError)},
        {"lastErrorTime", errorTime},
    };
}

}  // namespace remote

/*
 * Answers the MPRIS calls and property reads that reach the exported object. StatusText and
 * MetadataOf turn a player state into MPRIS values, and the player adaptor calls them on a fresh
 * state at each read. The same two functions feed the change signals in Mpris, so a read and a
 * signal describe a state alike.
 */
#include "MprisAdaptors.h"

#include <QGuiApplication>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace remote {

QString StatusText(player::PlaybackStatus status) {
    switch (status) {
        case player::PlaybackStatus::Playing: return QStringLiteral("Playing");
        case player::PlaybackStatus::Paused: return QStringLiteral("Paused");
        case player::PlaybackStatus::Stopped: break;
    }
    return QStringLiteral("Stopped");
}

// Entry numbers count from 0, MPRIS track numbers from 1: entryIndex 0 gives a track id ending in
// Entry0 and track number 1. The length is cast to qlonglong because MPRIS asks for a 64-bit
// integer.
QVariantMap MetadataOf(const player::PlayerState& state) {
    if (state.entryIndex < 0) return {};
    QVariantMap metadata{
        {"mpris:trackid",
         QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/ledmatrix/Player/Entry%1").arg(state.entryIndex)))},
        {"xesam:title", QString::fromStdString(state.title.empty() ? state.entryName : state.title)},
        {"xesam:trackNumber", state.entryIndex + 1},
        {"mpris:length", static_cast<qlonglong>(state.lengthUs)},
    };
    if (!state.movieFile.empty())
        metadata.insert("xesam:url",
                        QUrl::fromLocalFile(QString::fromStdString(state.movieFile)).toString(QUrl::FullyEncoded));
    // MPRIS defines the artist as a list, even for one name.
    if (!state.author.empty()) metadata.insert("xesam:artist", QStringList{QString::fromStdString(state.author)});
    return metadata;
}

MediaPlayer2Adaptor::MediaPlayer2Adaptor(QObject& object, QWidget& window)
    : QDBusAbstractAdaptor(&object), window_(window) {}

bool MediaPlayer2Adaptor::CanRaise() const { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

void MediaPlayer2Adaptor::Raise() {
    if (!CanRaise()) return;
    // showNormal also brings back a minimized window, which raise alone would not.
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
}

void MediaPlayer2Adaptor::Quit() {
    QTimer::singleShot(0, &window_, [this] { window_.close(); });
}

MediaPlayer2PlayerAdaptor::MediaPlayer2PlayerAdaptor(QObject& object, player::ControlSurface& surface)
    : QDBusAbstractAdaptor(&object), surface_(surface) {}

QString MediaPlayer2PlayerAdaptor::PlaybackStatus() const { return StatusText(surface_.State().status); }

QVariantMap MediaPlayer2PlayerAdaptor::Metadata() const { return MetadataOf(surface_.State()); }

qlonglong MediaPlayer2PlayerAdaptor::Position() const { return surface_.State().positionUs; }

}  // namespace remote

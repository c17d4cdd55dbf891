/*
 * Puts the player on the session bus and tells clients when its state changes. Start builds the
 * object, exports its two adaptors and claims a bus name; a failure at either step returns nullptr
 * and destroys what was built. From then on Changed from the surface leads to AnnounceChanges,
 * which compares a fresh state with the last one sent.
 */
#include "Mpris.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "MprisAdaptors.h"

namespace remote {

// The state at construction becomes the baseline, so the first signal carries only what has
// changed since.
Mpris::Mpris(const QDBusConnection& bus, player::ControlSurface& surface) : bus_(bus), surface_(surface) {
    const player::PlayerState state = surface_.State();
    sentStatus_ = StatusText(state.status);
    sentMetadata_ = MetadataOf(state);
    connect(&surface_, &player::ControlSurface::Changed, this, &Mpris::AnnounceChanges);
}

std::unique_ptr<Mpris> Mpris::Start(const QDBusConnection& bus, player::ControlSurface& surface, QWidget& window,
                                    std::string& whyNot) {
    if (!bus.isConnected()) {
        whyNot = "no session bus";
        return nullptr;
    }
    std::unique_ptr<Mpris> mpris(new Mpris(bus, surface));
    // The adaptors are children of the Mpris object: ExportAdaptors finds them there, and Qt
    // deletes them with it.
    new MediaPlayer2Adaptor(*mpris, window);
    new MediaPlayer2PlayerAdaptor(*mpris, surface);
    // The object is exported before a name is claimed, so a client that sees the name already
    // finds the interfaces.
    if (!mpris->bus_.registerObject(kMprisPath, mpris.get(), QDBusConnection::ExportAdaptors)) {
        whyNot = "the object path " + std::string(kMprisPath) + " is taken on the session bus";
        return nullptr;
    }
    // A second player (another folder, another shop window) takes a name of its own.
    const QString instance =
        QStringLiteral("%1.instance%2").arg(QLatin1String(kMprisName)).arg(QCoreApplication::applicationPid());
    for (const QString& name : {QString::fromLatin1(kMprisName), instance})
        if (mpris->bus_.registerService(name)) {
            mpris->serviceName_ = name;
            return mpris;
        }
    whyNot = "the session bus gave neither " + instance.toStdString() + " nor the name without the instance";
    return nullptr;
}

Mpris::~Mpris() {
    if (!serviceName_.isEmpty()) bus_.unregisterService(serviceName_);
    bus_.unregisterObject(kMprisPath);
}

void Mpris::AnnounceChanges() {
    const player::PlayerState state = surface_.State();
    QVariantMap changed;
    // Pausing within one entry sends PlaybackStatus alone, as the metadata holds no position.
    if (const QString status = StatusText(state.status); status != sentStatus_) {
        changed.insert("PlaybackStatus", status);
        sentStatus_ = status;
    }
    if (QVariantMap metadata = MetadataOf(state); metadata != sentMetadata_) {
        changed.insert("Metadata", metadata);
        sentMetadata_ = std::move(metadata);
    }
    // The Can* properties are the same in every state, so no change of theirs is ever announced.
    if (changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The last list is for properties named without a value; there are none.
    signal << QString::fromLatin1(kMprisPlayerInterface) << changed << QStringList();
    bus_.send(signal);
}

}  // namespace remote

#pragma once
// The desktop's media controls on the player: MPRIS 2 on the session bus
// (media keys, the panel's media applet, playerctl, phone companions), with
// the two interfaces org.mpris.MediaPlayer2 and ...Player on the object
// /org/mpris/MediaPlayer2. Everything goes through the control surface.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

#include "player/ControlSurface.h"

class QWidget;

namespace remote {

inline constexpr const char* kMprisPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* kMprisName = "org.mpris.MediaPlayer2.led_matrix_player";
inline constexpr const char* kMprisPlayerInterface = "org.mpris.MediaPlayer2.Player";

class Mpris : public QObject {
    Q_OBJECT

public:
    // Puts the player on `bus` under kMprisName, or under
    // kMprisName.instance<PID> when another program holds that. nullptr,
    // with the reason in `whyNot`, when the bus is not connected or takes
    // neither name. `surface` and `window` (the main window: Raise shows it,
    // Quit closes it as a user does) must outlive the object.
    static std::unique_ptr<Mpris> Start(const QDBusConnection& bus, player::ControlSurface& surface, QWidget& window,
                                        std::string& whyNot);
    ~Mpris() override;

    // The bus name taken.
    const QString& ServiceName() const { return serviceName_; }

private:
    Mpris(const QDBusConnection& bus, player::ControlSurface& surface);
    // PropertiesChanged for the player's properties that changed since the
    // last one; Position is never announced (clients ask for it).
    void AnnounceChanges();

    QDBusConnection bus_;
    player::ControlSurface& surface_;
    QString serviceName_;
    QString sentStatus_;
    QVariantMap sentMetadata_;
};

}  // namespace remote

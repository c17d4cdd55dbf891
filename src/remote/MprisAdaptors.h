#pragma once
// The two MPRIS interfaces as Qt D-Bus adaptors on one exported object. Each
// property and method maps to the control surface, or is fixed.

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include "player/ControlSurface.h"

class QWidget;

namespace remote {

// The MPRIS texts for a status: "Playing", "Paused", "Stopped".
QString StatusText(player::PlaybackStatus status);
// The current entry as MPRIS metadata; empty with no entry loaded.
QVariantMap MetadataOf(const player::PlayerState& state);

class MediaPlayer2Adaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    MediaPlayer2Adaptor(QObject& object, QWidget& window);

    bool CanQuit() const { return true; }
    // Not where no screen shows the window (Qt's offscreen platform).
    bool CanRaise() const;
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("LED-Matrix Player"); }
    QString DesktopEntry() const { return QStringLiteral("led-matrix-player"); }
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public slots:
    // Shows and activates the main window.
    void Raise();
    // Closes the main window as a user's close does: a run in progress plays
    // to its end first. From the next turn of the event loop, after the answer.
    void Quit();

private:
    QWidget& window_;
};

class MediaPlayer2PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ CanControl)
    Q_PROPERTY(bool CanGoPrevious READ CanControl)
    Q_PROPERTY(bool CanPlay READ CanControl)
    Q_PROPERTY(bool CanPause READ CanControl)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    MediaPlayer2PlayerAdaptor(QObject& object, player::ControlSurface& surface);

    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    // Microseconds of the current movie already played.
    qlonglong Position() const;
    // Movies play at their own pace, at full brightness: sets change nothing.
    double Rate() const { return 1.0; }
    void SetRate(double) {}
    double Volume() const { return 1.0; }
    void SetVolume(double) {}
    bool CanControl() const { return true; }
    bool CanSeek() const { return false; }

public slots:
    void Next() { surface_.Next(); }
    void Previous() { surface_.Previous(); }
    void Pause() { surface_.Pause(); }
    void PlayPause() { surface_.PlayPause(); }
    void Stop() { surface_.Stop(); }
    void Play() { surface_.Play(); }
    // No seeking (CanSeek false) and no URIs to open: these do nothing.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}

signals:
    // Part of the interface; never sent, as nothing seeks.
    void Seeked(qlonglong position);

private:
    player::ControlSurface& surface_;
};

}  // namespace remote

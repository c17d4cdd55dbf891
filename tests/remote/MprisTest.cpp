// MPRIS in the test program, on the private session bus of the test: the bus
// name and its fallback, the window's Raise and Quit asked over the bus by
// another connection, and the metadata made from what plays.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <memory>
#include <string>

#include "PlaybackFixture.h"
#include "player/ControlSurface.h"
#include "remote/Mpris.h"
#include "remote/MprisAdaptors.h"

namespace {

using testsupport::WordMovie;

class MprisTest : public testsupport::PlaybackFixture {
protected:
    card::CardOutputs outputs;
    std::unique_ptr<player::ControlSurface> surface;
    std::unique_ptr<remote::Mpris> mpris;
    // Another program on the bus, as playerctl would be.
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");

    void SetUp() override {
        PlaybackFixture::SetUp();
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no session bus: these tests run under dbus-run-session (package dbus)";
        }
        StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(2, 0)}});
        surface = std::make_unique<player::ControlSurface>(*form, outputs);
    }

    void TearDown() override {
        mpris.reset();
        surface.reset();
        QDBusConnection::disconnectFromBus("client");
        PlaybackFixture::TearDown();
    }

    void StartMpris() {
        std::string whyNot;
        mpris = remote::Mpris::Start(QDBusConnection::sessionBus(), *surface, *form, whyNot);
        ASSERT_TRUE(mpris) << whyNot;
    }

    // Calls `method` of `interface` on `service` from the client, handling
    // the window's events meanwhile (a QDBusInterface would block them while
    // it asks for the introspection).
    QDBusMessage Call(const QString& service, const char* interface, const char* method,
                      const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, remote::kMprisPath, interface, method);
        call.setArguments(arguments);
        return client.call(call, QDBus::BlockWithGui);
    }
};

// The well-known name, or the instance's own when another player holds it.
TEST_F(MprisTest, TakesItsNameOrItsInstanceName) {
    const struct {
        const char* name;
        bool taken;
        QString expected;
    } rows[] = {
        {"free", false, remote::kMprisName},
        {"taken", true, QStringLiteral("%1.instance%2").arg(remote::kMprisName).arg(QCoreApplication::applicationPid())},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.taken) {
            ASSERT_TRUE(client.registerService(remote::kMprisName));
        }
        StartMpris();
        EXPECT_EQ(mpris->ServiceName(), row.expected);
        EXPECT_TRUE(client.interface()->isServiceRegistered(row.expected).value());
        const QDBusReply<QDBusVariant> identity = Call(row.expected, "org.freedesktop.DBus.Properties", "Get",
                                                       {"org.mpris.MediaPlayer2", "Identity"});
        EXPECT_EQ(identity.value().variant().toString(), "LED-Matrix Player")
            << identity.error().message().toStdString();
        mpris.reset();
        EXPECT_FALSE(client.interface()->isServiceRegistered(row.expected).value());
        if (row.taken) client.unregisterService(remote::kMprisName);
    }
}

TEST_F(MprisTest, WithoutABusItSaysSo) {
    std::string whyNot;
    const QDBusConnection none("not connected");
    EXPECT_FALSE(remote::Mpris::Start(none, *surface, *form, whyNot));
    EXPECT_EQ(whyNot, "no session bus");
}

class CloseCount : public QObject {
public:
    int closes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        closes += event->type() == QEvent::Close;
        return false;
    }
};

// Raise shows the hidden window; Quit closes it as a click on its close box
// does, from the next turn of the event loop, once the caller has its answer.
TEST_F(MprisTest, RaiseShowsTheWindowAndQuitClosesIt) {
    StartMpris();
    CloseCount closes;
    form->installEventFilter(&closes);
    form->hide();

    QDBusMessage reply = Call(mpris->ServiceName(), "org.mpris.MediaPlayer2", "Raise");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(form->isVisible());

    reply = Call(mpris->ServiceName(), "org.mpris.MediaPlayer2", "Quit");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(closes.closes, 1);
    EXPECT_FALSE(form->isVisible());
}

// The metadata of what plays: the header's title, else the entry's name; the
// author as the artist only when there is one; nothing before an entry loaded.
TEST(MprisMetadataTest, MadeFromWhatPlays) {
    const auto state = [](std::int32_t index, const char* title, const char* author) {
        player::PlayerState s;
        s.entryIndex = index;
        s.entryName = "Summer sale";
        s.movieFile = "/srv/shop window/sale.xml";
        s.title = title;
        s.author = author;
        s.lengthUs = 1'500'000;
        return s;
    };
    const QVariantMap withTitle{
        {"mpris:trackid", QVariant::fromValue(QDBusObjectPath("/org/ledmatrix/Player/Entry2"))},
        {"xesam:title", "Sale"},
        {"xesam:url", "file:///srv/shop%20window/sale.xml"},
        {"xesam:trackNumber", 3},
        {"mpris:length", qlonglong(1'500'000)},
        {"xesam:artist", QStringList{"Shop"}},
    };
    QVariantMap withoutTitle = withTitle;
    withoutTitle["xesam:title"] = "Summer sale";
    withoutTitle.remove("xesam:artist");
    const struct {
        const char* name;
        player::PlayerState state;
        QVariantMap expected;
    } rows[] = {
        {"title and author", state(2, "Sale", "Shop"), withTitle},
        {"neither: the entry's name, no artist", state(2, "", ""), withoutTitle},
        {"no entry yet", state(-1, "Sale", "Shop"), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QVariantMap made = remote::MetadataOf(row.state);
        EXPECT_EQ(made.keys(), row.expected.keys());
        for (const QString& key : row.expected.keys()) {
            SCOPED_TRACE(key.toStdString());
            if (key == "mpris:trackid")
                EXPECT_EQ(made[key].value<QDBusObjectPath>().path(), row.expected[key].value<QDBusObjectPath>().path());
            else
                EXPECT_EQ(made[key], row.expected[key]) << made[key].toString().toStdString();
        }
    }
}

}  // namespace

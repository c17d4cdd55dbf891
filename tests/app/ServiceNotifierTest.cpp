// The service manager's notify protocol, with a datagram socket standing in
// for systemd: ready after the first press, watchdog pings also during a
// long frame wait, stopping, and the entry playing as the status.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EventCount.h"
#include "PlaybackFixture.h"
#include "TimerTicks.h"
#include "app/RepeatedLines.h"
#include "app/ServiceNotifier.h"
#include "app/UnattendedPlay.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Receives what is sent to it, each datagram with the time it came. A send
// returns once its datagram is queued on the socket, so what was sent before
// Final() is all there.
class FakeServiceManager {
public:
    struct Message {
        Clock::time_point at;
        std::string text;
    };

    explicit FakeServiceManager(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // Read at once as they come: a queue of a few datagrams would hold up the sender.
        timeval timeout{0, 50'000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        reader_ = std::thread([this] {
            while (!done_) Receive(0);
        });
    }
    ~FakeServiceManager() {
        Final();
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    bool Bound() const { return bound_; }
    // What came so far.
    std::vector<Message> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // Whether the latest status sent is `status` ("STATUS=...") within
    // `timeoutMs`, the event loop running meanwhile.
    bool StatusBecomes(const std::string& status, int timeoutMs) {
        return testsupport::WaitUntil(
            [&] {
                const auto messages = Messages();
                for (auto m = messages.rbegin(); m != messages.rend(); ++m)
                    if (m->text.rfind("STATUS=", 0) == 0) return m->text == status;
                return false;
            },
            timeoutMs);
    }
    // Everything sent so far: the reader stops and takes what is still queued.
    std::vector<Message> Final() {
        if (reader_.joinable()) {
            done_ = true;
            reader_.join();
            while (Receive(MSG_DONTWAIT)) {
            }
        }
        return Messages();
    }

private:
    bool Receive(int flags) {
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, flags);
        if (n <= 0) return false;
        std::lock_guard lock(mutex_);
        messages_.push_back({Clock::now(), std::string(buffer, static_cast<std::size_t>(n))});
        return true;
    }

    std::string path_;
    int fd_;
    bool bound_ = false;
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::vector<Message> messages_;
    std::thread reader_;
};

class ServiceNotifierTest : public testsupport::PlaybackFixture {
protected:
    void TearDown() override {
        ::unsetenv("NOTIFY_SOCKET");
        ::unsetenv("WATCHDOG_USEC");
        PlaybackFixture::TearDown();
    }
};

TEST_F(ServiceNotifierTest, ReadyPingsDuringALongFrameStatusAndStopping) {
    const std::string socketPath = folder.File("notify");
    FakeServiceManager manager(socketPath);
    ASSERT_TRUE(manager.Bound());
    ::setenv("NOTIFY_SOCKET", socketPath.c_str(), 1);
    ::setenv("WATCHDOG_USEC", "1000000", 1);
    ::unsetenv("WATCHDOG_PID");

    // One frame of 2 s, then a second round, stopped at its first column.
    StartStopped({{"a", "a.xml", "0"}}, {{"a.xml", testsupport::MovieXml(testsupport::WordFrames(1, 1), 2000)}});
    app::ServiceNotifier service;
    ASSERT_TRUE(service.Active());
    service.FollowPlayback(*form);
    Clock::time_point frameWaitFrom{}, frameWaitTo{};
    Watch([&](int column) {
        if (column == 18) frameWaitFrom = Clock::now();
        if (column == 19) {
            frameWaitTo = Clock::now();
            service.Stopping();
            form->Stop(false);
        }
    });
    form->Timer1->setInterval(20);
    form->show();
    app::RepeatedLines lines([](const std::string&) {});
    app::UnattendedPlay play(*form, lines, [](const std::string&) {}, [&service] { service.Ready(); });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return form->Stopping(); }, 10'000));

    const auto messages = manager.Final();
    std::vector<std::string> others;
    std::vector<Clock::time_point> pings;
    for (const auto& m : messages) {
        if (m.text == "WATCHDOG=1") pings.push_back(m.at);
        else others.push_back(m.text);
    }
    EXPECT_EQ(others, (std::vector<std::string>{"READY=1", "STATUS=Playing entry 1: a.xml", "STOPPING=1", "STATUS=Stopping"}));
    // No gap of half the watchdog's interval in the pings, the frame's 2 s wait included.
    ASSERT_GE(pings.size(), 5u);
    EXPECT_LE(pings.front(), frameWaitFrom);
    EXPECT_GE(pings.back() + 500ms, frameWaitTo);
    for (std::size_t i = 1; i < pings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(pings[i] - pings[i - 1], 500ms);
    }
}

// The status says what is true, one line each, each change once: a card
// not found while frames go out, a halt and the run after it, a back-off
// with the failure that caused it, and the stop.
TEST_F(ServiceNotifierTest, TheStatusSaysWhatIsTrue) {
    const std::string socketPath = folder.File("notify");
    const std::string playing = "STATUS=Playing entry 1: a.xml";
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::function<void(Unit1::TForm1&, testsupport::RecordingCard&)> before;
        std::string awaited;                                   // the status to wait for
        std::function<void(Unit1::TForm1&, testsupport::RecordingCard&)> then;  // what changes next
        std::vector<std::string> statuses;                     // all of them, the stop's included
    };
    const std::string movie = testsupport::WordMovie(5, 1);
    const Row rows[] = {
        {"a card not found, frames going out: the card first; then it answers",
         {{"a.xml", movie}},
         [](Unit1::TForm1&, testsupport::RecordingCard& card) { card.openAnswer = -1; },
         "STATUS=Card 0 not found, trying again before each round",
         [](Unit1::TForm1&, testsupport::RecordingCard& card) { card.openAnswer = 0; },
         {"STATUS=Card 0 not found, trying again before each round", playing, "STATUS=Stopping"}},
        {"halted in frame 2; then \"Weiter\"",
         {{"a.xml", movie}},
         [](Unit1::TForm1& form, testsupport::RecordingCard& card) {
             card.onCall = [&form, columns = 0](const testsupport::CardCall& call) mutable {
                 if (call.kind == kCardCallAnalog && call.first == 1 && call.second == 255 && ++columns == 2 * 18 + 5)
                     form.Button2->click();
             };
         },
         "STATUS=Halted at entry 1, frame 2",
         [](Unit1::TForm1& form, testsupport::RecordingCard& card) {
             card.onCall = nullptr;
             form.Button2->click();
         },
         {playing, "STATUS=Halted at entry 1, frame 2", playing, "STATUS=Stopping"}},
        {"a movie missing: backing off with the failure; then it is there",
         {},
         [](Unit1::TForm1&, testsupport::RecordingCard&) {},
         "STATUS=Retrying in 1 s: EDOMParseError: Das System kann die angegebene Datei nicht finden | Linie: 0",
         [this, &movie](Unit1::TForm1&, testsupport::RecordingCard&) { Write("a.xml", movie); },
         {"STATUS=Retrying in 1 s: EDOMParseError: Das System kann die angegebene Datei nicht finden | Linie: 0",
          playing, "STATUS=Stopping"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeServiceManager manager(socketPath);
        ASSERT_TRUE(manager.Bound());
        ::setenv("NOTIFY_SOCKET", socketPath.c_str(), 1);
        ::unsetenv("WATCHDOG_USEC");
        std::filesystem::remove(folder.File("a.xml"));
        StartStopped({{"a", "a.xml", "0"}}, row.files);
        form->Timer1->setInterval(20);
        form->show();
        app::RepeatedLines lines([](const std::string&) {});
        reports.logTo = [&](const std::string& l) { lines.Write(l); };
        row.before(*form, card);
        app::ServiceNotifier service;
        app::UnattendedPlay play(*form, lines, [](const std::string&) {}, [&service] { service.Ready(); });
        service.FollowPlayback(*form, &play);
        ASSERT_TRUE(manager.StatusBecomes(row.awaited, 10'000));
        row.then(*form, card);
        ASSERT_TRUE(manager.StatusBecomes(playing, 10'000));
        service.Stopping();
        form->Stop(false);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return form->RunDepth() == 0; }, 10'000));
        std::vector<std::string> statuses;
        for (const auto& m : manager.Final())
            if (m.text.rfind("STATUS=", 0) == 0) statuses.push_back(m.text);
        EXPECT_EQ(statuses, row.statuses);
        Unit1::Halted = false;
    }
}

// A status is one line: what follows a line break would be read as another
// assignment.
TEST_F(ServiceNotifierTest, AStatusIsOneLine) {
    const std::string socketPath = folder.File("notify");
    FakeServiceManager manager(socketPath);
    ASSERT_TRUE(manager.Bound());
    ::setenv("NOTIFY_SOCKET", socketPath.c_str(), 1);
    app::ServiceNotifier service;
    service.Status("Playing entry 1: a\nMAINPID=1\nREADY=1");
    const auto messages = manager.Final();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "STATUS=Playing entry 1: a | MAINPID=1 | READY=1");
}

// Without NOTIFY_SOCKET nothing is sent and the watchdog's timer never
// ticks; with it but without WATCHDOG_USEC, the rest is sent and the timer
// never ticks. The count is taken over many of the pings' intervals.
TEST_F(ServiceNotifierTest, TheWatchdogTicksOnlyWhenBothAreSet) {
    const std::string socketPath = folder.File("notify");
    const struct {
        const char* name;
        bool socket, watchdog;
        std::vector<std::string> sent;
        bool ticks;
    } rows[] = {
        {"neither", false, false, {}, false},
        {"WATCHDOG_USEC alone", false, true, {}, false},
        {"NOTIFY_SOCKET alone", true, false, {"READY=1", "STATUS=x", "STOPPING=1", "STATUS=Stopping"}, false},
        {"both", true, true, {"READY=1", "STATUS=x", "STOPPING=1", "STATUS=Stopping"}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeServiceManager manager(socketPath);
        ASSERT_TRUE(manager.Bound());
        ::unsetenv("NOTIFY_SOCKET");
        ::unsetenv("WATCHDOG_USEC");
        if (row.socket) ::setenv("NOTIFY_SOCKET", socketPath.c_str(), 1);
        // Pings every 4 ms.
        if (row.watchdog) ::setenv("WATCHDOG_USEC", "10000", 1);
        app::ServiceNotifier service;
        EXPECT_EQ(service.Active(), row.socket);
        testsupport::EventCount ticks(*service.findChild<QTimer*>("watchdog"), QEvent::Timer);
        service.Ready();
        service.Status("x");
        // Some 25 of the pings' intervals.
        bool later = false;
        QTimer::singleShot(100, [&] { later = true; });
        ASSERT_TRUE(testsupport::WaitUntil([&] { return later; }, 10'000));
        service.Stopping();
        std::vector<std::string> sent;
        int pings = 0;
        for (const auto& m : manager.Final()) {
            if (m.text == "WATCHDOG=1") ++pings;
            else sent.push_back(m.text);
        }
        EXPECT_EQ(sent, row.sent);
        EXPECT_EQ(ticks.count > 0, row.ticks) << ticks.count << " ticks";
        EXPECT_EQ(pings > 0, row.ticks) << pings << " pings";
    }
}

}  // namespace

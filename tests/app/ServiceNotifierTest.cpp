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
    // Whether `text` came within `timeoutMs`, the event loop running meanwhile.
    bool Receives(const std::string& text, int timeoutMs) {
        return testsupport::WaitUntil(
            [&] {
                for (const auto& m : Messages())
                    if (m.text == text) return true;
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
    EXPECT_EQ(others, (std::vector<std::string>{"READY=1", "STATUS=Playing entry 1: a.xml", "STOPPING=1"}));
    // No gap of half the watchdog's interval in the pings, the frame's 2 s wait included.
    ASSERT_GE(pings.size(), 5u);
    EXPECT_LE(pings.front(), frameWaitFrom);
    EXPECT_GE(pings.back() + 500ms, frameWaitTo);
    for (std::size_t i = 1; i < pings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(pings[i] - pings[i - 1], 500ms);
    }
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
        {"NOTIFY_SOCKET alone", true, false, {"READY=1", "STATUS=x", "STOPPING=1"}, false},
        {"both", true, true, {"READY=1", "STATUS=x", "STOPPING=1"}, true},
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

// The web page's server inside the playing window: the window as the program
// shows it (BenchPlayer), its control surface and the page on loopback, as
// --web serves them, with the clients on a thread of their own. The page
// edits a playlist of its own, so the one that plays stays as it is.
//
// LiveViewPeriod: "Play Playlist" on a playlist of one movie of
// BENCH_PLAYLIST_FRAMES frames (30) of 10 ms, displays on, in pairs of runs:
// one with no live-view client, one with 16 that read all they get, as
// phones do; BENCH_LIVE_VIEW_PAIRS (5) pairs. frame_ms of each (none_frame_ms, viewers_frame_ms) and their
// ratio (viewers_to_none). Target: at most 1.01. Meant for a real X server
// (xvfb.sh beside this file), like PlayPlaylistPeriod.
//
// StatusWhilePlaying: GET /api/v1/status, one after another, each on a
// connection of its own, while the playlist plays; the time from connecting
// to the answer's end, p50_ms and p99_ms. Reported, no target.
//
// StrobeDuringUpload: a GIF of noise frames, BENCH_UPLOAD_KB (5120) kB, posted
// to POST /api/v1/playlist/entries while the playlist plays round after
// round, until the entry is made (upload_ms from the first byte sent to the
// answer); the strobe's high time of every column meanwhile (from channel 1
// up to channel 1 down), strobe_p99_ms and strobe_max_ms. Target: p99 at most
// 2 ms. Needs ImageMagick's convert.
//
// RequestMemory: BENCH_WEB_REQUESTS (100,000) requests, not playing: the
// status, the playlist, the page and a page that is not there, by turns; the
// resident memory's growth from after the first tenth to the end
// (rss_growth_kb). Target: at most 1024 kB, flat.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../ResidentMemory.h"
#include "../TargetReporter.h"
#include "BenchPlayer.h"
#include "WindowBenchmarks.h"
#include "player/ControlSurface.h"
#include "remote/SurfacePlayer.h"
#include "remote/WebFront.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kToken = "bench-token-0123456789abcdefghijklmnopqrstuv";
constexpr int kViewers = 16;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The value below which `fraction` of `values` lie.
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

// Blocking client calls on plain sockets; -1 when the connection fails.
int Connect(unsigned port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
}

bool SendAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The status of an answer's head, 0 when it is none.
int Status(const std::string& head) { return head.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(head.c_str() + 9) : 0; }

// One request on a connection of its own, which the server closes after
// the answer; the answer's status, 0 when there was none.
int Exchange(unsigned port, const std::string& request) {
    const int fd = Connect(port);
    if (fd < 0) return 0;
    std::string answer;
    if (SendAll(fd, request)) {
        char buffer[16384];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return Status(answer);
}

// Requests one after another on one connection, as a browser sends them;
// a new connection when the server has closed the last one. Each answer's
// end is where its Content-Length says.
class KeepAlive {
public:
    explicit KeepAlive(unsigned port) : port_(port) {}
    ~KeepAlive() { Close(); }

    // The answer's status, 0 when there was none.
    int Ask(const std::string& request) {
        if (fd_ < 0) fd_ = Connect(port_);
        if (fd_ < 0 || !SendAll(fd_, request)) return Close();
        std::size_t headEnd;
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!Receive()) return Close();
        const std::size_t length = buffer_.find("\r\nContent-Length: ");
        if (length == std::string::npos || length > headEnd) return Close();
        const std::size_t end = headEnd + 4 + std::strtoul(buffer_.c_str() + length + 18, nullptr, 10);
        while (buffer_.size() < end)
            if (!Receive()) return Close();
        const int status = Status(buffer_);
        buffer_.erase(0, end);
        return status;
    }

private:
    bool Receive() {
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) buffer_.append(chunk, static_cast<std::size_t>(n));
        return n > 0;
    }
    int Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        buffer_.clear();
        return 0;
    }

    unsigned port_;
    int fd_ = -1;
    std::string buffer_;
};

// `close`: the server is asked to close the connection after its answer.
std::string Request(unsigned port, const std::string& method, const std::string& path, bool close,
                    const std::string& headers = "", const std::string& body = "") {
    std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                       "\r\nAuthorization: Bearer " + kToken + "\r\n" + (close ? "Connection: close\r\n" : "") +
                       headers;
    if (method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// Dispatches the loop's events until `done` says so: the clients' requests
// wake it, and a timer looks at `done` every millisecond.
template <class Done>
void ServeUntil(Done done) {
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    look.start(1);
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A client thread that runs `work` until it returns or Stop() is called.
// Its requests need the loop: Stop() dispatches its events until the thread
// is done.
class Clients {
public:
    template <class Work>
    explicit Clients(Work work)
        : thread_([this, work] {
              work(stop_);
              done_ = true;
          }) {}
    ~Clients() { Stop(); }
    void Stop() {
        stop_ = true;
        ServeUntil([this] { return done_.load(); });
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_ = false, done_ = false;
    std::thread thread_;
};

// Viewers of the live view that read all they are sent, until stopped.
void View(unsigned port, int viewers, std::atomic<int>& seeing, const std::atomic<bool>& stop) {
    std::vector<pollfd> fds;
    for (int i = 0; i < viewers; ++i) {
        const int fd = Connect(port);
        if (fd < 0 || !SendAll(fd, Request(port, "GET", "/api/v1/events", true))) break;
        fds.push_back({fd, POLLIN, 0});
    }
    std::vector<bool> seen(fds.size(), false);
    char buffer[16384];
    while (!stop) {
        if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n > 0 && !seen[i] &&
                std::string(buffer, static_cast<std::size_t>(n)).find("\"matrix\"") != std::string::npos) {
                seen[i] = true;
                ++seeing;
            }
        }
    }
    for (const pollfd& p : fds) ::close(p.fd);
}

// The window, its control surface and the page, with a playlist of its own for the page.
struct Served {
    bench::BenchPlayer player;
    player::ControlSurface surface{*player.form, player.outputs};
    remote::SurfacePlayer steered{surface};
    std::unique_ptr<remote::WebFront> web;

    Served() {
        player.folder.Write("web/playlist.xml",
                            testsupport::PlaylistXml("web", {{"a", "frames.xml", "0"}, {"b", "round.xml", "1"}}));
        web = std::make_unique<remote::WebFront>(steered, remote::WebSettings{}, kToken,
                                                 player.folder.File("web/playlist.xml"));
    }
    unsigned Port() const { return web->Port(); }
};

Served* served = nullptr;

double FrameMs(double wallS, int frames) { return frames > 0 ? wallS * 1000 / frames : 0; }

double Seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void LiveViewPeriod(benchmark::State& state) {
    served->player.PrepareRounds(true, false);
    double noneS = 0, viewersS = 0;
    int noneFrames = 0, viewersFrames = 0;
    for (auto _ : state) {
        double start = Seconds();
        const int alone = served->player.PlayRound();
        noneS += Seconds() - start;
        std::atomic<int> seeing = 0;
        Clients viewers([&](const std::atomic<bool>& stop) { View(served->Port(), kViewers, seeing, stop); });
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        ServeUntil([&] { return seeing == kViewers || Clock::now() > deadline; });
        start = Seconds();
        const int watched = served->player.PlayRound();
        viewersS += Seconds() - start;
        viewers.Stop();
        if (alone == 0 || watched == 0 || seeing != kViewers) {
            state.SkipWithError(seeing != kViewers ? "the viewers saw no line" : "the run failed");
            break;
        }
        noneFrames += alone;
        viewersFrames += watched;
        // The viewers' ends are seen at the server's next line to them.
        ServeUntil([] { return served->web->Api().Live().Clients() == 0; });
    }
    served->player.form->Timer1->stop();
    if (state.error_occurred()) return;
    state.counters["none_frame_ms"] = FrameMs(noneS, noneFrames);
    state.counters["viewers_frame_ms"] = FrameMs(viewersS, viewersFrames);
    state.counters["viewers_to_none"] = FrameMs(viewersS, viewersFrames) / FrameMs(noneS, noneFrames);
}

void StatusWhilePlaying(benchmark::State& state) {
    served->player.PrepareRounds(true, false);
    std::vector<double> latencies;
    std::atomic<int> failures = 0;
    const std::string request = Request(served->Port(), "GET", "/api/v1/status", false);
    for (auto _ : state) {
        Clients asking([&](const std::atomic<bool>& stop) {
            KeepAlive connection(served->Port());
            while (!stop) {
                const auto start = Clock::now();
                if (connection.Ask(request) != 200) ++failures;
                latencies.push_back(Ms(Clock::now() - start));
            }
        });
        const int played = served->player.PlayRound();
        asking.Stop();
        if (played == 0 || failures > 0) {
            state.SkipWithError(played == 0 ? "the run failed" : "a status was not answered");
            break;
        }
    }
    served->player.form->Timer1->stop();
    if (state.error_occurred()) return;
    state.counters["requests"] = static_cast<double>(latencies.size());
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
}
BENCHMARK(StatusWhilePlaying)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// A GIF of `kb` kB or a little more, of noise frames that no compression shrinks.
std::string NoiseGif(const testsupport::TempFolder& folder, int kb) {
    constexpr int kWidth = 480, kHeight = 360;
    const int frames = std::max(1, kb * 1024 / (kWidth * kHeight) + 1);
    std::uint32_t seed = 12345;
    std::string command = "cd '" + folder.Path().string() + "' && convert -delay 10";
    for (int f = 0; f < frames; ++f) {
        QImage image(kWidth, kHeight, QImage::Format_Grayscale8);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                image.scanLine(y)[x] = static_cast<uchar>(seed >> 24);
            }
        const std::string png = "noise-" + std::to_string(f) + ".png";
        image.save(QString::fromStdString(folder.File(png)));
        command += " " + png;
    }
    command += " noise.gif >/dev/null 2>&1";
    const bool made = std::system(command.c_str()) == 0;
    for (int f = 0; f < frames; ++f) std::filesystem::remove(folder.File("noise-" + std::to_string(f) + ".png"));
    if (!made) return {};
    std::ifstream in(folder.File("noise.gif"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void StrobeDuringUpload(benchmark::State& state, const std::string& gif) {
    if (gif.empty()) return state.SkipWithError("ImageMagick's convert wrote no GIF");
    const std::string body =
        "--b0undary\r\nContent-Disposition: form-data; name=\"picture\"; filename=\"noise.gif\"\r\n"
        "Content-Type: image/gif\r\n\r\n" +
        gif + "\r\n--b0undary--\r\n";
    const std::string request = Request(served->Port(), "POST", "/api/v1/playlist/entries", true,
                                        "Content-Type: multipart/form-data; boundary=b0undary\r\n", body);
    served->player.PrepareRounds(true, false);
    std::vector<double> widths;
    Clock::time_point up{};
    std::atomic<bool> answered = true;
    served->player.card.atAnalog = [&](int channel, int value) {
        if (channel != 1) return;
        if (value != 0) up = Clock::now();
        else if (!answered) widths.push_back(Ms(Clock::now() - up));
    };
    // The same without an upload, for comparison.
    answered = false;
    for (int round = 0; round < 3; ++round) served->player.PlayRound();
    answered = true;
    std::vector<double> quiet;
    quiet.swap(widths);
    double uploadMs = 0;
    for (auto _ : state) {
        std::atomic<int> status = 0;
        double tookMs = 0;
        answered = false;
        Clients uploader([&](const std::atomic<bool>&) {
            const auto start = Clock::now();
            status = Exchange(served->Port(), request);
            tookMs = Ms(Clock::now() - start);
            answered = true;
        });
        while (!answered && served->player.PlayRound() > 0) {}
        uploader.Stop();
        uploadMs += tookMs;
        if (status != 201) {
            state.SkipWithError(("the upload got " + std::to_string(status.load())).c_str());
            break;
        }
    }
    served->player.card.atAnalog = nullptr;
    served->player.form->Timer1->stop();
    if (state.error_occurred()) return;
    state.counters["gif_kb"] = static_cast<double>(gif.size()) / 1024;
    state.counters["upload_ms"] = uploadMs / static_cast<double>(state.iterations());
    state.counters["strobe_p99_ms"] = Percentile(widths, 0.99);
    state.counters["strobe_max_ms"] = Percentile(widths, 1.0);
    state.counters["quiet_strobe_p99_ms"] = Percentile(quiet, 0.99);
    state.counters["quiet_strobe_max_ms"] = Percentile(quiet, 1.0);
}

void RequestMemory(benchmark::State& state) {
    const unsigned port = served->Port();
    const int total = bench::CountFromEnvironment("BENCH_WEB_REQUESTS", 100'000);
    const std::string requests[] = {Request(port, "GET", "/api/v1/status", false),
                                    Request(port, "GET", "/api/v1/playlist", false), Request(port, "GET", "/", false),
                                    Request(port, "GET", "/nothing", false)};
    const int expected[] = {200, 200, 200, 404};
    // A browser's connection serves a few dozen requests.
    constexpr int kPerConnection = 50;
    long startKb = 0, endKb = 0;
    for (auto _ : state) {
        std::atomic<int> done = 0, wrong = 0;
        Clients asking([&](const std::atomic<bool>& stop) {
            std::unique_ptr<KeepAlive> connection;
            for (int i = 0; i < total && !stop; ++i, ++done) {
                if (i % kPerConnection == 0) connection = std::make_unique<KeepAlive>(port);
                if (connection->Ask(requests[i % 4]) != expected[i % 4]) ++wrong;
            }
        });
        ServeUntil([&] { return done >= total / 10; });
        startKb = bench::VmRssKb();
        ServeUntil([&] { return done >= total; });
        endKb = bench::VmRssKb();
        if (wrong > 0) state.SkipWithError((std::to_string(wrong.load()) + " requests were answered wrongly").c_str());
    }
    if (state.error_occurred()) return;
    state.counters["requests"] = total;
    state.counters["rss_growth_kb"] = static_cast<double>(endKb - startKb);
}
BENCHMARK(RequestMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWindowBenchmarks(argc, argv, [] {
        Served web;
        served = &web;
        testsupport::TempFolder scratch;
        const std::string gif = NoiseGif(scratch, bench::CountFromEnvironment("BENCH_UPLOAD_KB", 5120));
        benchmark::RegisterBenchmark("LiveViewPeriod", LiveViewPeriod)
            ->Iterations(bench::CountFromEnvironment("BENCH_LIVE_VIEW_PAIRS", 5))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("StrobeDuringUpload", StrobeDuringUpload, gif)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        bench::TargetReporter reporter(false);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        served = nullptr;
        reporter.CounterAtMost("LiveViewPeriod", "viewers_to_none", 1.01);
        reporter.CounterAtMost("StrobeDuringUpload", "strobe_p99_ms", 2);
        reporter.CounterAtMost("RequestMemory", "rss_growth_kb", 1024);
        const int code = reporter.Finish();
        return web.player.reports.shown.empty() ? code : 1;
    });
}

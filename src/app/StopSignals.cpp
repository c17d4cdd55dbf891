#include "StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace app {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t received = 0;
int pipeEnds[2] = {-1, -1};

// Only what is safe in a signal handler: a count and a write.
extern "C" void OnStopSignal(int) {
    const int savedErrno = errno;
    received = received + 1;
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals) sigaddset(&set, signal);
    return set;
}

// The handler runs with all three blocked, so that two signals never
// interleave in it.
void Handle(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = StopSignalSet();
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
}

void Mask(int how) {
    const sigset_t set = StopSignalSet();
    ::pthread_sigmask(how, &set, nullptr);
}

}  // namespace

void StopSignals::Hold() { Mask(SIG_BLOCK); }

void StopSignals::Release() { Mask(SIG_UNBLOCK); }

StopSignals::StopSignals(std::function<void(int)> stop) : stop_(std::move(stop)) {
    if (::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("no pipe for the stop signals: ") + std::strerror(errno));
    received = 0;
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignals::Drain);
    Handle(OnStopSignal);
    Release();
}

StopSignals::~StopSignals() {
    Handle(SIG_IGN);
    notifier_.reset();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

int StopSignals::Received() { return received; }

// Signals that came together make one call with their count.
void StopSignals::Drain() {
    char bytes[16];
    bool any = false;
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) any = true;
    if (any) stop_(received);
}

}  // namespace app

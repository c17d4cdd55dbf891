#include "TemporaryFiles.h"

#include <unistd.h>

namespace moviemaker {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Changed only while the stop signals are held back, read by the handler.
ListedTemporary* g_listed = nullptr;

sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kStopSignals) sigaddset(&set, s);
    return set;
}

// Only async-signal-safe calls: unlink, sigaction, raise.
void OnStopSignal(int signal) {
    ListedTemporary::RemoveAll();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    // Held back until the handler returns, then it ends the program.
    ::raise(signal);
}

}  // namespace

void RemoveTemporariesOnStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // A second stop signal waits for the first one's removals.
    action.sa_mask = StopSignalSet();
    for (const int s : kStopSignals) {
        // A signal ignored from the start (SIGHUP under nohup) stays ignored.
        struct sigaction current {};
        if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
}

StopSignalsHeld::StopSignalsHeld() {
    const sigset_t set = StopSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

ListedTemporary::~ListedTemporary() {
    if (!listed_) return;
    const StopSignalsHeld held;
    Unlist();
}

void ListedTemporary::RemoveAll() {
    for (const ListedTemporary* t = g_listed; t; t = t->next_) ::unlink(t->name_.c_str());
}

void ListedTemporary::List(const std::string& name) {
    Unlist();
    name_ = name;
    next_ = g_listed;
    g_listed = this;
    listed_ = true;
}

void ListedTemporary::Unlist() {
    if (!listed_) return;
    for (ListedTemporary** link = &g_listed; *link; link = &(*link)->next_)
        if (*link == this) {
            *link = next_;
            break;
        }
    listed_ = false;
}

}  // namespace moviemaker

#pragma once
// Temporary files that a stop signal must not leave behind. The atomic
// writes (AtomicFile.h) list theirs here while they exist; once
// RemoveTemporariesOnStopSignals has run, SIGINT, SIGTERM and SIGHUP remove
// the listed files before they end the program.

#include <signal.h>

#include <string>

namespace moviemaker {

// Installs the handlers, except for a signal that is ignored (as nohup
// ignores SIGHUP), which stays so. A stop signal then removes the listed
// files and ends the program as its default action would.
void RemoveTemporariesOnStopSignals();

// Holds the stop signals back while it lives, so that a temporary file is
// never made, moved or removed without the list following in the same step.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// One listed file. List and Unlist only while StopSignalsHeld, and from one
// thread: the handler reads the list and must never see it half changed.
class ListedTemporary {
public:
    ListedTemporary() = default;
    ~ListedTemporary();
    ListedTemporary(const ListedTemporary&) = delete;
    ListedTemporary& operator=(const ListedTemporary&) = delete;

    void List(const std::string& name);
    // Takes the file off the list (it has been renamed or removed); nothing
    // when it is not listed.
    void Unlist();

    // Removes every listed file, with async-signal-safe calls only.
    static void RemoveAll();

private:
    std::string name_;
    bool listed_ = false;
    ListedTemporary* next_ = nullptr;
};

}  // namespace moviemaker

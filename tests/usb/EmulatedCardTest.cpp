// The real libk8055d.so, bound by the player's own lookup, driving cards on a
// USB bus that umockdev emulates: what the player's card operations put on
// the bus, and what the library answers, as cards come and go.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EmulatedCards.h"
#include "card/CardOperations.h"
#include "card/K8055dLibrary.h"

namespace usbtest {
namespace {

// One step of a row: a card plugged or pulled, what the player does, or a
// look at what the library did.
struct Step {
    enum Kind {
        Plug, Unplug, Open, Column, Digital, WriteUntilReport, WriteFor,
        Unload,   // the library unloaded, as at the player's exit; no library step after it
        TimeOut,  // how long the report cancelled last waited, as "time-out within 40..500 ms" or the figure
        Stderr,   // what the library wrote on standard error since the last look, as "stderr: " lines
    } kind;
    int a = 0;          // address, the column's word, or milliseconds of writes
    CardTraits traits = {};  // for Plug
};

Step PlugCard(int address, CardTraits traits = {}) { return {Step::Plug, address, traits}; }

struct Row {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;  // the bus's log, and "= n" for each OpenDevice answer
};

// The column as the movie's rows give it to the card operations: bit k of the word in row k.
std::string ColumnOf(int word) {
    std::string bits;
    for (int k = 0; k < 8; ++k) bits += (word >> k) & 1 ? '1' : '0';
    return bits;
}

// The reports one column step puts on the card's OUT endpoint: the column, the
// strobe up on channel 1 then 2, down on 1 then 2, and all digital outputs off.
std::vector<std::string> ColumnReports(const std::string& card, int word) {
    char w[3];
    std::snprintf(w, sizeof w, "%02X", word);
    const std::string d = w;
    return {card + ": 05 " + d + " 00 00 00 00 00 00", card + ": 05 " + d + " FF 00 00 00 00 00",
            card + ": 05 " + d + " FF FF 00 00 00 00", card + ": 05 " + d + " 00 FF 00 00 00 00",
            card + ": 05 " + d + " 00 00 00 00 00 00", card + ": 05 00 00 00 00 00 00 00"};
}

std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Writes, a few milliseconds apart, for `ms` milliseconds or until `done`;
// whether `done` came.
bool WriteFor(card::CardLibrary& library, int ms, const std::function<bool()>& done = [] { return false; }) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        library.WriteAllDigital(0x0F);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// Standard error, into a file of its own while this lives.
class StderrCapture {
public:
    StderrCapture() {
        // Written through one open file and read through another, so that
        // the writes do not move the reader's position.
        char path[] = "/tmp/stderr-XXXXXX";
        const int written = mkstemp(path);
        reader_ = std::fopen(path, "r");
        unlink(path);
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(written, STDERR_FILENO);
        close(written);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        std::fclose(reader_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // The lines written since the last call, each as "stderr: " and the line.
    std::vector<std::string> Take() {
        std::fflush(stderr);
        std::vector<std::string> lines;
        std::string line;
        for (int c; (c = std::fgetc(reader_)) != EOF;) {
            if (c != '\n') line += static_cast<char>(c);
            else lines.push_back("stderr: " + std::exchange(line, {}));
        }
        if (!line.empty()) lines.push_back("stderr: " + line);
        std::clearerr(reader_);
        return lines;
    }

private:
    std::FILE* reader_ = nullptr;
    int saved_ = -1;
};

// The time-out of the report cancelled last, within the bounds a slow bus
// and a hung card call for, or its figure.
std::string TimeOutSeen(EmulatedCards& bus) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bus.LastCancelledAfter()).count();
    if (ms >= 40 && ms <= 500) return "time-out within 40..500 ms";
    return "time-out of " + std::to_string(ms) + " ms";
}

// Writes until a report reaches the card at the address; gives up after
// three seconds, far beyond the library's one-second rest, and says so in
// the log.
void WriteUntilReport(EmulatedCards& bus, card::CardLibrary& library, int address, std::vector<std::string>& log) {
    if (!WriteFor(library, 3000, [&] { return bus.GotReport(address); }))
        log.push_back("no report reached card " + std::to_string(address) + " within 3 s of writes");
}

void RunRows(const std::vector<Row>& rows) {
    ASSERT_TRUE(EmulatedCards::Emulating()) << "run under umockdev-wrapper";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Only rows that look at standard error take it, so that nothing
        // else written there (a sanitizer's report) is lost.
        std::optional<StderrCapture> stderrLines;
        for (const auto& step : row.steps)
            if (step.kind == Step::Stderr && !stderrLines) stderrLines.emplace();
        EmulatedCards bus;
        std::optional<card::K8055dLibrary> library(std::in_place);  // loaded from beside this program
        std::string loadedPath;
        std::vector<std::string> log;
        for (const auto& step : row.steps) {
            std::string answer;
            if (!library && step.kind != Step::Stderr && step.kind != Step::Unplug) FAIL() << "a step after Unload";
            switch (step.kind) {
            case Step::Plug: bus.Plug(step.a, step.traits); break;
            case Step::Unplug: bus.Unplug(step.a); break;
            case Step::Open: answer = "= " + std::to_string(library->OpenDevice(step.a)); break;
            case Step::Column:
                card::WriteColumn(*library, ColumnOf(step.a));
                card::StrobeHigh(*library);
                card::StrobeLow(*library);
                card::WriteColumn(*library, "00000000");
                break;
            case Step::Digital: library->WriteAllDigital(step.a); break;
            case Step::WriteUntilReport: WriteUntilReport(bus, *library, step.a, log); break;
            case Step::WriteFor: WriteFor(*library, step.a); break;
            case Step::Unload:
                loadedPath = library->LoadedPath();
                library.reset();
                break;
            case Step::TimeOut: answer = TimeOutSeen(bus); break;
            case Step::Stderr:
                for (auto& line : stderrLines->Take()) log.push_back(std::move(line));
                break;
            }
            for (auto& line : bus.TakeLog()) log.push_back(std::move(line));
            if (!answer.empty()) log.push_back(answer);
        }
        if (library) loadedPath = library->LoadedPath();
        EXPECT_EQ(log, row.expected);
        ASSERT_EQ(loadedPath, K8055D_LIBRARY_FILE) << "another card library answered";
    }
}

// OpenDevice finds the card whose jumpers give the address, and only that one.
TEST(EmulatedCard, OpenDeviceAnswersTheAddressOfACardPresent) {
    RunRows({
        {"no card", {{Step::Open, 0}, {Step::Open, 1}, {Step::Open, 2}, {Step::Open, 3}},
         {"= -1", "= -1", "= -1", "= -1"}},
        {"one card at 1",
         {PlugCard(1), {Step::Open, 0}, {Step::Open, 1}, {Step::Open, 2}, {Step::Open, 3}},
         {"= -1", "1: claim", "= 1", "= -1", "= -1"}},
        {"cards at 0, 2 and 3",
         {PlugCard(0), PlugCard(2), PlugCard(3), {Step::Open, 0}, {Step::Open, 1}, {Step::Open, 2}, {Step::Open, 3}},
         {"0: claim", "= 0", "= -1", "2: claim", "= 2", "3: claim", "= 3"}},
        // Devices with the products an address of 4 or -1 would ask for are there to be touched.
        {"addresses outside 0..3 answer -1 and touch no card",
         {PlugCard(0), PlugCard(1), PlugCard(2), PlugCard(3), PlugCard(4), PlugCard(-1), {Step::Open, 4},
          {Step::Open, -1}, {Step::Digital, 1}},
         {"= -1", "= -1"}},
        {"opening again releases the interface and claims it afresh",
         {PlugCard(2), {Step::Open, 2}, {Step::Open, 2}},
         {"2: claim", "= 2", "2: release", "2: claim", "= 2"}},
    });
}

// A kernel driver bound to the card gives the interface up while the card is
// open and gets it back when it closes; a card whose claim fails is left as found.
TEST(EmulatedCard, TakesTheInterfaceFromAKernelDriverAndGivesItBack) {
    RunRows({
        {"bound to usbhid",
         {PlugCard(1, {.kernelDriver = true}), {Step::Open, 1}, {Step::Digital, 3}, {Step::Open, 1}},
         {"1: detach usbhid", "1: claim", "= 1", "1: 05 03 00 00 00 00 00 00", "1: release", "1: attach usbhid",
          "1: detach usbhid", "1: claim", "= 1"}},
        {"busy: -1, nothing claimed, the kernel driver back",
         {PlugCard(3, {.kernelDriver = true, .busy = true}), {Step::Open, 3}, {Step::Digital, 1}},
         {"3: detach usbhid", "3: claim refused", "3: attach usbhid", "= -1"}},
        {"busy without a kernel driver",
         {PlugCard(0, {.busy = true}), {Step::Open, 0}, {Step::Digital, 1}},
         {"0: claim refused", "= -1"}},
        {"unloading the library releases the card and gives usbhid back",
         {PlugCard(1, {.kernelDriver = true}), {Step::Open, 1}, {Step::Digital, 3}, {Step::Unload}},
         {"1: detach usbhid", "1: claim", "= 1", "1: 05 03 00 00 00 00 00 00", "1: release", "1: attach usbhid"}},
        {"unloading the library releases every card it holds",
         {PlugCard(0), PlugCard(2, {.kernelDriver = true}), {Step::Open, 0}, {Step::Open, 2}, {Step::Unload}},
         {"0: claim", "= 0", "2: detach usbhid", "2: claim", "= 2", "2: release", "2: attach usbhid", "0: release"}},
    });
}

// What the player's card operations put on the OUT endpoint, report by report.
TEST(EmulatedCard, ColumnStepsReachTheCardOpenedLast) {
    RunRows({
        {"one column", {PlugCard(0), {Step::Open, 0}, {Step::Column, 0x15}},
         Cat({{"0: claim", "= 0"}, ColumnReports("0", 0x15)})},
        {"a frame's first columns, rows 5..7 never reach the card",
         {PlugCard(3), {Step::Open, 3}, {Step::Column, 0x1F}, {Step::Column, 0xE1}, {Step::Column, 0x00}},
         Cat({{"3: claim", "= 3"}, ColumnReports("3", 0x1F), ColumnReports("3", 0x01), ColumnReports("3", 0x00)})},
        {"before any open nothing is sent", {PlugCard(0), {Step::Column, 0x15}, {Step::Open, 0}}, {"0: claim", "= 0"}},
        {"two cards: only the one opened last gets reports",
         {PlugCard(0), PlugCard(2), {Step::Open, 0}, {Step::Open, 2}, {Step::Column, 0x0A}, {Step::Open, 0},
          {Step::Column, 0x05}},
         Cat({{"0: claim", "= 0", "2: claim", "= 2"}, ColumnReports("2", 0x0A), {"0: release", "0: claim", "= 0"},
              ColumnReports("0", 0x05)})},
        {"after a failed open nothing is sent",
         {PlugCard(0), {Step::Open, 0}, {Step::Open, 1}, {Step::Column, 0x15}},
         {"0: claim", "= 0", "= -1"}},
    });
}

// Unplugged during writes: one write fails, the rest are dropped without a
// hang; plugged in again, the card is used again without a click.
TEST(EmulatedCard, ACardPulledOutAndPluggedInIsUsedAgain) {
    RunRows({
        {"unplugged: the next write fails, later ones are dropped, OpenDevice answers -1",
         {PlugCard(0), {Step::Open, 0}, {Step::Column, 0x03}, {Step::Unplug, 0}, {Step::Digital, 5},
          {Step::Digital, 6}, {Step::Column, 0x07}, {Step::Open, 0}, {Step::Column, 0x07}},
         Cat({{"0: claim", "= 0"}, ColumnReports("0", 0x03), {"0: URB refused: unplugged", "= -1"}})},
        {"replugged at the same address: writes reach the new device without an OpenDevice",
         {PlugCard(0), {Step::Open, 0}, {Step::Digital, 1}, {Step::Unplug, 0}, {Step::Digital, 2}, {Step::Plug, 0},
          {Step::WriteUntilReport, 0}, {Step::Column, 0x11}, {Step::Open, 0}},
         Cat({{"0: claim", "= 0", "0: 05 01 00 00 00 00 00 00", "0: URB refused: unplugged", "0': claim",
               "0': 05 0F 00 00 00 00 00 00"},
              ColumnReports("0'", 0x11),
              {"0': release", "0': claim", "= 0"}})},
        {"replugged: OpenDevice reaches the new device at once",
         {PlugCard(2), {Step::Open, 2}, {Step::Unplug, 2}, {Step::Plug, 2}, {Step::Open, 2}, {Step::Digital, 4}},
         {"2: claim", "= 2", "2': claim", "= 2", "2': 05 04 00 00 00 00 00 00"}},
    });
}

// A report the card does not answer waits out the time-out, which leaves a
// slow bus several service slots and holds the player no longer than that;
// one lost report keeps the card, the second in a row drops it.
TEST(EmulatedCard, ACardThatDoesNotAnswerIsDroppedAtTheSecondTimeOut) {
    RunRows({
        {"one report unanswered: the card stays and takes the next",
         {PlugCard(0, {.unanswered = 1}), {Step::Open, 0}, {Step::Digital, 1}, {Step::TimeOut}, {Step::Digital, 2}},
         {"0: claim", "= 0", "0: 05 01 00 00 00 00 00 00", "0: URB cancelled", "time-out within 40..500 ms",
          "0: 05 02 00 00 00 00 00 00"}},
        {"a card that stops answering is dropped at the second time-out in a row",
         {PlugCard(1, {.unanswered = kEvery}), {Step::Open, 1}, {Step::Digital, 1}, {Step::Digital, 2},
          {Step::TimeOut}, {Step::Digital, 3}},
         {"1: claim", "= 1", "1: 05 01 00 00 00 00 00 00", "1: URB cancelled", "1: 05 02 00 00 00 00 00 00",
          "1: URB cancelled", "1: release", "time-out within 40..500 ms"}},
        {"after the drop, writes open the card again a second later, and only then",
         {PlugCard(1, {.unanswered = kEvery}), {Step::Open, 1}, {Step::Digital, 1}, {Step::WriteFor, 1700}},
         {"1: claim", "= 1", "1: 05 01 00 00 00 00 00 00", "1: URB cancelled", "1: 05 0F 00 00 00 00 00 00",
          "1: URB cancelled", "1: release", "1: claim", "1: 05 0F 00 00 00 00 00 00", "1: URB cancelled",
          "1: 05 0F 00 00 00 00 00 00", "1: URB cancelled", "1: release"}},
    });
}

// A stalled endpoint stays halted until the halt is cleared, across a close
// and an open; a report taken in part is a failed write.
TEST(EmulatedCard, AStallIsClearedAndAShortReportFails) {
    RunRows({
        {"a card that stalls once: the halt is cleared and the report goes again",
         {PlugCard(0, {.stalls = 1}), {Step::Open, 0}, {Step::Digital, 1}, {Step::Digital, 2}},
         {"0: claim", "= 0", "0: stall", "0: clear halt", "0: 05 01 00 00 00 00 00 00", "0: 05 02 00 00 00 00 00 00"}},
        {"stalled again after the clear: the card is dropped, and the reopen clears the halt it kept",
         {PlugCard(0, {.stalls = 2}), {Step::Open, 0}, {Step::Digital, 1}, {Step::Digital, 2},
          {Step::WriteUntilReport, 0}},
         {"0: claim", "= 0", "0: stall", "0: clear halt", "0: stall", "0: release", "0: claim", "0: stall",
          "0: clear halt", "0: 05 0F 00 00 00 00 00 00"}},
        {"a card that takes 4 of the 8 bytes: the write failed and the card is dropped",
         {PlugCard(2, {.shortReports = true}), {Step::Open, 2}, {Step::Digital, 1}, {Step::Digital, 2}},
         {"2: claim", "= 2", "2: 05 01 00 00 00 00 00 00", "2: took 4 of 8 bytes", "2: release"}},
    });
}

// A card the user may not open answers as missing, as the player's status
// line has it, and standard error says once which device node refused.
TEST(EmulatedCard, ACardWhoseNodeRefusesTheUserIsNamedOnce) {
    RunRows({
        {"refused: -1, and one line naming the node and what grants it",
         {PlugCard(0, {.denied = true}), {Step::Open, 0}, {Step::Open, 0}, {Step::Digital, 1}, {Step::Stderr}},
         {"= -1", "= -1",
          "stderr: libk8055d: card 0 is there, but its device node /dev/bus/usb/001/002 refuses this user "
          "(permission denied); the udev rule 60-k8055d.rules grants it to the user at the desk and to the group "
          "plugdev"}},
        {"a card missing, or one that opens, leaves standard error alone",
         {{Step::Open, 1}, PlugCard(1), {Step::Open, 1}, {Step::Open, 2}, {Step::Stderr}},
         {"= -1", "1: claim", "= 1", "= -1"}},
    });
}

// Where no udev daemon runs (a container given the bus), libusb hears of no
// card plugged in: an open that finds nothing while no card is open lists
// the bus afresh next time.
TEST(EmulatedCard, ACardPluggedInUnannouncedIsFoundByTheNextOpen) {
    RunRows({
        {"plugged in after an open found nothing",
         {{Step::Open, 0}, PlugCard(0, {.unannounced = true}), {Step::Open, 0}, {Step::Digital, 1}},
         {"= -1", "0: claim", "= 0", "0: 05 01 00 00 00 00 00 00"}},
        {"plugged in after the card there was pulled out",
         {PlugCard(3), {Step::Open, 3}, {Step::Unplug, 3}, {Step::Open, 3}, PlugCard(3, {.unannounced = true}),
          {Step::Open, 3}},
         {"3: claim", "= 3", "= -1", "3': claim", "= 3"}},
    });
}

}  // namespace
}  // namespace usbtest

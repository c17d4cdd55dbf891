// The real libk8055d.so, bound by the player's own lookup, driving cards on a
// USB bus that umockdev emulates: what the player's card operations put on
// the bus, and what the library answers, as cards come and go.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EmulatedCards.h"
#include "card/CardOperations.h"
#include "card/K8055dLibrary.h"

namespace usbtest {
namespace {

// One step of a row: a card plugged or pulled, or what the player does.
struct Step {
    enum Kind { Plug, Unplug, Open, Column, Digital, WriteUntilReport, WriteFor } kind;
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
        EmulatedCards bus;
        card::K8055dLibrary library;  // the library itself, loaded from beside this program
        std::vector<std::string> log;
        for (const auto& step : row.steps) {
            std::string answer;
            switch (step.kind) {
            case Step::Plug: bus.Plug(step.a, step.traits); break;
            case Step::Unplug: bus.Unplug(step.a); break;
            case Step::Open: answer = "= " + std::to_string(library.OpenDevice(step.a)); break;
            case Step::Column:
                card::WriteColumn(library, ColumnOf(step.a));
                card::StrobeHigh(library);
                card::StrobeLow(library);
                card::WriteColumn(library, "00000000");
                break;
            case Step::Digital: library.WriteAllDigital(step.a); break;
            case Step::WriteUntilReport: WriteUntilReport(bus, library, step.a, log); break;
            case Step::WriteFor: WriteFor(library, step.a); break;
            }
            for (auto& line : bus.TakeLog()) log.push_back(std::move(line));
            if (!answer.empty()) log.push_back(answer);
        }
        EXPECT_EQ(log, row.expected);
        ASSERT_EQ(library.LoadedPath(), K8055D_LIBRARY_FILE) << "another card library answered";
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
        {"addresses outside 0..3 answer -1 and touch no card",
         {PlugCard(0), PlugCard(1), PlugCard(2), PlugCard(3), {Step::Open, 4}, {Step::Open, -1}, {Step::Digital, 1}},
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
        {"a card that stops answering: the write times out and the card is dropped",
         {PlugCard(1, {.silent = true}), {Step::Open, 1}, {Step::Digital, 1}, {Step::Digital, 2}},
         {"1: claim", "= 1", "1: 05 01 00 00 00 00 00 00", "1: URB cancelled", "1: release"}},
        {"after a time-out, writes open the card again a second later, and only then",
         {PlugCard(1, {.silent = true}), {Step::Open, 1}, {Step::Digital, 1}, {Step::WriteFor, 1500}},
         {"1: claim", "= 1", "1: 05 01 00 00 00 00 00 00", "1: URB cancelled", "1: release", "1: claim",
          "1: 05 0F 00 00 00 00 00 00", "1: URB cancelled", "1: release"}},
    });
}

}  // namespace
}  // namespace usbtest

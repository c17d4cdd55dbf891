/*
 * Runs the driver against a bench of pretend cards and a hand-moved clock, and checks the exact
 * conversation between the two. Each test hands a table of rows to one runner, which builds a new
 * bench and driver for every row, plays its steps in order and compares the bench's log with the
 * expected text. Driver calls reach the bench through the transport interface, while plugging,
 * hanging and waiting change the bench or the clock directly and log nothing. The log is the only
 * thing checked, so a dropped write shows as an absent entry.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Driver.h"

namespace k8055d {
namespace {

// A bench of cards: the plugged ones answer Open, an unplugged one refuses
// writes, a hung one lets them time out. Every transport event lands in one
// log, so a row can state the whole conversation in order.
class FakeTransport final : public Transport {
public:
    // Looked up afresh at each open and each write, so pulling a card also affects a connection
    // that is already open.
    std::set<int> plugged;
    // Only writes look at this set: a hung card still opens, which lets a row reopen a silent card
    // and time it out again.
    std::set<int> hung;
    std::vector<std::string> log;

    // A refused open is logged before the null return, so rows can count the attempts that found
    // nothing as well as those that succeeded.
    std::unique_ptr<Connection> Open(int address) override {
        const bool answers = plugged.count(address) != 0;
        log.push_back("open " + std::to_string(address) + (answers ? "" : " refused"));
        if (!answers) return nullptr;
        return std::make_unique<FakeConnection>(*this, address);
    }

private:
    // Holds a reference to the bench, so the bench must outlive every connection the driver keeps.
    class FakeConnection final : public Connection {
    public:
        FakeConnection(FakeTransport& bench, int address) : bench_(bench), address_(address) {}
        // Closing is seen through destruction: the entry appears at the moment the driver lets go
        // of the connection, which lets rows check that a close comes before the reopen.
        ~FakeConnection() override { bench_.log.push_back("close " + std::to_string(address_)); }
        // A copy would log a second close for the same card when it was destroyed.
        FakeConnection(const FakeConnection&) = delete;
        FakeConnection& operator=(const FakeConnection&) = delete;

        // Logs the report bytes whatever the result, so a row also sees what a refused or
        // timed-out write tried to send.
        WriteResult Write(const Report& report) override {
            std::string entry = "write " + std::to_string(address_);
            for (const auto byte : report) {
                // Room for a space, two hex digits and the terminating zero: 200 becomes " C8".
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02X", byte);
                entry += hex;
            }
            // Tested before the hung set, so a card that is both hung and unplugged refuses rather
            // than times out. The row with a time-out followed by a refused write depends on this
            // order, as it never wakes the card before pulling it.
            if (bench_.plugged.count(address_) == 0) {
                bench_.log.push_back(entry + " refused");
                return WriteResult::Failed;
            }
            if (bench_.hung.count(address_) != 0) {
                bench_.log.push_back(entry + " timed out");
                return WriteResult::TimedOut;
            }
            bench_.log.push_back(entry);
            return WriteResult::Taken;
        }

    private:
        FakeTransport& bench_;
        int address_;
    };
};

// One step of a row: a library call, or a card being plugged or pulled.
struct Step {
    // The kind comes first so that a step can be written as a short brace list; operands left out
    // are 0, as b is in {Step::Digital, 1}.
    enum Kind { Open, Digital, Analog, Plug, Unplug, Hang, Wake, Wait } kind;
    int a = 0;  // address, word, channel, or milliseconds to wait
    int b = 0;
};

// The plugged set is only the state at the start, and no card is hung then; steps change both from
// there.
struct Row {
    const char* name;
    std::set<int> plugged;
    std::vector<Step> steps;
    std::vector<std::string> expected;  // transport events, and "= n" for each OpenDevice answer
};

// Nothing carries over between rows, neither outputs, open cards nor time. A mismatch is reported
// under the row's name and the remaining rows still run.
void RunRows(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the driver and so destroyed after it: connections still open at the end
        // of a row write their close entries into this log as the driver goes.
        FakeTransport bench;
        bench.plugged = row.plugged;
        // Time stands still unless a Wait step moves it, so rows test exact limits without
        // sleeping.
        Driver::Clock::time_point now{};
        // The clock function captures the variable by reference; a copy would leave the driver at
        // the starting time and no retry would ever fall due.
        Driver driver(bench, [&now] { return now; });
        for (const auto& step : row.steps) {
            switch (step.kind) {
            // The driver call finishes before its answer is appended, so the transport events it
            // causes stand ahead of the answer: "close 3", "open 3", "= 3". A reopen made by a
            // write has no such answer entry.
            case Step::Open: bench.log.push_back("= " + std::to_string(driver.OpenDevice(step.a))); break;
            case Step::Digital: driver.WriteAllDigital(step.a); break;
            case Step::Analog: driver.OutputAnalogChannel(step.a, step.b); break;
            case Step::Plug: bench.plugged.insert(step.a); break;
            case Step::Unplug: bench.plugged.erase(step.a); break;
            case Step::Hang: bench.hung.insert(step.a); break;
            case Step::Wake: bench.hung.erase(step.a); break;
            case Step::Wait: now += std::chrono::milliseconds(step.a); break;
            }
        }
        // Compared while the driver is still alive, so cards left open at the end of a row have no
        // close entry in the expected list.
        EXPECT_EQ(bench.log, row.expected);
    }
}

// Every call sends the whole report, carrying the outputs the others set last.
TEST(Driver, SendsEveryOutputWithEachCall) {
    // After the leading 05 come the word, channel 1 and channel 2. Levels 200 and 100 with word
    // 0x5A thus end as 05 5A C8 64. Out-of-range values wrap instead of saturating: 256 goes out
    // as 00, -1 as FF and 0x12345 as 45.
    RunRows({
        {"digital write keeps both analog levels",
         {0},
         {{Step::Open, 0}, {Step::Analog, 1, 200}, {Step::Analog, 2, 100}, {Step::Digital, 0x5A}},
         {"open 0", "= 0", "write 0 05 00 C8 00 00 00 00 00", "write 0 05 00 C8 64 00 00 00 00",
          "write 0 05 5A C8 64 00 00 00 00"}},
        {"analog write keeps the word and the other channel",
         {0},
         {{Step::Open, 0}, {Step::Digital, 0x31}, {Step::Analog, 2, 7}, {Step::Analog, 1, 9}, {Step::Analog, 2, 0}},
         {"open 0", "= 0", "write 0 05 31 00 00 00 00 00 00", "write 0 05 31 00 07 00 00 00 00",
          "write 0 05 31 09 07 00 00 00 00", "write 0 05 31 09 00 00 00 00 00"}},
        {"words go out as their low 8 bits",
         {1},
         {{Step::Open, 1}, {Step::Digital, 0x1FF}, {Step::Digital, -1}, {Step::Digital, 256}, {Step::Digital, 0x12345}},
         {"open 1", "= 1", "write 1 05 FF 00 00 00 00 00 00", "write 1 05 FF 00 00 00 00 00 00",
          "write 1 05 00 00 00 00 00 00 00", "write 1 05 45 00 00 00 00 00 00"}},
        {"levels go out as their low 8 bits, not clamped",
         {1},
         {{Step::Open, 1}, {Step::Analog, 1, 256}, {Step::Analog, 2, -1}, {Step::Analog, 1, 0x1FE}},
         {"open 1", "= 1", "write 1 05 00 00 00 00 00 00 00", "write 1 05 00 00 FF 00 00 00 00",
          "write 1 05 00 FE FF 00 00 00 00"}},
        {"channels other than 1 and 2 send nothing",
         {2},
         {{Step::Open, 2}, {Step::Analog, 0, 255}, {Step::Analog, 3, 255}, {Step::Analog, -1, 255}},
         {"open 2", "= 2"}},
    });
}

// Which card, if any, a write goes to.
TEST(Driver, WritesGoToTheCardOpenedLast) {
    // Opening a second card does not close the first; card 0 is closed only when it is opened
    // again. Outputs are kept per address and outlive the connection: card 0 gets word 0F, is
    // reopened later, and its next analog write sends 05 0F 11. A failed open of card 1 leaves
    // card 0 open, yet writes no longer go to it.
    RunRows({
        {"writes before any open send nothing",
         {0, 1, 2, 3},
         {{Step::Digital, 1}, {Step::Analog, 1, 1}},
         {}},
        {"opening an open card closes it and opens it afresh",
         {3},
         {{Step::Open, 3}, {Step::Open, 3}, {Step::Digital, 4}},
         {"open 3", "= 3", "close 3", "open 3", "= 3", "write 3 05 04 00 00 00 00 00 00"}},
        {"no card at the address answers -1 and later writes send nothing",
         {0},
         {{Step::Open, 2}, {Step::Digital, 1}},
         {"open 2 refused", "= -1"}},
        {"addresses outside 0..3 answer -1 without asking USB",
         {0, 1, 2, 3},
         {{Step::Open, 4}, {Step::Open, -1}, {Step::Digital, 1}},
         {"= -1", "= -1"}},
        {"a failed open leaves no current card",
         {0},
         {{Step::Open, 0}, {Step::Open, 1}, {Step::Digital, 1}, {Step::Open, 7}, {Step::Analog, 1, 1}},
         {"open 0", "= 0", "open 1 refused", "= -1", "= -1"}},
        {"each card keeps its own outputs",
         {0, 1},
         {{Step::Open, 0}, {Step::Digital, 0x0F}, {Step::Open, 1}, {Step::Analog, 2, 0x22},
          {Step::Open, 0}, {Step::Analog, 1, 0x11}, {Step::Open, 1}, {Step::Digital, 0xF0}},
         {"open 0", "= 0", "write 0 05 0F 00 00 00 00 00 00", "open 1", "= 1", "write 1 05 00 00 22 00 00 00 00",
          "close 0", "open 0", "= 0", "write 0 05 0F 11 00 00 00 00 00", "close 1", "open 1", "= 1",
          "write 1 05 F0 00 22 00 00 00 00"}},
    });
}

// A card pulled out: its handle goes, writes stay silent until the next open.
TEST(Driver, DropsACardThatRefusesAWrite) {
    // No row here waits, so the one-second retry never falls due and writes after the loss stay
    // silent. The refused value is still remembered: word 03 is refused, and after the reopen the
    // analog write sends 05 03 40 80.
    RunRows({
        {"refused write closes the card and later writes send nothing",
         {0},
         {{Step::Open, 0}, {Step::Unplug, 0}, {Step::Digital, 1}, {Step::Digital, 2}, {Step::Analog, 1, 3}},
         {"open 0", "= 0", "write 0 05 01 00 00 00 00 00 00 refused", "close 0"}},
        {"silent even when the card comes back, until it is opened again",
         {0},
         {{Step::Open, 0}, {Step::Unplug, 0}, {Step::Digital, 1}, {Step::Plug, 0}, {Step::Digital, 2}},
         {"open 0", "= 0", "write 0 05 01 00 00 00 00 00 00 refused", "close 0"}},
        {"reopening after the failure opens afresh and sends the outputs asked for",
         {0},
         {{Step::Open, 0}, {Step::Analog, 2, 0x80}, {Step::Unplug, 0}, {Step::Digital, 0x03}, {Step::Plug, 0},
          {Step::Open, 0}, {Step::Analog, 1, 0x40}},
         {"open 0", "= 0", "write 0 05 00 00 80 00 00 00 00", "write 0 05 03 00 80 00 00 00 00 refused", "close 0",
          "open 0", "= 0", "write 0 05 03 40 80 00 00 00 00"}},
        {"reopening while still unplugged answers -1",
         {0},
         {{Step::Open, 0}, {Step::Unplug, 0}, {Step::Digital, 1}, {Step::Open, 0}, {Step::Digital, 2}},
         {"open 0", "= 0", "write 0 05 01 00 00 00 00 00 00 refused", "close 0", "open 0 refused", "= -1"}},
        {"another open card stays open",
         {0, 1},
         {{Step::Open, 0}, {Step::Open, 1}, {Step::Unplug, 1}, {Step::Digital, 1}, {Step::Open, 0}, {Step::Digital, 2}},
         {"open 0", "= 0", "open 1", "= 1", "write 1 05 01 00 00 00 00 00 00 refused", "close 1", "close 0",
          "open 0", "= 0", "write 0 05 02 00 00 00 00 00 00"}},
    });
}

// A card lost at a write comes back by itself: the first write a second or more
// after the failure, or after the last open that found nothing, opens it again.
TEST(Driver, ReopensALostCardAtMostOnceASecond) {
    // In the second row the loss is at 0 ms. Writes at 1000 and 2000 ms each try an open and are
    // refused; those at 1500, 1999 and 2999 ms try nothing. The write at 3000 ms finds the card
    // and sends 05 04 FF 07, made of the word and level set while it was away. In the third row
    // the second loss, at 1010 ms, starts a new rest that ends at 2010 ms.
    RunRows({
        {"a write a second after the failure opens the card again and goes to it",
         {0},
         {{Step::Open, 0}, {Step::Unplug, 0}, {Step::Digital, 1}, {Step::Plug, 0}, {Step::Wait, 999},
          {Step::Digital, 2}, {Step::Wait, 1}, {Step::Digital, 3}, {Step::Digital, 4}},
         {"open 0", "= 0", "write 0 05 01 00 00 00 00 00 00 refused", "close 0", "open 0",
          "write 0 05 03 00 00 00 00 00 00", "write 0 05 04 00 00 00 00 00 00"}},
        {"a card still missing is asked once a second, and gets what was asked meanwhile",
         {0},
         {{Step::Open, 0}, {Step::Unplug, 0}, {Step::Digital, 1}, {Step::Wait, 1000}, {Step::Digital, 2},
          {Step::Wait, 500}, {Step::Analog, 2, 7}, {Step::Wait, 499}, {Step::Digital, 3}, {Step::Wait, 1},
          {Step::Digital, 4}, {Step::Plug, 0}, {Step::Wait, 999}, {Step::Analog, 1, 9}, {Step::Wait, 1},
          {Step::Analog, 1, 255}},
         {"open 0", "= 0", "write 0 05 01 00 00 00 00 00 00 refused", "close 0", "open 0 refused", "open 0 refused",
          "open 0", "write 0 05 04 FF 07 00 00 00 00"}},
        {"a card lost again after its reopen rests another second",
         {0},
         {{Step::Open, 0}, {Step::Unplug, 0}, {Step::Digital, 1}, {Step::Plug, 0}, {Step::Wait, 1000},
          {Step::Digital, 2}, {Step::Unplug, 0}, {Step::Wait, 10}, {Step::Digital, 3}, {Step::Plug, 0},
          {Step::Wait, 10}, {Step::Digital, 4}, {Step::Wait, 990}, {Step::Digital, 5}},
         {"open 0", "= 0", "write 0 05 01 00 00 00 00 00 00 refused", "close 0", "open 0",
          "write 0 05 02 00 00 00 00 00 00", "write 0 05 03 00 00 00 00 00 00 refused", "close 0", "open 0",
          "write 0 05 05 00 00 00 00 00 00"}},
        {"an OpenDevice elsewhere ends the retries of the lost card",
         {0, 1},
         {{Step::Open, 1}, {Step::Unplug, 1}, {Step::Digital, 1}, {Step::Open, 0}, {Step::Plug, 1},
          {Step::Wait, 2000}, {Step::Digital, 2}},
         {"open 1", "= 1", "write 1 05 01 00 00 00 00 00 00 refused", "close 1", "open 0", "= 0",
          "write 0 05 02 00 00 00 00 00 00"}},
        {"a card an OpenDevice did not find is not retried by writes",
         {0},
         {{Step::Open, 0}, {Step::Unplug, 0}, {Step::Open, 0}, {Step::Plug, 0}, {Step::Wait, 2000},
          {Step::Digital, 1}},
         {"open 0", "= 0", "close 0", "open 0 refused", "= -1"}},
    });
}

// A report lost on a slow bus keeps the card; a card that stays silent is
// closed at its second time-out in a row, and rests like a refusing one.
TEST(Driver, ClosesACardAtItsSecondTimeOutInARow) {
    // A timed-out report is not sent again by itself; the next write carries the current outputs.
    // Only consecutive time-outs count, so a taken write, an OpenDevice or a reopen after the rest
    // each allows one more time-out before the card is closed. In the last row the card stays hung
    // throughout, and after its reopen it takes two further time-outs to close it.
    RunRows({
        {"one time-out keeps the card, and the next write goes to it",
         {0},
         {{Step::Open, 0}, {Step::Hang, 0}, {Step::Digital, 1}, {Step::Wake, 0}, {Step::Digital, 2}},
         {"open 0", "= 0", "write 0 05 01 00 00 00 00 00 00 timed out", "write 0 05 02 00 00 00 00 00 00"}},
        {"two in a row close it; later writes are dropped until it has rested",
         {0},
         {{Step::Open, 0}, {Step::Hang, 0}, {Step::Digital, 1}, {Step::Digital, 2}, {Step::Digital, 3},
          {Step::Wake, 0}, {Step::Wait, 999}, {Step::Digital, 4}, {Step::Wait, 1}, {Step::Digital, 5}},
         {"open 0", "= 0", "write 0 05 01 00 00 00 00 00 00 timed out", "write 0 05 02 00 00 00 00 00 00 timed out",
          "close 0", "open 0", "write 0 05 05 00 00 00 00 00 00"}},
        {"a taken write between two time-outs starts the count again",
         {1},
         {{Step::Open, 1}, {Step::Hang, 1}, {Step::Digital, 1}, {Step::Wake, 1}, {Step::Digital, 2}, {Step::Hang, 1},
          {Step::Digital, 3}, {Step::Wake, 1}, {Step::Digital, 4}},
         {"open 1", "= 1", "write 1 05 01 00 00 00 00 00 00 timed out", "write 1 05 02 00 00 00 00 00 00",
          "write 1 05 03 00 00 00 00 00 00 timed out", "write 1 05 04 00 00 00 00 00 00"}},
        {"a time-out then a refused write closes it at once",
         {2},
         {{Step::Open, 2}, {Step::Hang, 2}, {Step::Digital, 1}, {Step::Unplug, 2}, {Step::Digital, 2},
          {Step::Digital, 3}},
         {"open 2", "= 2", "write 2 05 01 00 00 00 00 00 00 timed out", "write 2 05 02 00 00 00 00 00 00 refused",
          "close 2"}},
        {"an open starts the count again",
         {3},
         {{Step::Open, 3}, {Step::Hang, 3}, {Step::Digital, 1}, {Step::Open, 3}, {Step::Digital, 2}},
         {"open 3", "= 3", "write 3 05 01 00 00 00 00 00 00 timed out", "close 3", "open 3", "= 3",
          "write 3 05 02 00 00 00 00 00 00 timed out"}},
        {"a reopen after the rest starts the count again",
         {0},
         {{Step::Open, 0}, {Step::Hang, 0}, {Step::Digital, 1}, {Step::Digital, 2}, {Step::Wait, 1000},
          {Step::Digital, 3}, {Step::Digital, 4}},
         {"open 0", "= 0", "write 0 05 01 00 00 00 00 00 00 timed out", "write 0 05 02 00 00 00 00 00 00 timed out",
          "close 0", "open 0", "write 0 05 03 00 00 00 00 00 00 timed out",
          "write 0 05 04 00 00 00 00 00 00 timed out", "close 0"}},
    });
}

// Every open asks the device afresh, whatever the handle held from before says.
TEST(Driver, OpenAsksTheDeviceEveryTime) {
    // The old handle is closed before the device is asked, so "close 0" precedes even a refused
    // open. The last row unplugs and replugs without a write between, leaving the driver no sign
    // of the change; the close and open pair shows that it does not reuse the old handle.
    RunRows({
        {"open, unplug, open, replug, open",
         {0},
         {{Step::Open, 0}, {Step::Unplug, 0}, {Step::Open, 0}, {Step::Digital, 1}, {Step::Plug, 0}, {Step::Open, 0},
          {Step::Digital, 2}},
         {"open 0", "= 0", "close 0", "open 0 refused", "= -1", "open 0", "= 0",
          "write 0 05 02 00 00 00 00 00 00"}},
        {"unplugged without a write in between: the open answers -1",
         {2},
         {{Step::Open, 2}, {Step::Digital, 5}, {Step::Unplug, 2}, {Step::Open, 2}, {Step::Analog, 1, 9}},
         {"open 2", "= 2", "write 2 05 05 00 00 00 00 00 00", "close 2", "open 2 refused", "= -1"}},
        {"replugged: the first write after the open reaches the new device",
         {1},
         {{Step::Open, 1}, {Step::Unplug, 1}, {Step::Plug, 1}, {Step::Open, 1}, {Step::Digital, 3}},
         {"open 1", "= 1", "close 1", "open 1", "= 1", "write 1 05 03 00 00 00 00 00 00"}},
    });
}

}  // namespace
}  // namespace k8055d

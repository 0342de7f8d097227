// The position between a player's reads, on a clock the test sets.
#include "hosts/desktop/position_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Status = PositionClock::Status;

// Replays small scripts of events on a PositionClock and checks the position it reports. The
// helper functions build the events, a case lists them in time order, and the loop in the first
// test hands each one to the clock with its own time. No real time passes, so the results are
// exact. The second test asks only whether the clock is running.
struct Event {
    enum Kind { Read, Status, Rate, Expect } kind;
    std::chrono::milliseconds at;  // since the start of the case
    double value;                  // microseconds, a status, a rate, or the expected ms
};

struct Case {
    std::string name;
    std::vector<Event> events;
};

// Takes microseconds, while Expect takes milliseconds: a read of 5'000'000 is expected as 5000.
Event Read(std::chrono::milliseconds at, double us) {
    return {Event::Read, at, us};
}
// The status travels as a double like the other values and is cast back when the event is
// replayed.
Event SetStatus(std::chrono::milliseconds at, Status s) {
    return {Event::Status, at, static_cast<double>(s)};
}
Event Rate(std::chrono::milliseconds at, double rate) {
    return {Event::Rate, at, rate};
}
Event Expect(std::chrono::milliseconds at, double ms) {
    return {Event::Expect, at, ms};
}

// Two cases need some arithmetic. After a pause at 1500 ms and a resume at 10000 ms, the time
// 10400 ms gives 1500 + 400 = 1900, so the pause itself adds nothing. A read of -2 seconds shows
// as 0 at first but is not stored as 0: 2500 ms later the position is -2000 + 2500 = 500.
TEST(PositionClock, RunsFromTheLastReadAtTheRateOnlyWhilePlaying) {
    // In the rate case the first 1000 ms at 2.0 give 2000, and the next 2000 ms at 0.5 add 1000,
    // which makes 3000. Applying the new rate to the whole run would give 1500.
    const std::vector<Case> cases = {
        {"a stopped clock stands at its last read",
         {Read(0ms, 5'000'000), Expect(0ms, 5000), Expect(3000ms, 5000)}},
        {"playing interpolates between reads",
         {SetStatus(0ms, Status::Playing), Read(0ms, 1'000'000), Expect(250ms, 1250),
          Expect(1999ms, 2999)}},
        {"a read replaces the interpolated position",
         {SetStatus(0ms, Status::Playing), Read(0ms, 1'000'000), Read(1000ms, 1'900'000),
          Expect(1100ms, 2000)}},
        {"a jump backwards moves the clock back at once",
         {SetStatus(0ms, Status::Playing), Read(0ms, 60'000'000), Read(500ms, 2'000'000),
          Expect(500ms, 2000), Expect(700ms, 2200)}},
        {"pause keeps the position reached and resuming runs on from it",
         {SetStatus(0ms, Status::Playing), Read(0ms, 0), SetStatus(1500ms, Status::Paused),
          Expect(1500ms, 1500), Expect(9000ms, 1500), SetStatus(10000ms, Status::Playing),
          Expect(10400ms, 1900)}},
        {"a read while paused does not start the clock",
         {SetStatus(0ms, Status::Paused), Read(100ms, 7'000'000), Expect(5000ms, 7000)}},
        {"stop freezes the clock like pause",
         {SetStatus(0ms, Status::Playing), Read(0ms, 0), SetStatus(800ms, Status::Stopped),
          Expect(2000ms, 800)}},
        {"the rate scales the run and a change applies from then on",
         {SetStatus(0ms, Status::Playing), Read(0ms, 0), Rate(0ms, 2.0), Expect(1000ms, 2000),
          Rate(1000ms, 0.5), Expect(3000ms, 3000)}},
        {"a zero rate stands still",
         {SetStatus(0ms, Status::Playing), Read(0ms, 4'000'000), Rate(0ms, 0.0),
          Expect(1000ms, 4000)}},
        {"a negative read counts as the start",
         {SetStatus(0ms, Status::Playing), Read(0ms, -2'000'000), Expect(0ms, 0),
          Expect(2500ms, 500)}},
        {"microseconds are cut, not rounded, to milliseconds",
         {Read(0ms, 1'999'999), Expect(0ms, 1999)}},
    };
    // Starts an hour past the epoch of the time type, so a position computed from the absolute
    // time instead of the elapsed time would be far off.
    const PositionClock::Time start{std::chrono::hours(1)};
    for (const Case& c : cases) {
        // Each case gets a new clock. The cases that set no status rely on it not playing from the
        // start.
        PositionClock clock;
        for (const Event& e : c.events) {
            const PositionClock::Time now = start + e.at;
            switch (e.kind) {
                case Event::Read:
                    // The cast is exact because the reads are whole numbers, so the cut from
                    // 1'999'999 to 1999 happens in the clock and not here.
                    clock.Set(std::chrono::microseconds(static_cast<long long>(e.value)), now);
                    break;
                case Event::Status:
                    clock.SetStatus(static_cast<Status>(e.value), now);
                    break;
                case Event::Rate:
                    clock.SetRate(e.value, now);
                    break;
                case Event::Expect:
                    EXPECT_EQ(clock.PositionMs(now), static_cast<long long>(e.value))
                        << c.name << " at " << e.at.count() << " ms";
                    break;
            }
        }
    }
}

TEST(PositionClock, RunsOnlyWhilePlayingForward) {
    PositionClock clock;
    // One instant serves for all calls, since running depends on the status and the rate and not
    // on elapsed time.
    const PositionClock::Time now{};
    EXPECT_FALSE(clock.Running());
    clock.SetStatus(Status::Playing, now);
    EXPECT_TRUE(clock.Running());
    // Still playing, but at rate zero the position cannot advance, so the clock does not count as
    // running.
    clock.SetRate(0.0, now);
    EXPECT_FALSE(clock.Running());
    // The rate goes back to 1.0 first, so that the pause alone accounts for the last result.
    clock.SetRate(1.0, now);
    clock.SetStatus(Status::Paused, now);
    EXPECT_FALSE(clock.Running());
}

}  // namespace

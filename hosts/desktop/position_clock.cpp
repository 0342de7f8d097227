/*
 * Keeps a base position with the time it held and extrapolates from that pair on demand, so a
 * change of status or rate first moves the base to now.
 */
#include "hosts/desktop/position_clock.h"

#include <algorithm>

void PositionClock::Set(std::chrono::microseconds position, Time now) {
    baseUs_ = static_cast<double>(position.count());
    baseTime_ = now;
}

void PositionClock::SetStatus(Status status, Time now) {
    // Comes before status_ changes: from 1000 ms, a pause 500 ms later at rate 1.0 stores 1500 ms;
    // afterwards Running() would be false and the 500 ms lost.
    baseUs_ = PositionUs(now);
    baseTime_ = now;
    status_ = status;
}

void PositionClock::SetRate(double rate, Time now) {
    baseUs_ = PositionUs(now);
    baseTime_ = now;
    rate_ = rate;
}

double PositionClock::PositionUs(Time now) const {
    if (!Running()) return baseUs_;
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - baseTime_);
    return baseUs_ + rate_ * static_cast<double>(elapsed.count());
}

std::int64_t PositionClock::PositionMs(Time now) const {
    return static_cast<std::int64_t>(std::max(0.0, PositionUs(now)) / 1000.0);
}

// The player's position between reads. A player tells its position only when asked
// and announces only jumps, so between reads the position runs on from the last one
// at the player's rate while it plays and stands still otherwise.
#pragma once

#include <chrono>
#include <cstdint>

class PositionClock {
  public:
    using Time = std::chrono::steady_clock::time_point;
    enum class Status { Stopped, Paused, Playing };

    // The position the player gave (a read or a jump), as of now.
    void Set(std::chrono::microseconds position, Time now);
    // Changes keep the position reached so far and apply from now on.
    void SetStatus(Status status, Time now);
    void SetRate(double rate, Time now);

    // Milliseconds into the song at now; never negative.
    std::int64_t PositionMs(Time now) const;
    Status status() const { return status_; }
    // Whether the position moves: playing at a positive rate.
    bool Running() const { return status_ == Status::Playing && rate_ > 0; }

  private:
    double PositionUs(Time now) const;

    double baseUs_ = 0;  // the position at baseTime_
    Time baseTime_{};
    Status status_ = Status::Stopped;
    double rate_ = 1.0;
};

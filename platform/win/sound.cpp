#include "platform/win/sound.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace win {

namespace {

void RingBell() {
    if (isatty(STDOUT_FILENO)) {
        const char bell = '\a';
        if (write(STDOUT_FILENO, &bell, 1) < 0) return;  // a lost bell is no loss
    }
}

}  // namespace

void Beep(unsigned frequency, unsigned durationMs) {
    (void)frequency;  // a terminal bell has no pitch
    RingBell();
    std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
}

void MessageBeep() {
    RingBell();
}

}  // namespace win

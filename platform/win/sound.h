// Beep and MessageBeep: the terminal's bell when the program writes to one,
// otherwise silence; Beep still takes its time, as the speaker did.
#pragma once

namespace win {

void Beep(unsigned frequency, unsigned durationMs);
void MessageBeep();

}  // namespace win

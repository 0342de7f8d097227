// The keys of the terminal view. While the view shows the lyric window and standard
// input is a terminal, each key is read as it is typed, without echo: "+" and "-"
// shift the lyric by half a second, "s" stores the timing, "q" ends the program as
// Ctrl-C does. The terminal gets its mode back when the reading stops, and on the
// signals that would end the program while it keeps their default action.
#pragma once

#include <termios.h>

#include <thread>

#include "platform/win/types.h"

// The window command a key stands for; 0 for none.
int TerminalKeyCommand(char key);

class TerminalKeys {
  public:
    // Reads nothing unless standard input is a terminal this process may read now
    // (none of a background job's).
    explicit TerminalKeys(HWND dialog);
    ~TerminalKeys();
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    bool reading() const { return reader_.joinable(); }

  private:
    void Read();

    HWND dialog_;
    int stop_[2] = {-1, -1};  // a pipe: a byte in it ends the reading
    termios saved_{};
    std::thread reader_;
};

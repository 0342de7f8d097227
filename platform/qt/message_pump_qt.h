// Qt's event loop and the window table's queue sharing the Qt thread. While a hold
// exists, the thread's waits for messages run Qt's loop, and any Qt loop that runs on
// its own (the application's exec, or a nested one of a menu, a dialog or a message
// box) hands the table's messages and timers on, as a modal loop on Windows would.
// Only the innermost loop takes messages: a wait of the table's own running Qt's
// events gets its messages itself.
#pragma once

namespace win {

class QtMessagePumpHold {
  public:
    // On the Qt application's thread, which must have a Qt application.
    QtMessagePumpHold();
    ~QtMessagePumpHold();
    QtMessagePumpHold(const QtMessagePumpHold&) = delete;
    QtMessagePumpHold& operator=(const QtMessagePumpHold&) = delete;
};

}  // namespace win

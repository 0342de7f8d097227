// Qt's event loop and the window table's message queue sharing the main thread. Qt's
// loop runs the program and hands the queue's messages on as they arrive; a wait for
// messages inside the engine lets Qt handle its events meanwhile. SIGINT and SIGTERM
// end the loop.
#pragma once

#include <QObject>

#include <atomic>
#include <memory>

#include "platform/win/window_backend.h"

class QSocketNotifier;

class FollowEventLoop {
  public:
    FollowEventLoop();
    ~FollowEventLoop();
    FollowEventLoop(const FollowEventLoop&) = delete;
    FollowEventLoop& operator=(const FollowEventLoop&) = delete;

    // Runs until Quit, a signal or WM_QUIT; false when the signal pipe could not be made.
    bool Run();
    void Quit();

  private:
    static void Pump(void* context, int maxWaitMs);
    static void Wake(void* context);
    void HandOnMessages();

    QObject context_;  // calls queued from other threads run in its thread
    win::MessagePump pump_{};
    std::unique_ptr<QSocketNotifier> signals_;
    int pumpDepth_ = 0;
    bool handingOn_ = false;
    std::atomic<bool> handOnQueued_{false};
};

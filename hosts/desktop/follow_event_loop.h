// Qt's event loop and the window table's message queue sharing the main thread. Qt's
// loop runs the program and hands the queue's messages on as they arrive; a wait for
// messages inside the engine lets Qt handle its events meanwhile. SIGINT and SIGTERM
// end the loop.
#pragma once

#include <QObject>

#include <memory>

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
    QObject context_;  // receives the signal pipe's wake-ups
    std::unique_ptr<QSocketNotifier> signals_;
};

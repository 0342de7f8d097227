#include "platform/qt/message_pump_qt.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/window_backend.h"

namespace win {
namespace {

class Pump {
  public:
    Pump() {
        timers_.setSingleShot(true);
        QObject::connect(&timers_, &QTimer::timeout, &context_, [this] { Pass(); });
        // A pass skipped while a wait of the table's ran is made up for once a Qt loop
        // of its own (a menu's, the application's) goes idle above it.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &context_,
                             [this] {
                                 if (skipped_ && Mine(LoopLevel())) {
                                     skipped_ = false;
                                     Wake(this);
                                 }
                             });
        }
        pump_ = {&Pump::Wait, &Pump::Wake, this};
        SetThreadMessagePump(&pump_);
        // What arrived before has woken nobody.
        Wake(this);
    }
    ~Pump() { SetThreadMessagePump(nullptr); }

  private:
    // A wait of the table's: Qt's events meanwhile, at the loop level of the moment.
    static void Wait(void* context, int maxWaitMs) {
        auto* self = static_cast<Pump*>(context);
        self->busy_.push_back(LoopLevel());
        if (maxWaitMs > 0) {
            QTimer deadline;
            deadline.setSingleShot(true);
            deadline.start(maxWaitMs);
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        self->busy_.pop_back();
    }

    // Any thread. One queued pass takes every message waiting, and ends a wait in Qt.
    static void Wake(void* context) {
        auto* self = static_cast<Pump*>(context);
        if (self->passQueued_.exchange(true)) return;
        QMetaObject::invokeMethod(
            &self->context_, [self] { self->Pass(); }, Qt::QueuedConnection);
    }

    static int LoopLevel() { return QThread::currentThread()->loopLevel(); }

    // Whether a Qt loop at level runs with no wait or pass of the table's above it.
    bool Mine(int level) const { return level > (busy_.empty() ? 0 : busy_.back()); }

    void Pass() {
        passQueued_ = false;
        const int level = LoopLevel();
        // The wait below takes the messages and timers itself.
        if (!Mine(level)) {
            skipped_ = true;
            return;
        }
        HandOn(level);
        const int delay = NextTimerDelay();
        if (delay < 0) {
            timers_.stop();
        } else {
            timers_.start(delay);
        }
    }

    void HandOn(int level) {
        busy_.push_back(level);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // A wait of the table's below gets it once Qt's loops return to it;
                // without one, Qt's loops are what runs the program.
                if (busy_.size() > 1) {
                    PostQuitMessage(static_cast<int>(msg.wParam));
                } else {
                    QCoreApplication::exit(static_cast<int>(msg.wParam));
                }
                break;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        busy_.pop_back();
    }

    QObject context_;  // calls queued from other threads run in its thread
    QTimer timers_;    // the table's next timer
    MessagePump pump_{};
    std::vector<int> busy_;  // loop levels of the waits and passes in progress, innermost last
    std::atomic<bool> passQueued_{false};
    bool skipped_ = false;
};

int gHolds = 0;  // Qt thread only
std::unique_ptr<Pump> gPump;

}  // namespace

QtMessagePumpHold::QtMessagePumpHold() {
    if (gHolds++ == 0) gPump = std::make_unique<Pump>();
}

QtMessagePumpHold::~QtMessagePumpHold() {
    if (--gHolds == 0) gPump.reset();
}

}  // namespace win

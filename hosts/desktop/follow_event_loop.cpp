#include "hosts/desktop/follow_event_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>

#include "platform/win/message_queue.h"

namespace {

// Written by the signal handler, read in the loop: the only safe way out of a handler.
int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    ssize_t written = write(gSignalPipe[1], &byte, 1);
    (void)written;  // a full pipe already holds a wake-up
}

}  // namespace

FollowEventLoop::FollowEventLoop() {
    pump_ = {&FollowEventLoop::Pump, &FollowEventLoop::Wake, this};
}

FollowEventLoop::~FollowEventLoop() {
    win::SetThreadMessagePump(nullptr);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    signals_.reset();
    for (int& fd : gSignalPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

bool FollowEventLoop::Run() {
    if (gSignalPipe[0] < 0 && pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    signals_ = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(signals_.get(), &QSocketNotifier::activated, &context_, [this] {
        char bytes[16];
        while (read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        Quit();
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    win::SetThreadMessagePump(&pump_);
    // What arrived before the pump was there has woken nobody.
    HandOnMessages();
    QCoreApplication::exec();
    win::SetThreadMessagePump(nullptr);
    return true;
}

void FollowEventLoop::Quit() {
    QCoreApplication::quit();
}

void FollowEventLoop::Pump(void* context, int maxWaitMs) {
    auto* self = static_cast<FollowEventLoop*>(context);
    // Handing messages on runs inside Qt's loop, which goes on once it returns.
    if (self->handingOn_) return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    ++self->pumpDepth_;
    if (maxWaitMs > 0) {
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.start(maxWaitMs);
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
        dispatcher->processEvents(QEventLoop::AllEvents);
    }
    --self->pumpDepth_;
}

void FollowEventLoop::Wake(void* context) {
    auto* self = static_cast<FollowEventLoop*>(context);
    // One pass takes every message waiting; a posted call also ends a pump's wait.
    if (self->handOnQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        &self->context_, [self] { self->HandOnMessages(); }, Qt::QueuedConnection);
}

void FollowEventLoop::HandOnMessages() {
    if (handingOn_) return;
    handOnQueued_ = false;
    handingOn_ = true;
    MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) {
            // A wait of the engine's own ends on it too, and asks again at its end.
            if (pumpDepth_ > 0) {
                win::PostQuitMessage(static_cast<int>(msg.wParam));
            } else {
                Quit();
            }
            break;
        }
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    handingOn_ = false;
}

#include "hosts/desktop/follow_event_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "platform/qt/message_pump_qt.h"

namespace {

// Written by the signal handler, read in the loop: the only safe way out of a handler.
int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    ssize_t written = write(gSignalPipe[1], &byte, 1);
    (void)written;  // a full pipe already holds a wake-up
}

}  // namespace

FollowEventLoop::FollowEventLoop() = default;

FollowEventLoop::~FollowEventLoop() {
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
    win::QtMessagePumpHold pump;
    QCoreApplication::exec();
    return true;
}

void FollowEventLoop::Quit() {
    QCoreApplication::quit();
}

#include "platform/win/timer.h"

#include <algorithm>

#include "platform/win/message_queue.h"
#include "platform/win/window_state.h"

namespace win {

using detail::FindWindowLocked;
using detail::GetState;
using detail::Notify;
using detail::State;

DWORD GetTickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        detail::Clock::now().time_since_epoch());
    return static_cast<DWORD>(ms.count());
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    elapseMs = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    detail::ThreadQueue& q = detail::CurrentQueueLocked(state);
    if (hwnd) {
        detail::Window* w = FindWindowLocked(state, hwnd);
        if (!w || w->thread != q.thread) return 0;
    }
    auto due = detail::Clock::now() + std::chrono::milliseconds(elapseMs);
    for (auto& t : q.timers) {
        if (t.hwnd == hwnd && t.id == id && (hwnd || id)) {
            t.elapseMs = elapseMs;
            t.proc = proc;
            t.due = due;
            return hwnd ? (id ? id : 1) : id;
        }
    }
    if (!hwnd) id = state.nextThreadTimerId++;
    q.timers.push_back({hwnd, id, elapseMs, proc, due});
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    detail::ThreadQueue* q = &detail::CurrentQueueLocked(state);
    if (hwnd) {
        detail::Window* w = FindWindowLocked(state, hwnd);
        if (!w) return FALSE;
        q = detail::QueueOf(state, w->thread);
        if (!q) return FALSE;
    }
    return std::erase_if(q->timers,
                         [&](const detail::Timer& t) { return t.hwnd == hwnd && t.id == id; }) > 0
               ? TRUE
               : FALSE;
}

}  // namespace win

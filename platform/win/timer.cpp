/*
 * Keeps each thread's timers as entries in its queue, guarded by the shared state's mutex.
 * SetTimer adds or resets an entry, KillTimer erases it, and NextTimerDelay tells a loop how long
 * it may sleep. Turning a due entry into WM_TIMER is left to the code that reads the queue.
 */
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

namespace {

UINT_PTR AddTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    detail::ThreadQueue& q = detail::CurrentQueueLocked(state);
    if (hwnd) {
        detail::Window* w = FindWindowLocked(state, hwnd);
        if (!w || w->thread != q.thread) return 0;
    }
    auto due = detail::Clock::now() + std::chrono::milliseconds(elapseMs);
    for (auto& t : q.timers) {
        // A null window with id 0 never matches, so such a call makes a new timer each time. On a
        // match, period, procedure and due time start afresh in place.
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

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    elapseMs = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    UINT_PTR made = AddTimer(hwnd, id, elapseMs, proc);
    // A toolkit loop running instead of the queue's wait learns of the new due time.
    if (made) detail::WakePump(GetCurrentThreadId());
    return made;
}

// Milliseconds until the calling thread's earliest timer, -1 without timers and 0 when one is
// overdue. Rounding up keeps a sleeper from waking early: 0.4 ms left gives 1.
int NextTimerDelay() {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    const detail::ThreadQueue& q = detail::CurrentQueueLocked(state);
    if (q.timers.empty()) return -1;
    auto next = detail::Clock::time_point::max();
    for (const auto& t : q.timers) next = std::min(next, t.due);
    auto left = std::chrono::ceil<std::chrono::milliseconds>(next - detail::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, USER_TIMER_MAXIMUM));
}

// A window's timer sits in the queue of the window's thread, so another thread can end it; a timer
// without a window is found only by the thread that set it.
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

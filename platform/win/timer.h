// Timers that put WM_TIMER into the owning thread's queue. A window's timer belongs
// to the window's thread; a timer without a window to the thread that set it. The
// message is made when the thread looks for messages and nothing else waits, so a
// busy thread gets one WM_TIMER per timer, not a backlog.
#pragma once

#include "platform/win/messages.h"
#include "platform/win/types.h"

namespace win {

// Milliseconds since an arbitrary start, wrapping as Windows' counter does.
DWORD GetTickCount();

// The same window and id replace the timer. With a null window a new id is made
// (or id names an existing thread timer to reset). The period is brought into
// [USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM]. With a proc, DispatchMessage calls it
// instead of the window procedure. Returns the id, 0 on failure (another thread's
// window).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

}  // namespace win

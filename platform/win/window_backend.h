// The seam for a presentation back end (Qt): it shows the windows of the table and
// turns a person's input into messages. It learns of window changes through an
// observer and runs its own event loop inside the queue's waits through a pump.
#pragma once

#include "platform/win/types.h"

namespace win {

enum class WindowChange {
    Created,      // after WM_CREATE succeeded
    Destroying,   // before WM_DESTROY, or as its thread ends; the handle is still valid
    TextChanged,  // caption stored by WM_SETTEXT
    Shown,
    Hidden,
    Moved,           // position, size or WS_EX_TOPMOST
    Invalidated,     // InvalidateRect
    ContentChanged,  // a list box's or list view's items or selection, a button's check
    StateChanged,    // enabled, read-only, or the thread's focus came or went
};

// Called on the thread that made the change, after it, with no lock held, so it may
// call any window function. Calls on several threads may overlap.
typedef void (*WindowObserver)(void* context, HWND hwnd, WindowChange change);
// Installs the process's one observer (null removes it). Returns once no call of an
// observer is running on another thread, so the old context may be freed then; the
// thread handles messages sent to it while it waits. Called from inside the observer,
// it does not wait for the call it is in (nor for one of a thread doing the same at
// that moment, which would wait for it in turn): what those calls use must outlive them.
void SetWindowObserver(WindowObserver observer, void* context);

struct MessagePump {
    // Handles the toolkit's pending events, waiting at most maxWaitMs for one to
    // arrive (0: do not wait). Returns early when wake is called.
    void (*pump)(void* context, int maxWaitMs);
    // Called from any thread when a message arrives for the pumping thread, with no
    // lock held, so it may call any window function. It may come just before the
    // pump starts to wait; that wait must then end at once.
    void (*wake)(void* context);
    void* context;
};
// Installs the pump for the calling thread (null removes it). PeekMessage pumps
// once without waiting; GetMessage and WaitMessage wait in the pump. Returns once no
// wake of the old pump is running on another thread, so its context may be freed
// then; the thread handles messages sent to it while it waits.
void SetThreadMessagePump(const MessagePump* pump);

// Milliseconds until the calling thread's next timer falls due (0: one is due), -1
// when it has none: a toolkit running a loop of its own hands messages on by then.
// SetTimer wakes the thread's pump, so a timer set meanwhile is not missed.
int NextTimerDelay();

}  // namespace win

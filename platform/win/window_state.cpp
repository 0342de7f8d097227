/*
 * Keeps the one locked table of windows, thread queues and window classes, and the rules for
 * calling out of it. A thread's queue is made on first use and owned by a thread-local, whose
 * destructor takes the queue and the thread's windows out of the table. Back-end callbacks run
 * with the lock released but counted in a gate, so replacing one stores the new value first and
 * then waits for calls of the old one to end. Those waits go on handling messages sent by other
 * threads, so a callback that sends to the waiting thread can finish.
 */
#include "platform/win/window_state.h"

#include <unistd.h>

#include <algorithm>

#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace win {
namespace detail {

namespace {

// Removes the thread's queue when the thread ends: messages sent to it are answered
// with 0 so their senders stop waiting, and its windows leave the table (without
// messages: nothing could handle them any more).
void RetireQueue(ThreadQueue* queue) {
    State& state = GetState();
    std::vector<HWND> gone;
    {
        std::lock_guard lock(state.mutex);
        for (auto& [handle, window] : state.windows) {
            if (window.thread == queue->thread) gone.push_back(handle);
        }
    }
    // Notify takes the lock itself, which is why the handles were gathered first. The windows are
    // still in the table while the observer hears of them.
    for (HWND h : gone) Notify(h, WindowChange::Destroying);
    std::unique_lock lock(state.mutex);
    for (auto& item : queue->sent) {
        item->done = true;
        // The sender may have ended already, so its queue can be null. An answer not yet given
        // keeps its initial result of 0.
        if (ThreadQueue* sender = QueueOf(state, item->sender)) Wake(*sender);
    }
    queue->sent.clear();
    for (auto it = state.windows.begin(); it != state.windows.end();) {
        if (it->second.thread == queue->thread) {
            std::erase(state.topLevel, it->first);
            it = state.windows.erase(it);
        } else {
            ++it;
        }
    }
    // Windows of other threads may still list the erased ones as children.
    for (auto& [handle, window] : state.windows) {
        std::erase_if(window.children, [&](HWND c) { return !state.windows.contains(c); });
    }
    state.queues.erase(queue->thread);
    // Out of the table, the queue gets no new wake; one still running counts on it.
    queue->pump = MessagePump{};
    WaitForCalls(queue->pumpWakes, *queue, lock);
}

struct QueueOwner {
    std::unique_ptr<ThreadQueue> queue;
    // Runs before the unique_ptr member is destroyed, so the queue outlives the wait for pump
    // wakes that ends RetireQueue.
    ~QueueOwner() {
        if (queue) RetireQueue(queue.get());
    }
};

thread_local QueueOwner tQueue;

}  // namespace

State& GetState() {
    // Never destroyed: threads may still use windows while statics are torn down.
    static State& state = *new State;
    // Initialised once by the language's rule for local statics: other threads arriving here block
    // until the built-in classes are in, so filling them needs no lock.
    static bool classesReady = [] {
        auto builtIn = [](const char* name, WNDPROC proc) {
            state.classes.push_back({name, proc, 0, nullptr, true});
        };
        builtIn("Button", ButtonProc);
        builtIn("Static", DefWindowProc);
        builtIn("Edit", EditProc);
        builtIn("ListBox", ListBoxProc);
        builtIn("SysListView32", ListViewProc);
        builtIn("#32770", DefWindowProc);  // the dialog class
        return true;
    }();
    (void)classesReady;
    return state;
}

ThreadQueue& CurrentQueueLocked(State& state) {
    if (!tQueue.queue) {
        tQueue.queue = std::make_unique<ThreadQueue>();
        tQueue.queue->thread = GetCurrentThreadId();
        // The table holds a plain pointer; ownership stays with the thread-local, and RetireQueue
        // erases the entry before the queue is freed.
        state.queues[tQueue.queue->thread] = tQueue.queue.get();
    }
    return *tQueue.queue;
}

ThreadQueue& CurrentQueue() {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    return CurrentQueueLocked(state);
}

ThreadQueue* QueueOf(State& state, DWORD thread) {
    auto it = state.queues.find(thread);
    return it == state.queues.end() ? nullptr : it->second;
}

void Wake(ThreadQueue& queue) {
    queue.wakeup.notify_all();
}

void WakePump(DWORD thread) {
    State& state = GetState();
    std::unique_lock lock(state.mutex);
    ThreadQueue* queue = QueueOf(state, thread);
    if (!queue || !queue->pump.wake) return;
    // Copied because the owner may replace its pump once the lock is released. The count in
    // pumpWakes also keeps the queue alive until the wake returns.
    MessagePump pump = queue->pump;
    CallUnlocked(queue->pumpWakes, lock, [&] { pump.wake(pump.context); });
}

void EndCall(CallGate& gate, DWORD caller) {
    if (auto it = std::find(gate.callers.begin(), gate.callers.end(), caller);
        it != gate.callers.end()) {
        // Removes one entry only, so a thread's nested calls stay counted: ending a call of 7 in
        // {7, 7, 9} leaves {7, 9}.
        gate.callers.erase(it);
    }
    for (ThreadQueue* waiter : gate.waiters) Wake(*waiter);
}

void WaitForCalls(CallGate& gate, ThreadQueue& mine, std::unique_lock<std::mutex>& lock) {
    // A call whose thread waits here too can't end before that wait does: waiting
    // for it would never end. The caller's own calls are such calls.
    auto waiting = [&](DWORD thread) {
        return thread == mine.thread ||
               std::any_of(gate.waiters.begin(), gate.waiters.end(),
                           [&](const ThreadQueue* w) { return w->thread == thread; });
    };
    // With callers {5, 8} and thread 5 waiting, 8 is waited for until its call ends or it becomes
    // a waiter too.
    auto othersInside = [&] {
        return !std::all_of(gate.callers.begin(), gate.callers.end(), waiting);
    };
    if (!othersInside()) return;
    gate.waiters.push_back(&mine);
    // The waiters already here may now stop waiting for this thread's calls.
    for (ThreadQueue* waiter : gate.waiters) Wake(*waiter);
    while (othersInside()) WaitHandlingSent(mine, lock, Clock::time_point::max());
    std::erase(gate.waiters, &mine);
}

void WaitHandlingSent(ThreadQueue& mine, std::unique_lock<std::mutex>& lock,
                      Clock::time_point deadline) {
    if (!mine.sent.empty()) {
        lock.unlock();
        HandleSentMessages(mine);
        lock.lock();
    } else if (deadline == Clock::time_point::max()) {
        // A plain wait keeps the largest time point out of any clock arithmetic. Wakes may be
        // spurious, so callers test their condition again after each step.
        mine.wakeup.wait(lock);
    } else {
        mine.wakeup.wait_until(lock, deadline);
    }
}

Window* FindWindowLocked(State& state, HWND hwnd) {
    auto it = state.windows.find(hwnd);
    return it == state.windows.end() ? nullptr : &it->second;
}

void Notify(HWND hwnd, WindowChange change) {
    State& state = GetState();
    std::unique_lock lock(state.mutex);
    // Both are read under one lock, so the observer is never paired with another one's context.
    WindowObserver observer = state.observer;
    void* context = state.observerContext;
    if (!observer) return;
    CallUnlocked(state.observerCalls, lock, [&] { observer(context, hwnd, change); });
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    State& state = GetState();
    WNDPROC proc = nullptr;
    {
        std::lock_guard lock(state.mutex);
        if (Window* w = FindWindowLocked(state, hwnd)) proc = w->proc;
    }
    // The procedure runs without the lock, so it may itself call functions that take it.
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

bool SameText(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    // Equal only when both end together: "Edit" against "Edi" stops at i = 3 with a letter left
    // over, so it is false.
    return i == a.size() && b[i] == '\0';
}

}  // namespace detail

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(gettid());
}

void SetWindowObserver(WindowObserver observer, void* context) {
    detail::State& state = detail::GetState();
    std::unique_lock lock(state.mutex);
    state.observer = observer;
    state.observerContext = context;
    // Comes after the new observer is stored, so calls starting meanwhile already use the new one
    // and the wait has an end.
    detail::WaitForCalls(state.observerCalls, detail::CurrentQueueLocked(state), lock);
}

void SetThreadMessagePump(const MessagePump* pump) {
    detail::State& state = detail::GetState();
    std::unique_lock lock(state.mutex);
    detail::ThreadQueue& queue = detail::CurrentQueueLocked(state);
    // Null stores an empty pump, whose missing wake makes WakePump return early.
    queue.pump = pump ? *pump : MessagePump{};
    detail::WaitForCalls(queue.pumpWakes, queue, lock);
}

}  // namespace win

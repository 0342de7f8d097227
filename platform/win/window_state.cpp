#include "platform/win/window_state.h"

#include <unistd.h>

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
    for (HWND h : gone) Notify(h, WindowChange::Destroying);
    std::lock_guard lock(state.mutex);
    for (auto& item : queue->sent) {
        item->done = true;
        if (ThreadQueue* sender = QueueOf(state, item->sender)) Wake(*sender);
    }
    for (auto it = state.windows.begin(); it != state.windows.end();) {
        if (it->second.thread == queue->thread) {
            std::erase(state.topLevel, it->first);
            it = state.windows.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [handle, window] : state.windows) {
        std::erase_if(window.children, [&](HWND c) { return !state.windows.contains(c); });
    }
    state.queues.erase(queue->thread);
}

struct QueueOwner {
    std::unique_ptr<ThreadQueue> queue;
    ~QueueOwner() {
        if (queue) RetireQueue(queue.get());
    }
};

thread_local QueueOwner tQueue;

}  // namespace

State& GetState() {
    // Never destroyed: threads may still use windows while statics are torn down.
    static State& state = *new State;
    static bool classesReady = [] {
        auto builtIn = [](const char* name, WNDPROC proc) {
            state.classes.push_back({name, proc, 0, nullptr, true});
        };
        builtIn("Button", ButtonProc);
        builtIn("Static", DefWindowProc);
        builtIn("Edit", DefWindowProc);
        builtIn("ListBox", ListBoxProc);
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
    if (queue.pump.wake) queue.pump.wake(queue.pump.context);
}

Window* FindWindowLocked(State& state, HWND hwnd) {
    auto it = state.windows.find(hwnd);
    return it == state.windows.end() ? nullptr : &it->second;
}

void Notify(HWND hwnd, WindowChange change) {
    State& state = GetState();
    WindowObserver observer;
    void* context;
    {
        std::lock_guard lock(state.mutex);
        observer = state.observer;
        context = state.observerContext;
    }
    if (observer) observer(context, hwnd, change);
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    State& state = GetState();
    WNDPROC proc = nullptr;
    {
        std::lock_guard lock(state.mutex);
        if (Window* w = FindWindowLocked(state, hwnd)) proc = w->proc;
    }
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
    return i == a.size() && b[i] == '\0';
}

}  // namespace detail

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(gettid());
}

void SetWindowObserver(WindowObserver observer, void* context) {
    detail::State& state = detail::GetState();
    std::lock_guard lock(state.mutex);
    state.observer = observer;
    state.observerContext = context;
}

void SetThreadMessagePump(const MessagePump* pump) {
    detail::State& state = detail::GetState();
    std::lock_guard lock(state.mutex);
    detail::CurrentQueueLocked(state).pump = pump ? *pump : MessagePump{};
}

}  // namespace win

#include "platform/win/message_queue.h"

#include <algorithm>

#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win {

using detail::Clock;
using detail::FindWindowLocked;
using detail::GetState;
using detail::Notify;
using detail::State;
using detail::ThreadQueue;
using detail::Window;

namespace {

// Windows' limit too: a thread that never reads its queue can't grow it without end.
constexpr size_t kMaxPosted = 10000;
// Toolkit events may start a nested wait for messages, which pumps again; beyond
// this depth a wait only waits.
constexpr int kMaxPumpDepth = 8;
// A pump whose wake is lost still comes back this often.
constexpr int kMaxPumpWaitMs = 1000;

bool InRange(UINT msg, UINT filterMin, UINT filterMax) {
    return (filterMin == 0 && filterMax == 0) || (msg >= filterMin && msg <= filterMax);
}

// Whether a message for target passes the window filter; lock held.
bool PassesWindow(State& state, HWND filter, HWND target) {
    if (!filter) return true;
    if (filter == HWND_THREAD_ONLY) return target == nullptr;
    if (!target) return false;
    if (target == filter) return true;
    Window* w = FindWindowLocked(state, target);
    for (size_t guard = state.windows.size(); w && (w->style & WS_CHILD) && guard > 0; --guard) {
        if (w->parent == filter) return true;
        w = FindWindowLocked(state, w->parent);
    }
    return false;
}

MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    return m;
}

// Takes the next message the filter lets through, in Windows' order of priority:
// posted messages, then WM_QUIT, then WM_PAINT, then WM_TIMER. Lock held.
bool Retrieve(State& state, ThreadQueue& q, MSG* out, HWND filter, UINT filterMin, UINT filterMax,
              bool remove) {
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (it->message == WM_QUIT ||
            (PassesWindow(state, filter, it->hwnd) && InRange(it->message, filterMin, filterMax))) {
            *out = *it;
            if (remove) q.posted.erase(it);
            return true;
        }
    }
    if (q.quit) {
        *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove) q.quit = false;
        return true;
    }
    if (filter != HWND_THREAD_ONLY && InRange(WM_PAINT, filterMin, filterMax)) {
        for (auto& [handle, w] : state.windows) {
            if (w.needsPaint && w.thread == q.thread && PassesWindow(state, filter, handle)) {
                *out = MakeMsg(handle, WM_PAINT, 0, 0);
                // Taken as handled once retrieved, so a procedure that paints nothing
                // does not get WM_PAINT forever.
                if (remove) w.needsPaint = false;
                return true;
            }
        }
    }
    if (InRange(WM_TIMER, filterMin, filterMax)) {
        auto now = Clock::now();
        detail::Timer* due = nullptr;
        for (auto& t : q.timers) {
            if (t.due <= now && PassesWindow(state, filter, t.hwnd) && (!due || t.due < due->due)) {
                due = &t;
            }
        }
        if (due) {
            *out = MakeMsg(due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc));
            if (remove) due->due = now + std::chrono::milliseconds(due->elapseMs);
            return true;
        }
    }
    return false;
}

// When the thread's next timer falls due; max() when none is still to come. A due
// timer the caller's filter keeps out does not count, or the wait would spin. Lock held.
Clock::time_point NextTimer(const ThreadQueue& q) {
    Clock::time_point next = Clock::time_point::max();
    auto now = Clock::now();
    for (const auto& t : q.timers) {
        if (t.due > now) next = std::min(next, t.due);
    }
    return next;
}

// Lets the toolkit handle its events, waiting at most waitMs. Lock not held.
bool RunPump(ThreadQueue& q, int waitMs) {
    MessagePump pump;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        pump = q.pump;
        if (!pump.pump || q.pumpDepth >= kMaxPumpDepth) return false;
        ++q.pumpDepth;
    }
    pump.pump(pump.context, waitMs);
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    --q.pumpDepth;
    return true;
}

// Waits for something to arrive in the calling thread's queue, or for its next timer.
// The caller looked at the queue under this same lock, so no arrival is missed.
void WaitForMessages(ThreadQueue& q, std::unique_lock<std::mutex>& lock) {
    if (!q.sent.empty()) return;
    Clock::time_point next = NextTimer(q);
    if (q.pump.pump && q.pumpDepth < kMaxPumpDepth) {
        auto ms = kMaxPumpWaitMs;
        if (next != Clock::time_point::max()) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
            ms = static_cast<int>(std::clamp<long long>(left, 0, kMaxPumpWaitMs));
        }
        lock.unlock();
        RunPump(q, ms);
        return;
    }
    if (next == Clock::time_point::max()) {
        q.wakeup.wait(lock);
    } else {
        q.wakeup.wait_until(lock, next);
    }
}

// Sends to another thread's window and waits, handling what others send to this
// thread meanwhile so two threads sending to each other do not lock up.
bool SendToOtherThread(HWND hwnd, DWORD thread, UINT msg, WPARAM wParam, LPARAM lParam,
                       Clock::time_point deadline, LRESULT* result) {
    State& state = GetState();
    auto item = std::make_shared<detail::SentMessage>();
    *item = {hwnd, msg, wParam, lParam, GetCurrentThreadId()};
    std::unique_lock lock(state.mutex);
    ThreadQueue& mine = detail::CurrentQueueLocked(state);
    ThreadQueue* target = detail::QueueOf(state, thread);
    if (!target) return false;
    target->sent.push_back(item);
    Wake(*target);
    lock.unlock();
    detail::WakePump(thread);
    lock.lock();
    for (;;) {
        if (item->done) {
            *result = item->result;
            return true;
        }
        if (mine.sent.empty() && Clock::now() >= deadline) {
            // Not taken yet: take it back. Once taken it is waited for to the end,
            // since its parameters may point into this caller's memory.
            if (!item->taken) {
                if (ThreadQueue* t = detail::QueueOf(state, thread)) std::erase(t->sent, item);
                return false;
            }
            deadline = Clock::time_point::max();
        }
        detail::WaitHandlingSent(mine, lock, deadline);
    }
}

bool Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, Clock::time_point deadline,
          LRESULT* result) {
    *result = 0;
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> targets;
        {
            State& state = GetState();
            std::lock_guard lock(state.mutex);
            targets = state.topLevel;
        }
        for (HWND h : targets) {
            LRESULT ignored;
            Send(h, msg, wParam, lParam, deadline, &ignored);
        }
        return true;
    }
    DWORD thread;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        Window* w = FindWindowLocked(state, hwnd);
        if (!w) return false;
        thread = w->thread;
    }
    if (thread == GetCurrentThreadId()) {
        *result = detail::CallProc(hwnd, msg, wParam, lParam);
        return true;
    }
    return SendToOtherThread(hwnd, thread, msg, wParam, lParam, deadline, result);
}

// Lock held. The caller wakes the thread's pump once the lock is released.
bool PostTo(ThreadQueue& q, const MSG& m) {
    if (q.posted.size() >= kMaxPosted) return false;
    q.posted.push_back(m);
    Wake(q);
    return true;
}

// Posts to the queue of thread (null: the calling thread's) and wakes its pump.
bool PostToThread(const DWORD* thread, const MSG& m) {
    DWORD to;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        ThreadQueue* q =
            thread ? detail::QueueOf(state, *thread) : &detail::CurrentQueueLocked(state);
        if (!q || !PostTo(*q, m)) return false;
        to = q->thread;
    }
    detail::WakePump(to);
    return true;
}

}  // namespace

namespace detail {

bool HandleSentMessages(ThreadQueue& queue) {
    State& state = GetState();
    bool handled = false;
    for (;;) {
        std::shared_ptr<SentMessage> item;
        {
            std::lock_guard lock(state.mutex);
            if (queue.sent.empty()) return handled;
            item = queue.sent.front();
            queue.sent.pop_front();
            item->taken = true;
            ++queue.handlingSent;
        }
        LRESULT r = CallProc(item->hwnd, item->msg, item->wParam, item->lParam);
        handled = true;
        std::lock_guard lock(state.mutex);
        --queue.handlingSent;
        item->result = r;
        item->done = true;
        if (ThreadQueue* sender = QueueOf(state, item->sender)) Wake(*sender);
    }
}

}  // namespace detail

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result;
    Send(hwnd, msg, wParam, lParam, Clock::time_point::max(), &result);
    return result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                           LRESULT* result) {
    LRESULT r;
    bool ok =
        Send(hwnd, msg, wParam, lParam, Clock::now() + std::chrono::milliseconds(timeoutMs), &r);
    if (result) *result = r;
    return ok ? TRUE : FALSE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, msg, wParam, lParam) : 0;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return PostToThread(nullptr, MakeMsg(nullptr, msg, wParam, lParam)) ? TRUE : FALSE;
    std::vector<DWORD> woken;
    bool posted = false;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        std::vector<HWND> targets = hwnd == HWND_BROADCAST ? state.topLevel : std::vector{hwnd};
        for (HWND h : targets) {
            Window* w = FindWindowLocked(state, h);
            ThreadQueue* q = w ? detail::QueueOf(state, w->thread) : nullptr;
            if (q && PostTo(*q, MakeMsg(h, msg, wParam, lParam))) {
                posted = true;
                if (std::find(woken.begin(), woken.end(), q->thread) == woken.end()) {
                    woken.push_back(q->thread);
                }
            }
        }
    }
    for (DWORD thread : woken) detail::WakePump(thread);
    return posted || hwnd == HWND_BROADCAST ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PostToThread(&threadId, MakeMsg(nullptr, msg, wParam, lParam)) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    ThreadQueue& q = detail::CurrentQueueLocked(state);
    q.quit = true;
    q.quitCode = exitCode;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FALSE;
    ThreadQueue& q = detail::CurrentQueue();
    if (hwnd && hwnd != HWND_THREAD_ONLY && !IsWindow(hwnd)) return FALSE;
    RunPump(q, 0);
    detail::HandleSentMessages(q);
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    return Retrieve(state, q, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)
               ? TRUE
               : FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    ThreadQueue& q = detail::CurrentQueue();
    if (hwnd && hwnd != HWND_THREAD_ONLY && !IsWindow(hwnd)) return -1;
    for (;;) {
        detail::HandleSentMessages(q);
        State& state = GetState();
        std::unique_lock lock(state.mutex);
        if (Retrieve(state, q, msg, hwnd, filterMin, filterMax, true)) {
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        WaitForMessages(q, lock);
    }
}

BOOL WaitMessage() {
    ThreadQueue& q = detail::CurrentQueue();
    for (;;) {
        if (detail::HandleSentMessages(q)) return TRUE;
        State& state = GetState();
        std::unique_lock lock(state.mutex);
        MSG m;
        if (Retrieve(state, q, &m, nullptr, 0, 0, false)) return TRUE;
        WaitForMessages(q, lock);
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a procedure this thread's timer holds is called: a posted WM_TIMER must
        // not make the process jump to an address someone chose; it goes to the window.
        TIMERPROC proc = nullptr;
        {
            State& state = GetState();
            std::lock_guard lock(state.mutex);
            for (const auto& t : detail::CurrentQueueLocked(state).timers) {
                if (t.hwnd == msg->hwnd && t.id == msg->wParam &&
                    reinterpret_cast<LPARAM>(t.proc) == msg->lParam) {
                    proc = t.proc;
                }
            }
        }
        if (proc) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return 0;
        }
    }
    if (!msg->hwnd) return 0;
    return detail::CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    UINT key = static_cast<UINT>(msg->wParam);
    char c = 0;
    if (key >= 'A' && key <= 'Z')
        c = static_cast<char>(key - 'A' + 'a');
    else if (key >= '0' && key <= '9')
        c = static_cast<char>(key);
    else {
        switch (key) {
            case VK_SPACE:
                c = ' ';
                break;
            case VK_RETURN:
                c = '\r';
                break;
            case VK_BACK:
                c = '\b';
                break;
            case VK_TAB:
                c = '\t';
                break;
            case VK_ESCAPE:
                c = 0x1B;
                break;
            case VK_ADD:
                c = '+';
                break;
            case VK_SUBTRACT:
                c = '-';
                break;
            case VK_MULTIPLY:
                c = '*';
                break;
            case VK_DIVIDE:
                c = '/';
                break;
            case VK_OEM_PLUS:
                c = '=';
                break;
            case VK_OEM_MINUS:
                c = '-';
                break;
        }
    }
    if (!c) return FALSE;
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    ThreadQueue& q = detail::CurrentQueueLocked(state);
    // The character comes next, before messages posted after the key.
    q.posted.push_front(MakeMsg(msg->hwnd, WM_CHAR, static_cast<unsigned char>(c), msg->lParam));
    return TRUE;
}

BOOL InSendMessage() {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    return detail::CurrentQueueLocked(state).handlingSent > 0 ? TRUE : FALSE;
}

UINT RegisterWindowMessage(const char* name) {
    if (!name || !*name) return 0;
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    auto& names = state.registeredMessages;
    for (size_t i = 0; i < names.size(); ++i) {
        if (detail::SameText(names[i], name)) return static_cast<UINT>(WM_REGISTERED_FIRST + i);
    }
    if (names.size() >= 0x10000 - WM_REGISTERED_FIRST) return 0;
    names.push_back(name);
    return static_cast<UINT>(WM_REGISTERED_FIRST + names.size() - 1);
}

}  // namespace win

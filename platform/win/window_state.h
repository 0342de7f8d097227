// The process-wide window table and the threads' queues behind window.h,
// message_queue.h and timer.h. Private to platform/win: not part of its door.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window_backend.h"

namespace win::detail {

using Clock = std::chrono::steady_clock;

// A message sent from one thread to another thread's window, waiting for its answer.
struct SentMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    DWORD sender;
    LRESULT result = 0;
    bool taken = false;  // the receiving thread is handling it
    bool done = false;
};

struct ThreadQueue;

// The calls of one back-end callback in progress, so that removing the callback can
// wait for them to end. Every use holds the lock.
struct CallGate {
    std::vector<DWORD> callers;         // the calling thread, once per call in progress
    std::vector<ThreadQueue*> waiters;  // threads waiting for the calls to end
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapseMs;
    TIMERPROC proc;
    Clock::time_point due;
};

struct ThreadQueue {
    DWORD thread = 0;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    HWND focus = nullptr;
    int handlingSent = 0;  // depth of sent messages being handled (InSendMessage)
    int pumpDepth = 0;     // nested pump calls, bounded
    MessagePump pump{};
    CallGate pumpWakes;  // calls of pump.wake, made from other threads
    std::condition_variable wakeup;
};

struct Window {
    HWND handle = nullptr;
    std::string className;
    std::string text;
    WNDPROC proc = nullptr;
    int id = 0;
    HWND parent = nullptr;  // parent of a child, owner of a top-level window
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<unsigned char> extra;
    RECT rect{};  // child: relative to the parent's client area; else screen
    DWORD thread = 0;
    bool destroying = false;
    bool needsPaint = false;
    // SetLayeredWindowAttributes: what of a WS_EX_LAYERED window shows.
    DWORD layeredKey = 0;
    BYTE layeredAlpha = 255;
    DWORD layeredFlags = 0;
    std::vector<HWND> children;  // WS_CHILD windows, in creation order
    // Built-in controls: a button's check state, a list box's items and selection.
    LRESULT check = 0;
    std::vector<std::string> items;
    int selected = -1;
};

struct WindowClass {
    std::string name;
    WNDPROC proc;
    int extraBytes;
    HINSTANCE instance;
    bool builtIn;
};

struct State {
    std::mutex mutex;
    std::unordered_map<HWND, Window> windows;
    std::vector<HWND> topLevel;  // in creation order
    std::unordered_map<DWORD, ThreadQueue*> queues;
    std::vector<WindowClass> classes;
    std::vector<std::string> registeredMessages;
    uintptr_t nextHandle = 0x10010;
    UINT_PTR nextThreadTimerId = 0x7FF0;
    POINT cursor{};
    RECT workArea{0, 0, 1024, 768};  // until a back end tells the screen's
    WindowObserver observer = nullptr;
    void* observerContext = nullptr;
    CallGate observerCalls;
};

State& GetState();

// The calling thread's queue, made on first use. Takes the lock itself.
ThreadQueue& CurrentQueue();
// The same with the lock already held.
ThreadQueue& CurrentQueueLocked(State& state);
// A thread's queue or null; lock held.
ThreadQueue* QueueOf(State& state, DWORD thread);
// Wakes a thread waiting on its queue's condition; lock held. A thread may be waiting
// in its back end's pump instead: WakePump reaches it once the lock is released.
void Wake(ThreadQueue& queue);
// Calls the back end's wake of the thread's pump, if it has one; lock not held.
void WakePump(DWORD thread);

// Runs call with the lock released, counted in gate; the lock is held again after.
template <class Call>
void CallUnlocked(CallGate& gate, std::unique_lock<std::mutex>& lock, Call&& call);
// Waits until no other thread is inside a call counted in gate. Calls of the waiting
// thread itself (it is inside the callback), or of another thread waiting here too,
// are not waited for: they can't end first. Messages sent to the waiting thread are
// handled meanwhile, so a callback that sends to it cannot lock up. Lock held; mine
// is the calling thread's queue.
void WaitForCalls(CallGate& gate, ThreadQueue& mine, std::unique_lock<std::mutex>& lock);
// One step of a wait on the calling thread's queue: handles the messages sent to it
// if any, else waits for its condition until deadline. Lock held, released meanwhile.
void WaitHandlingSent(ThreadQueue& mine, std::unique_lock<std::mutex>& lock,
                      Clock::time_point deadline);

// The window or null; lock held. The pointer is valid until the lock is released.
Window* FindWindowLocked(State& state, HWND hwnd);

// Tells the back end, if any; lock not held.
void Notify(HWND hwnd, WindowChange change);

// Calls the window's current procedure on this thread; 0 when the window is gone.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Handles the messages other threads sent to the calling thread; TRUE when it did.
bool HandleSentMessages(ThreadQueue& queue);

// Procedures of the built-in control classes.
LRESULT VELO_STDCALL ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT VELO_STDCALL ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT VELO_STDCALL EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT VELO_STDCALL ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Copies text into a caller's buffer of size bytes, never half a UTF-8 character;
// the bytes copied.
LRESULT CopyText(const std::string& text, char* out, size_t size);

// Case-insensitive comparison of ASCII letters; other bytes compare as they are.
bool SameText(const std::string& a, const char* b);

// Ends a call counted in gate; lock held.
void EndCall(CallGate& gate, DWORD caller);

template <class Call>
void CallUnlocked(CallGate& gate, std::unique_lock<std::mutex>& lock, Call&& call) {
    DWORD me = GetCurrentThreadId();
    gate.callers.push_back(me);
    lock.unlock();
    // Relocks and ends the count even when the callback throws.
    struct End {
        CallGate& gate;
        std::unique_lock<std::mutex>& lock;
        DWORD me;
        ~End() {
            lock.lock();
            EndCall(gate, me);
        }
    } end{gate, lock, me};
    call();
}

}  // namespace win::detail

/*
 * Exercises the per-thread message queues: posts, sends, filters, quit, broadcasts and timeouts,
 * then the two hooks for a back end, the message pump and the window observer. Windows of the test
 * class run RecordingProc, which logs what it handles in gSeen under gMutex, and the tests compare
 * that log with what they posted or sent. UiThread supplies a second thread with its own loop for
 * traffic between threads. BlockingCall holds a hook's callback open while the hook is removed.
 * Several tests that would deadlock on failure run their body in a child process with a time
 * limit.
 */
#include "platform/win/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/window.h"
#include "platform/win/window_backend.h"
#include "testing/time_limit.h"

using namespace win;

namespace {

// One handled message, with the thread its window procedure ran on.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    DWORD thread;
};
std::mutex gMutex;
// Guarded by gMutex, because window procedures run on several threads here.
std::vector<Seen> gSeen;

LRESULT VELO_STDCALL RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages such as those of window creation and destruction are left out, so that the log
    // holds what a test sent. Registered messages start at 0xC000, above WM_USER, and so are
    // logged too.
    if (msg >= WM_USER || msg == WM_CHAR || msg == WM_KEYDOWN) {
        std::lock_guard lock(gMutex);
        gSeen.push_back({hwnd, msg, wParam, GetCurrentThreadId()});
    }
    // The doubled wParam lets a sender tell this procedure's answer from a default one: 21 comes
    // back as 42.
    if (msg == WM_USER + 1) return static_cast<LRESULT>(wParam * 2);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Returns a copy, so that callers can compare it after the lock is released.
std::vector<UINT> SeenMessages() {
    std::lock_guard lock(gMutex);
    std::vector<UINT> out;
    for (const auto& s : gSeen) out.push_back(s.msg);
    return out;
}

class MessageQueueTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "VeloQueueTest";
        RegisterClass(&wc);
    }
    void SetUp() override {
        std::lock_guard lock(gMutex);
        gSeen.clear();
    }
    void TearDown() override {
        for (HWND h : made_) DestroyWindow(h);
        MSG msg;
        // The tests share one thread and so one queue: what is left here, messages without a
        // window included, would turn up in the next test.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND Make(const char* caption, DWORD style = 0, HWND parent = nullptr) {
        HWND h = CreateWindow("VeloQueueTest", caption, style, 0, 0, 10, 10, parent,
                              reinterpret_cast<HMENU>(1), nullptr, nullptr);
        // A child goes with its parent, so just the windows without a parent are kept for TearDown
        // to destroy.
        if (!parent) made_.push_back(h);
        return h;
    }
    // Handles what is queued and returns. A GetMessage loop would wait for more instead.
    static void Drain() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    std::vector<HWND> made_;
};

TEST_F(MessageQueueTest, ASentMessageIsHandledAtOnceAheadOfEarlierPosts) {
    HWND h = Make("w");
    PostMessage(h, WM_USER + 10, 0, 0);
    PostMessage(h, WM_USER + 11, 0, 0);
    // A send to a window of the same thread calls its procedure directly, while both posts stay
    // queued until Drain.
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 21, 0), 42);
    EXPECT_EQ(SeenMessages(), std::vector<UINT>{WM_USER + 1});
    Drain();
    EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_USER + 1, WM_USER + 10, WM_USER + 11}));
}

TEST_F(MessageQueueTest, PeekFiltersByWindowAndRangeAndNoRemoveLeavesTheMessage) {
    HWND a = Make("a");
    HWND b = Make("b");
    HWND child = Make("child", WS_CHILD, a);
    PostMessage(b, WM_USER + 1, 0, 0);
    PostMessage(child, WM_USER + 2, 0, 0);
    PostMessage(nullptr, WM_USER + 3, 0, 0);  // to the thread
    MSG msg;
    // The oldest message is for b, so the filter has to pass over it to find the child's.
    ASSERT_TRUE(PeekMessage(&msg, a, 0, 0, PM_NOREMOVE));  // a window's children count
    EXPECT_EQ(msg.hwnd, child);
    // Matches messages posted without a window, and so skips the two older ones that have one.
    ASSERT_TRUE(PeekMessage(&msg, HWND_THREAD_ONLY, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    // The message is still here because the first peek used PM_NOREMOVE.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, child);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    // A handle that names no window is refused when posting, not later when dispatching.
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x4242), WM_USER, 0, 0));
}

TEST_F(MessageQueueTest, GetMessageEndsWithQuitAfterThePostedMessages) {
    HWND h = Make("w");
    PostMessage(h, WM_USER + 1, 0, 0);
    PostQuitMessage(3);
    PostMessage(h, WM_USER + 2, 0, 0);
    MSG msg;
    std::vector<UINT> got;
    while (GetMessage(&msg, nullptr, 0, 0)) got.push_back(msg.message);
    // The quit was requested between the two posts, yet both come first: it is reported once no
    // posted message is left.
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    // WM_QUIT passes any filter.
    PostQuitMessage(4);
    EXPECT_TRUE(PeekMessage(&msg, h, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    // An unknown window gives -1, which also counts as true. A loop that must end on this error
    // has to test for > 0, as UiThread does.
    EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(0x4242), 0, 0), -1);
}

TEST_F(MessageQueueTest, RegisteredMessagesShareANumberPerName) {
    UINT a = RegisterWindowMessage("WMPlayer_PluginAddRemove");
    UINT b = RegisterWindowMessage("wmplayer_pluginaddremove");
    UINT c = RegisterWindowMessage("VeloOther");
    // Registered messages take numbers from 0xC000 to 0xFFFF, clear of the WM_USER values used in
    // these tests.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    // Names are compared without regard to case.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // 0 is the failure value, given for an empty name as well as for null.
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST_F(MessageQueueTest, BroadcastReachesEveryTopLevelWindowButNoChild) {
    HWND a = Make("a");
    HWND b = Make("b");
    HWND child = Make("child", WS_CHILD, a);
    UINT addRemove = RegisterWindowMessage("WMPlayer_PluginAddRemove");
    ASSERT_TRUE(PostMessage(HWND_BROADCAST, addRemove, 0, 0));
    // The posted broadcast waits in the queue as one message per window and is handled here. The
    // sent one below reaches each window before SendMessage returns.
    Drain();
    SendMessage(HWND_BROADCAST, WM_USER + 5, 0, 0);
    std::vector<std::pair<HWND, UINT>> got;
    for (const auto& s : gSeen) got.push_back({s.hwnd, s.msg});
    EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT>>{
                       {a, addRemove}, {b, addRemove}, {a, WM_USER + 5}, {b, WM_USER + 5}}));
    (void)child;
}

TEST_F(MessageQueueTest, TranslateMessageMakesTheCharacterOfAKeyComeNext) {
    HWND h = Make("w");
    PostMessage(h, WM_KEYDOWN, VK_ADD, 0);
    PostMessage(h, WM_USER + 1, 0, 0);
    MSG msg;
    std::vector<std::pair<UINT, WPARAM>> got;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        got.push_back({msg.message, msg.wParam});
        // WM_USER + 1 is already queued when the key is translated, yet the character overtakes
        // it. Text would otherwise reach a window after input that followed it.
        TranslateMessage(&msg);
    }
    EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{
                       {WM_KEYDOWN, VK_ADD}, {WM_CHAR, '+'}, {WM_USER + 1, 0}}));
    MSG shift{h, WM_KEYDOWN, VK_SHIFT, 0, 0, {}};
    // Shift alone makes no character, so there is nothing to translate.
    EXPECT_FALSE(TranslateMessage(&shift));
}

TEST_F(MessageQueueTest, AFullQueueRefusesMorePosts) {
    HWND h = Make("w");
    int accepted = 0;
    // The queue holds 10000 messages, so the last of the 10001 posts is refused. TearDown empties
    // it again.
    for (int i = 0; i < 10001; ++i) accepted += PostMessage(h, WM_USER, 0, 0) ? 1 : 0;
    EXPECT_EQ(accepted, 10000);
}

// A thread with a window of its own and a message loop, as a player's UI thread.
class UiThread {
  public:
    // Returns once the thread has stored its id and its window, so both accessors are valid from
    // the start.
    UiThread() {
        std::promise<void> ready;
        auto started = ready.get_future();
        // The thread starts in the body, after all members are initialised, because it writes to
        // them.
        thread_ = std::thread([this, &ready] {
            threadId_ = GetCurrentThreadId();
            hwnd_ = CreateWindow("VeloQueueTest", "ui thread", 0, 0, 0, 1, 1, nullptr, nullptr,
                                 nullptr, nullptr);
            ready.set_value();
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
            // Done on this thread, since a window can be destroyed only by the thread that made
            // it.
            DestroyWindow(hwnd_);
        });
        started.wait();
    }
    // The quit goes to the thread and not to its window. The join then waits until the loop has
    // ended and the window is destroyed.
    ~UiThread() {
        PostThreadMessage(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND hwnd() const { return hwnd_; }
    DWORD id() const { return threadId_; }

  private:
    std::thread thread_;
    std::atomic<DWORD> threadId_{0};
    HWND hwnd_ = nullptr;
};

TEST_F(MessageQueueTest, EachThreadHandlesItsOwnWindowsMessages) {
    UiThread ui;
    HWND mine = Make("main");
    // A send waits for the other thread and returns its procedure's answer.
    EXPECT_EQ(SendMessage(ui.hwnd(), WM_USER + 1, 50, 0), 100);
    // This message has no window, so dispatching it calls no procedure and it never shows in
    // gSeen. That is why the wait below looks for two entries and not three.
    ASSERT_TRUE(PostThreadMessage(ui.id(), WM_USER + 8, 0, 0));
    ASSERT_TRUE(PostMessage(ui.hwnd(), WM_USER + 7, 0, 0));
    // The other thread handles the post in its own time: this polls for up to 400 times 5 ms,
    // about two seconds.
    for (int i = 0; i < 400 && SeenMessages().size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_USER + 1, WM_USER + 7}));
    {
        std::lock_guard lock(gMutex);
        for (const auto& s : gSeen) EXPECT_EQ(s.thread, ui.id());
    }
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));  // nothing leaked to this thread
    EXPECT_EQ(GetWindowThreadProcessId(ui.hwnd(), nullptr), ui.id());
    EXPECT_EQ(GetWindowThreadProcessId(mine, nullptr), GetCurrentThreadId());
    EXPECT_FALSE(DestroyWindow(ui.hwnd()));  // not this thread's window
    EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, WM_USER, 0, 0));
}

// The window AskBackProc sends to. It is set before the send that makes the other thread read it.
HWND gBackTo;

LRESULT VELO_STDCALL AskBackProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // With wParam 4, RecordingProc on the first thread answers 8, and adding 1 gives the 9 the
    // test expects.
    if (msg == WM_USER + 20) return SendMessage(gBackTo, WM_USER + 1, wParam, 0) + 1;
    return RecordingProc(hwnd, msg, wParam, lParam);
}

TEST_F(MessageQueueTest, ThreadsSendingToEachOtherDoNotLockUp) {
    UiThread ui;
    gBackTo = Make("main");
    SetWindowLongPtr(ui.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AskBackProc));
    // The other thread's procedure sends back to this thread while this one waits.
    EXPECT_EQ(SendMessage(ui.hwnd(), WM_USER + 20, 4, 0), 9);
    std::lock_guard lock(gMutex);
    // AskBackProc answers WM_USER + 20 without logging it, so the one entry is the send back. It
    // ran on this thread, which was itself waiting inside SendMessage.
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].thread, GetCurrentThreadId());
}

TEST_F(MessageQueueTest, ASendToAThreadThatDoesNotPumpTimesOutOrEndsWithTheThread) {
    std::promise<HWND> made;
    std::promise<void> release;
    auto releaseFuture = release.get_future();
    std::thread silent([&] {
        made.set_value(CreateWindow("VeloQueueTest", "silent", 0, 0, 0, 1, 1, nullptr, nullptr,
                                    nullptr, nullptr));
        releaseFuture.wait();  // never looks at its queue
    });
    HWND h = made.get_future().get();
    LRESULT result = 7;
    // The silent thread never takes the message, so the send gives up after 30 ms.
    EXPECT_FALSE(SendMessageTimeout(h, WM_USER + 1, 1, 0, SMTO_NORMAL, 30, &result));

    auto pending =
        std::async(std::launch::async, [h] { return SendMessage(h, WM_USER + 1, 1, 0); });
    // Gives the second send time to reach the silent thread's queue before that thread is let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
    silent.join();
    EXPECT_EQ(pending.get(), 0);  // the thread ended: answered with 0
    EXPECT_FALSE(IsWindow(h));    // and its windows went with it
}

LRESULT VELO_STDCALL SlowWritingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 30) {
        // Five times the sender's timeout of 50 ms, so the time runs out while this procedure is
        // at work.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        *reinterpret_cast<int*>(lParam) = 1;
        return 5;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(MessageQueueTest, ASendAlreadyTakenIsWaitedForPastItsTimeout) {
    UiThread ui;
    SetWindowLongPtr(ui.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SlowWritingProc));
    int written = 0;  // the handler writes here: it must not outlive this frame
    LRESULT result = 0;
    // The timeout counts until the other thread takes the message. After that the sender waits for
    // the end: here about 250 ms, and still a success with the procedure's answer.
    EXPECT_TRUE(SendMessageTimeout(ui.hwnd(), WM_USER + 30, 0, reinterpret_cast<LPARAM>(&written),
                                   SMTO_NORMAL, 50, &result));
    EXPECT_EQ(written, 1);
    EXPECT_EQ(result, 5);
}

// The context shared by Pump and WakePump. The counters are atomic because the wake runs on the
// posting thread; woken is guarded by the mutex.
struct PumpLog {
    std::atomic<int> pumps{0};
    std::atomic<int> waits{0};
    std::atomic<int> wakes{0};
    std::mutex mutex;
    std::condition_variable cv;
    // A flag and not just a notification, so that a wake arriving before the wait starts is not
    // lost.
    bool woken = false;
    HWND lookUp = nullptr;  // a window the wake asks about, as a back end may
    std::atomic<bool> found{false};
};

void Pump(void* context, int maxWaitMs) {
    auto* log = static_cast<PumpLog*>(context);
    ++log->pumps;
    // A wait of 0 comes from PeekMessage, which must not block.
    if (maxWaitMs == 0) return;
    ++log->waits;
    std::unique_lock lock(log->mutex);
    log->cv.wait_for(lock, std::chrono::milliseconds(maxWaitMs), [&] { return log->woken; });
    // Uses up the wake, so that the next wait blocks again.
    log->woken = false;
}

void WakePump(void* context) {
    auto* log = static_cast<PumpLog*>(context);
    ++log->wakes;
    // Asks before taking the log's mutex. The call would block if the poster ran the wake while
    // holding the lock IsWindow needs.
    if (log->lookUp && IsWindow(log->lookUp)) log->found = true;
    std::lock_guard lock(log->mutex);
    log->woken = true;
    log->cv.notify_all();
}

TEST_F(MessageQueueTest, ABackEndPumpRunsInPeekAndWaitsInGetMessageUntilWoken) {
    PumpLog log;
    MessagePump pump{Pump, WakePump, &log};
    SetThreadMessagePump(&pump);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(log.pumps, 1);
    EXPECT_EQ(log.waits, 0);

    DWORD me = GetCurrentThreadId();
    std::thread poster([me] {
        // Leaves GetMessage time to find the queue empty and start waiting in the pump.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostThreadMessage(me, WM_USER + 9, 0, 0);
    });
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    poster.join();
    // The pump and its log are locals of this test, so they must be unhooked before it returns.
    SetThreadMessagePump(nullptr);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
    // At least one: GetMessage may go back to the pump more than once before the message arrives.
    EXPECT_GE(log.waits, 1);
    EXPECT_GE(log.wakes, 1);
}

TEST_F(MessageQueueTest, APumpsWakeMayCallWindowFunctions) {
    // Run in a child process, so that a wake deadlocking on the window lock fails.
    int outcome = velotest::RunWithin(10, [] {
        HWND h = CreateWindow("VeloQueueTest", "pumped", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr);
        PumpLog log;
        log.lookUp = h;
        MessagePump pump{Pump, WakePump, &log};
        SetThreadMessagePump(&pump);
        std::thread poster([h] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            PostMessage(h, WM_USER + 9, 0, 0);
        });
        MSG msg;
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        poster.join();
        SetThreadMessagePump(nullptr);
        // The child reports through its result, 0 for success. found shows that the wake really
        // made its window call.
        return got && msg.message == WM_USER + 9 && log.found ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0);
}

// A back-end callback that blocks until released, standing for one still running
// when another thread removes it.
struct BlockingCall {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    bool released = false;
    // Atomic, because the test reads it without taking the mutex.
    std::atomic<bool> ended{false};

    void Run() {
        std::unique_lock lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
        lock.unlock();
        // Still using its context, as a back end would while it finishes.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Set 10 ms after the release, so a removal that returns too early finds it still false.
        ended = true;
    }
    void WaitUntilEntered() {
        std::unique_lock lock(mutex);
        // The condition also covers a call that entered before this wait began.
        cv.wait(lock, [&] { return entered; });
    }
    // Releases the call a little later, from a thread of its own.
    std::thread ReleaseSoon() {
        // The test's own thread cannot do this, as it is blocked in the removal at that time. The
        // 50 ms let it get there first.
        return std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::lock_guard lock(mutex);
            released = true;
            cv.notify_all();
        });
    }
};

void BlockOnTextChange(void* context, HWND, WindowChange change) {
    // Creating and destroying the window may report changes too, and those must pass without
    // blocking.
    if (change == WindowChange::TextChanged) static_cast<BlockingCall*>(context)->Run();
}

// Changes the caption of a window of a thread of its own: the observer runs there.
std::thread ChangeTextOnAnotherThread() {
    return std::thread([] {
        HWND h =
            CreateWindow("VeloQueueTest", "a", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetWindowText(h, "b");
        DestroyWindow(h);
    });
}

TEST_F(MessageQueueTest, RemovingTheObserverWaitsForACallRunningOnAnotherThread) {
    BlockingCall call;
    // Installed before the thread starts, so the caption change cannot slip past it.
    SetWindowObserver(BlockOnTextChange, &call);
    std::thread changer = ChangeTextOnAnotherThread();
    call.WaitUntilEntered();
    std::thread releaser = call.ReleaseSoon();
    // Blocks until Run has ended on the changer's thread. The context is a local of this test, so
    // an earlier return would leave that call with a dangling pointer.
    SetWindowObserver(nullptr, nullptr);
    // The context may be freed now: nothing runs in it any more.
    EXPECT_TRUE(call.ended);
    releaser.join();
    changer.join();
}

TEST_F(MessageQueueTest, RemovingAPumpWaitsForAWakeRunningOnAnotherThread) {
    BlockingCall call;
    // The pump half does nothing, as this test never waits for a message; the wake half is what
    // blocks.
    MessagePump pump{[](void*, int) {}, [](void* c) { static_cast<BlockingCall*>(c)->Run(); },
                     &call};
    SetThreadMessagePump(&pump);
    DWORD me = GetCurrentThreadId();
    // Posting from another thread runs the wake there. The message itself stays queued until
    // TearDown.
    std::thread poster([me] { PostThreadMessage(me, WM_USER + 9, 0, 0); });
    call.WaitUntilEntered();
    std::thread releaser = call.ReleaseSoon();
    SetThreadMessagePump(nullptr);
    EXPECT_TRUE(call.ended);
    releaser.join();
    poster.join();
}

TEST_F(MessageQueueTest, RemovingTheObserverFromInsideItOrWhileItSendsBackDoesNotLockUp) {
    // An observer removing itself does not wait for its own call.
    int outcome = velotest::RunWithin(10, [] {
        SetWindowObserver(
            [](void*, HWND, WindowChange change) {
                if (change == WindowChange::TextChanged) SetWindowObserver(nullptr, nullptr);
            },
            nullptr);
        // The join returns only if the removal did not wait for the very call it was made from.
        ChangeTextOnAnotherThread().join();
        return 0;
    });
    EXPECT_EQ(outcome, 0);

    // Two observer calls removing it at once do not wait for each other.
    static std::mutex meetMutex;
    // Static, so that the observer can reach it: a plain function pointer takes no captures.
    static std::condition_variable met;
    static int arrived = 0;
    outcome = velotest::RunWithin(10, [] {
        SetWindowObserver(
            [](void*, HWND, WindowChange change) {
                if (change != WindowChange::TextChanged) return;
                {
                    std::unique_lock lock(meetMutex);
                    ++arrived;
                    met.notify_all();
                    // Holds each call until the other is inside as well, so both are running when
                    // they remove the observer.
                    met.wait(lock, [] { return arrived == 2; });
                }
                // Made after the lock's block has ended, so neither call holds meetMutex during
                // the removal.
                SetWindowObserver(nullptr, nullptr);
            },
            nullptr);
        std::thread first = ChangeTextOnAnotherThread();
        std::thread second = ChangeTextOnAnotherThread();
        first.join();
        second.join();
        return 0;
    });
    EXPECT_EQ(outcome, 0);

    // The removing thread handles what the running observer sends it.
    static HWND remover;
    // Used for its entered flag and its wait alone: Run is not called on it.
    static BlockingCall entered;
    outcome = velotest::RunWithin(10, [] {
        remover = CreateWindow("VeloQueueTest", "remover", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                               nullptr);
        SetWindowObserver(
            [](void*, HWND, WindowChange change) {
                if (change != WindowChange::TextChanged) return;
                {
                    std::lock_guard lock(entered.mutex);
                    entered.entered = true;
                    entered.cv.notify_all();
                }
                // Gives the main thread time to get into its removal call and wait there for this
                // observer.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // Needs an answer from the thread that is waiting for this call to end. Unless
                // that wait also handles sent messages, the two would wait for each other for
                // good.
                SendMessage(remover, WM_USER + 1, 21, 0);
            },
            nullptr);
        std::thread changer = ChangeTextOnAnotherThread();
        entered.WaitUntilEntered();
        SetWindowObserver(nullptr, nullptr);
        changer.join();
        return 0;
    });
    EXPECT_EQ(outcome, 0);
}

}  // namespace

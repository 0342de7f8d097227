/*
 * Exercises SetTimer and KillTimer through a message loop: due times, timer procedures, merging of
 * missed ticks, priority behind posted messages and ownership by thread. TimedProc and OnTimer log
 * into two global vectors, so a test can tell whether a tick reached the window procedure or the
 * timer's own procedure. SetUp empties both logs and makes a fresh window, and destroying it in
 * TearDown also removes the timers a test left on it.
 */
#include "platform/win/timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/window.h"

using namespace win;

namespace {

std::vector<std::pair<HWND, UINT_PTR>> gTimerMessages;  // WM_TIMER reaching a window procedure
std::vector<std::pair<HWND, UINT_PTR>> gTimerProcCalls;

LRESULT VELO_STDCALL TimedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) gTimerMessages.push_back({hwnd, wParam});
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A one-shot: the timer ends itself, so a slow test run can't see it twice.
void VELO_STDCALL OnTimer(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
    if (msg == WM_TIMER) gTimerProcCalls.push_back({hwnd, id});
    KillTimer(hwnd, id);
}

class TimerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        WNDCLASS wc{};
        wc.lpfnWndProc = TimedProc;
        wc.lpszClassName = "VeloTimerTest";
        RegisterClass(&wc);
    }
    void SetUp() override {
        gTimerMessages.clear();
        gTimerProcCalls.clear();
        hwnd_ = CreateWindow("VeloTimerTest", "player", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                             nullptr);
    }
    void TearDown() override { DestroyWindow(hwnd_); }
    HWND hwnd_ = nullptr;
};

TEST_F(TimerTest, AWindowTimerTicksThroughGetMessageNotBeforeItsPeriod) {
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SetTimer(hwnd_, 1111, 30, nullptr), 1111u);
    MSG msg;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
        DispatchMessage(&msg);
    }
    // Three ticks of 30 ms end no earlier than 90 ms after start, which is read before the timer
    // is set so that the bound holds.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    EXPECT_EQ(gTimerMessages, (std::vector<std::pair<HWND, UINT_PTR>>(3, {hwnd_, 1111})));
    EXPECT_TRUE(KillTimer(hwnd_, 1111));
    // The first call removed the timer, so the second finds nothing to end.
    EXPECT_FALSE(KillTimer(hwnd_, 1111));
}

TEST_F(TimerTest, ATimerProcedureIsCalledInsteadOfTheWindowProcedure) {
    SetTimer(hwnd_, 5, 10, OnTimer);
    // Without a window and with id 0, SetTimer picks the id itself, so the returned value is kept
    // for the checks.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, OnTimer);
    // Not due within the 20 ms sleep, so it is still alive for the last KillTimer.
    UINT_PTR other = SetTimer(nullptr, 0, 1000, OnTimer);
    ASSERT_NE(threadTimer, 0u);
    EXPECT_NE(other, threadTimer);  // each gets its own id
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_TRUE(gTimerMessages.empty());
    // The order of delivery is not under test; sorting by handle puts the null window's entry
    // first.
    std::sort(gTimerProcCalls.begin(), gTimerProcCalls.end());
    EXPECT_EQ(gTimerProcCalls,
              (std::vector<std::pair<HWND, UINT_PTR>>{{nullptr, threadTimer}, {hwnd_, 5}}));
    EXPECT_FALSE(KillTimer(nullptr, threadTimer));  // already ended by its procedure
    EXPECT_TRUE(KillTimer(nullptr, other));
}

TEST_F(TimerTest, ABusyThreadGetsOneTickPerTimerNotABacklog) {
    SetTimer(hwnd_, 1, 50, nullptr);
    // Four periods of 50 ms pass without the thread looking for messages.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));  // looking does not reset it
    int ticks = 0;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ticks += msg.message == WM_TIMER;
    EXPECT_EQ(ticks, 1);
    KillTimer(hwnd_, 1);
}

TEST_F(TimerTest, PostedMessagesComeBeforeADueTimer) {
    SetTimer(hwnd_, 1, 10, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostMessage(hwnd_, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    // WM_USER was posted after the timer's period had passed and still comes out first.
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    KillTimer(hwnd_, 1);
}

TEST_F(TimerTest, APostedTimerMessageNeverCallsAnUnknownProcedure) {
    // A host posts WM_TIMER itself to get its first tick at once; a procedure
    // address no timer holds goes to the window instead of being called.
    PostMessage(hwnd_, WM_TIMER, 38, 0);
    // OnTimer's address travels in lParam, but no SetTimer call registered it in this test, so id
    // 39 must land in TimedProc.
    PostMessage(hwnd_, WM_TIMER, 39, reinterpret_cast<LPARAM>(OnTimer));
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_TRUE(gTimerProcCalls.empty());
    EXPECT_EQ(gTimerMessages, (std::vector<std::pair<HWND, UINT_PTR>>{{hwnd_, 38}, {hwnd_, 39}}));
}

TEST_F(TimerTest, AnotherThreadCannotSetATimerOnThisThreadsWindow) {
    // Starts non-zero so that the 0 can only come from SetTimer.
    UINT_PTR id = 1;
    std::thread([&] { id = SetTimer(hwnd_, 3, 10, nullptr); }).join();
    EXPECT_EQ(id, 0u);
}

}  // namespace

// Each thread's message queue. A message sent to a window of the calling thread
// calls its procedure at once; one sent to another thread's window waits in that
// thread's queue until the thread next retrieves messages (PeekMessage, GetMessage,
// WaitMessage or a send of its own), while the sender handles messages sent to it.
// Posted messages wait in the owner thread's queue in order; WM_TIMER and WM_PAINT
// are made when nothing else waits, and WM_QUIT after the posted messages.
#pragma once

#include "platform/win/messages.h"
#include "platform/win/types.h"

namespace win {

DWORD GetCurrentThreadId();

// HWND_BROADCAST sends to every top-level window. A send to another thread's window
// returns 0 when that thread ends before handling it.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// As SendMessage, giving up after timeoutMs when the receiving thread has not taken
// the message yet: FALSE then, TRUE with *result otherwise. A message already taken is
// waited for, since its parameters may point into the caller's memory.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeoutMs, LRESULT* result);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);

// A null hwnd posts to the calling thread; HWND_BROADCAST to every top-level window.
// FALSE for an invalid window or a full queue (10000 messages).
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// FALSE when the thread has no queue (it never used windows or messages).
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// WM_QUIT with the code, delivered after the messages already posted.
void PostQuitMessage(int exitCode);

// hwnd filter: null for all of the thread's messages, a window for it and its
// children, HWND_THREAD_ONLY for messages posted to the thread; the range 0, 0 takes
// all. WM_QUIT passes every filter. Lets the presentation back end run first.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Blocks until a message arrives; 0 for WM_QUIT, -1 for an invalid window filter.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Blocks until the queue holds a message.
BOOL WaitMessage();
// Calls the window's procedure, or the timer procedure of a WM_TIMER that names one.
LRESULT DispatchMessage(const MSG* msg);
// Posts the WM_CHAR a WM_KEYDOWN of a character key makes; TRUE when it made one.
BOOL TranslateMessage(const MSG* msg);
// TRUE while the calling thread handles a message sent from another thread.
BOOL InSendMessage();

// The same name, compared without regard to letter case, gives the same number,
// from WM_REGISTERED_FIRST on; 0 for an empty name or when the range is used up.
UINT RegisterWindowMessage(const char* name);

}  // namespace win

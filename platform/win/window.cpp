/*
 * Keeps the table of window classes and windows and implements the window functions on it. A
 * window is an entry in the shared State, reached by handle and guarded by state.mutex; child
 * windows are listed by their parent, the others in topLevel, where parent names the owner, if
 * there is one. Functions touch the entry under the lock and release it before calling a window
 * procedure or the observer, since these may call back in here or even destroy the window. After
 * such a call the window must be looked up again by handle, not reached through a kept pointer.
 */
#include "platform/win/window.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/win/codepage.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_state.h"

namespace win {

using detail::FindWindowLocked;
using detail::GetState;
using detail::Notify;
using detail::State;
using detail::Window;

namespace {

bool IsChildStyle(DWORD style) {
    return (style & WS_CHILD) != 0;
}

// Top-level windows and the children of a window; the depth of a chain of parents
// is bounded by the number of windows, so walks up a chain stop there.
std::vector<HWND> ChildrenOf(State& state, HWND parent) {
    // The result is a copy, so a caller can go on walking it after releasing the lock or while
    // windows are being removed. An unknown parent gives an empty list.
    if (!parent) return state.topLevel;
    Window* w = FindWindowLocked(state, parent);
    return w ? w->children : std::vector<HWND>{};
}

// A null class or caption places no condition, so with both null any window matches.
bool Matches(const Window& w, const char* className, const char* windowName) {
    if (className && !detail::SameText(w.className, className)) return false;
    if (windowName && !detail::SameText(w.text, windowName)) return false;
    return true;
}

// Removes the window from the table, from its parent's list, its thread's focus,
// timers and queued messages. Lock held.
void Forget(State& state, HWND hwnd) {
    Window* w = FindWindowLocked(state, hwnd);
    if (!w) return;
    // An owned window is not in its owner's children, so for it this erases nothing and the next
    // line does the work.
    if (Window* p = FindWindowLocked(state, w->parent)) std::erase(p->children, hwnd);
    std::erase(state.topLevel, hwnd);
    if (detail::ThreadQueue* q = detail::QueueOf(state, w->thread)) {
        if (q->focus == hwnd) q->focus = nullptr;
        std::erase_if(q->timers, [&](const detail::Timer& t) { return t.hwnd == hwnd; });
        // Without this, a message posted earlier would still come out of the queue for a handle
        // that no longer exists.
        std::erase_if(q->posted, [&](const MSG& m) { return m.hwnd == hwnd; });
    }
    // Must stay last, because w points into the table and is dead after this.
    state.windows.erase(hwnd);
}

// WM_DESTROY to the window, then to its children, each before its own children.
void SendDestroy(HWND hwnd, size_t depthLeft) {
    // The observer hears of it while the window is still in the table and its caption and style
    // can still be read.
    Notify(hwnd, WindowChange::Destroying);
    detail::CallProc(hwnd, WM_DESTROY, 0, 0);
    if (depthLeft == 0) return;
    std::vector<HWND> children;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        // Read after the procedure ran, so children it destroyed or made while handling WM_DESTROY
        // are accounted for.
        children = ChildrenOf(state, hwnd);
        for (HWND c : children) {
            // Marks all the children before the first is called, so a procedure that calls
            // DestroyWindow on one of them gets FALSE and no second WM_DESTROY is sent.
            if (Window* w = FindWindowLocked(state, c)) w->destroying = true;
        }
    }
    for (HWND c : children) SendDestroy(c, depthLeft - 1);
}

// WM_NCDESTROY to the children first, then to the window, which then leaves the table.
void SendNcDestroy(HWND hwnd, size_t depthLeft) {
    std::vector<HWND> children;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        // A procedure called earlier may have brought this window's end about already.
        if (!FindWindowLocked(state, hwnd)) return;
        children = ChildrenOf(state, hwnd);
    }
    if (depthLeft > 0) {
        for (HWND c : children) SendNcDestroy(c, depthLeft - 1);
    }
    detail::CallProc(hwnd, WM_NCDESTROY, 0, 0);
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    // Children made during the destruction, or past the depth bound, go silently.
    std::vector<HWND> stack = ChildrenOf(state, hwnd);
    // Each round forgets one window, so the size of the table is enough rounds for all
    // descendants, and the count ends the loop in any case.
    for (size_t guard = state.windows.size(); !stack.empty() && guard > 0; --guard) {
        HWND c = stack.back();
        stack.pop_back();
        // Has to be read before Forget, which throws away the list of c's own children.
        auto more = ChildrenOf(state, c);
        stack.insert(stack.end(), more.begin(), more.end());
        Forget(state, c);
    }
    Forget(state, hwnd);
}

// A child's rect is stored relative to its parent, a top-level window's in screen coordinates. The
// client form needs only the size and returns before the walk.
BOOL Rect(HWND hwnd, RECT* out, bool client) {
    if (!out) return FALSE;
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, hwnd);
    if (!w) return FALSE;
    RECT r = w->rect;
    if (client) {
        *out = {0, 0, r.right - r.left, r.bottom - r.top};
        return TRUE;
    }
    // Adds the corner of each parent up to and including the top-level window: a left of 3 inside
    // a child at 5 inside a window at 10 gives 3 + 5 + 10 = 18.
    for (size_t guard = state.windows.size(); IsChildStyle(w->style) && guard > 0; --guard) {
        w = FindWindowLocked(state, w->parent);
        if (!w) break;
        r.left += w->rect.left;
        r.right += w->rect.left;
        r.top += w->rect.top;
        r.bottom += w->rect.top;
    }
    *out = r;
    return TRUE;
}

}  // namespace

// Returns 0 for a missing name or procedure and for a class that is built in or still has windows.
ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    // A negative count of extra bytes is taken as 0, since it later becomes an unsigned size.
    detail::WindowClass added{wc->lpszClassName, wc->lpfnWndProc, std::max(0, wc->cbWndExtra),
                              wc->hInstance, false};
    for (size_t i = 0; i < state.classes.size(); ++i) {
        auto& c = state.classes[i];
        if (!detail::SameText(c.name, wc->lpszClassName)) continue;
        // A library loaded again registers again: with no window of the class left,
        // its new procedure replaces the old one, which may point into unloaded code.
        bool inUse =
            c.builtIn || std::any_of(state.windows.begin(), state.windows.end(),
                                     [&](const auto& e) { return e.second.className == c.name; });
        if (inUse) return 0;
        // Overwriting the slot leaves the other classes at their indexes, from which the atom is
        // computed: the class at index 3 yields 0xC003.
        c = std::move(added);
        return static_cast<ATOM>(0xC000 + i);
    }
    state.classes.push_back(std::move(added));
    return static_cast<ATOM>(0xC000 + state.classes.size() - 1);
}

// Refuses while a window of the class exists, and also returns FALSE for an unknown or built-in
// class. The instance plays no part.
BOOL UnregisterClass(const char* className, HINSTANCE) {
    if (!className) return FALSE;
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    for (const auto& [h, w] : state.windows) {
        if (detail::SameText(w.className, className)) return FALSE;  // still in use
    }
    return std::erase_if(
               state.classes,
               [&](const auto& c) { return !c.builtIn && detail::SameText(c.name, className); })
               ? TRUE
               : FALSE;
}

// Works in three stages: check and enter the window in the table under the lock, let its procedure
// accept or refuse it, then announce and show it. Returns null if a stage fails.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                    HINSTANCE instance, void* param) {
    if (!className) return nullptr;
    State& state = GetState();
    HWND hwnd;
    {
        std::lock_guard lock(state.mutex);
        const detail::WindowClass* wc = nullptr;
        for (const auto& c : state.classes) {
            if (detail::SameText(c.name, className)) wc = &c;
        }
        if (!wc) return nullptr;
        if (parent && !FindWindowLocked(state, parent)) return nullptr;
        // A child without a parent would be in no list and could never be found or destroyed along
        // with anything.
        if (IsChildStyle(style) && !parent) return nullptr;

        hwnd = reinterpret_cast<HWND>(state.nextHandle);
        // Handles only go up here and are not given out again, so a stale handle does not come to
        // name a newer window.
        state.nextHandle += 2;
        Window w;
        w.handle = hwnd;
        // Takes the registered spelling, so GetClassName reports that and not the caller's upper
        // or lower case.
        w.className = wc->name;
        w.text = windowName ? windowName : "";
        w.proc = wc->proc;
        // The same argument is an id for a child and a menu otherwise; a top-level window gets id
        // 0.
        w.id = IsChildStyle(style) ? static_cast<int>(reinterpret_cast<intptr_t>(menuOrId)) : 0;
        w.parent = parent;
        w.style = style & ~static_cast<DWORD>(WS_VISIBLE);  // shown after WM_CREATE
        w.exStyle = exStyle;
        w.instance = instance;
        w.extra.assign(static_cast<size_t>(wc->extraBytes), 0);
        auto coord = [](int v) { return v == CW_USEDEFAULT ? 0 : v; };
        // Stored as edges, not as a size: x 10 and width 300 give left 10 and right 310.
        // CW_USEDEFAULT counts as 0.
        w.rect = {coord(x), coord(y), coord(x) + coord(width), coord(y) + coord(height)};
        // The creating thread owns the window; DestroyWindow and SetFocus refuse calls from other
        // threads.
        w.thread = detail::CurrentQueueLocked(state).thread;
        state.windows.emplace(hwnd, std::move(w));
        if (IsChildStyle(style)) {
            FindWindowLocked(state, parent)->children.push_back(hwnd);
        } else {
            state.topLevel.push_back(hwnd);
        }
    }

    // Lives on this stack frame, so a procedure may use the pointer only while it handles the two
    // creation messages. The style here still includes WS_VISIBLE, unlike the stored one.
    CREATESTRUCT cs{
        param,      instance,  menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
    // A 0 from WM_NCCREATE ends the creation before WM_CREATE is sent. Either refusal goes through
    // DestroyWindow, so the procedure still gets WM_DESTROY and WM_NCDESTROY.
    if (!detail::CallProc(hwnd, WM_NCCREATE, 0, csParam) ||
        detail::CallProc(hwnd, WM_CREATE, 0, csParam) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;  // destroyed itself while being created
    // Comes only after acceptance, so for a refused window the observer can hear Destroying
    // without having heard Created.
    Notify(hwnd, WindowChange::Created);
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Destroys owned windows first, then sends WM_DESTROY down the tree and WM_NCDESTROY back up it.
// Only the thread that made the window may do this.
BOOL DestroyWindow(HWND hwnd) {
    State& state = GetState();
    std::vector<HWND> owned;
    {
        std::lock_guard lock(state.mutex);
        Window* w = FindWindowLocked(state, hwnd);
        if (!w || w->destroying || w->thread != detail::CurrentQueueLocked(state).thread) {
            return FALSE;
        }
        // Set before any message goes out, so a nested DestroyWindow from the window's own
        // procedure returns FALSE instead of starting over.
        w->destroying = true;
        for (HWND top : state.topLevel) {
            Window* t = FindWindowLocked(state, top);
            // For an entry in topLevel, parent means the owner. The handles are collected first
            // because destroying them changes topLevel and needs the lock released.
            if (t && t->parent == hwnd && !t->destroying) owned.push_back(top);
        }
    }
    for (HWND o : owned) DestroyWindow(o);
    size_t depth;
    {
        std::lock_guard lock(state.mutex);
        // No chain of parents can be longer than the number of windows, so this bounds both
        // recursions.
        depth = state.windows.size();
    }
    SendDestroy(hwnd, depth);
    SendNcDestroy(hwnd, depth);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    return FindWindowLocked(state, hwnd) ? TRUE : FALSE;
}

// Runs without the lock, as the procedure is free to call any window function.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, hwnd);
    if (!w) return 0;
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(w->parent);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            // Going through the signed LONG extends the sign: a style of 0x80000000 comes back as
            // -2147483648, also where LONG_PTR has 64 bits.
            return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
        case GWLP_USERDATA:
            return w->userData;
    }
    // What is left is an offset into the extra bytes, and the whole value must fit: with 12 bytes
    // and an 8-byte LONG_PTR, offset 4 is the last one allowed.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
    LONG_PTR v;
    // Copied by bytes because the offset need not be aligned.
    memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

// Returns the value replaced. A 0 is ambiguous: the old value may have been 0, or the handle or
// index was not valid.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    auto swap = [&](auto& field, auto v) {
        old = static_cast<LONG_PTR>(field);
        field = v;
    };
    switch (index) {
        case GWLP_WNDPROC:
            if (!value) return 0;  // a window always has a procedure
            old = reinterpret_cast<LONG_PTR>(w->proc);
            // Changes this window only; the class and its other windows keep their procedure.
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWLP_HWNDPARENT:
            if (IsChildStyle(w->style)) return 0;  // only the owner of a top-level window
            old = reinterpret_cast<LONG_PTR>(w->parent);
            w->parent = reinterpret_cast<HWND>(value);
            return old;
        case GWLP_ID:
            swap(w->id, static_cast<int>(value));
            return old;
        case GWL_STYLE:
            old = static_cast<LONG>(w->style);
            // Only stores the bits. Setting WS_VISIBLE this way sends no WM_SHOWWINDOW and tells
            // the observer nothing, unlike ShowWindow.
            w->style = static_cast<DWORD>(value);
            return old;
        case GWL_EXSTYLE:
            old = static_cast<LONG>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            return old;
        case GWLP_USERDATA:
            swap(w->userData, value);
            return old;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
    memcpy(&old, w->extra.data() + index, sizeof old);
    memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
}

// Searches the direct children of parent, or the top-level windows if it is null, in creation
// order. Passing the last hit as childAfter continues from there.
HWND FindWindowEx(HWND parent, HWND childAfter, const char* className, const char* windowName) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    if (parent && !FindWindowLocked(state, parent)) return nullptr;
    std::vector<HWND> list = ChildrenOf(state, parent);
    auto it = list.begin();
    if (childAfter) {
        it = std::find(list.begin(), list.end(), childAfter);
        // A starting window that is not in this list ends the search rather than restarting it
        // from the beginning.
        if (it == list.end()) return nullptr;
        ++it;
    }
    for (; it != list.end(); ++it) {
        if (Window* w = FindWindowLocked(state, *it); w && Matches(*w, className, windowName)) {
            return *it;
        }
    }
    return nullptr;
}

HWND FindWindow(const char* className, const char* windowName) {
    return FindWindowEx(nullptr, nullptr, className, windowName);
}

// Looks at direct children only and returns the first one with the id, so duplicates hide behind
// the oldest.
HWND GetDlgItem(HWND dialog, int id) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    for (HWND c : ChildrenOf(state, dialog)) {
        if (Window* w = FindWindowLocked(state, c); w && w->id == id) return c;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    return static_cast<int>(GetWindowLongPtr(hwnd, GWLP_ID));
}

// For a window without WS_CHILD this is its owner, or null if it has none.
HWND GetParent(HWND hwnd) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, hwnd);
    return w ? w->parent : nullptr;
}

// Follows parents upward as long as the current window is a child, so grandchildren count, but an
// owned popup is not a child of its owner.
BOOL IsChild(HWND parent, HWND hwnd) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, hwnd);
    for (size_t guard = state.windows.size(); w && IsChildStyle(w->style) && guard > 0; --guard) {
        if (w->parent == parent) return TRUE;
        w = FindWindowLocked(state, w->parent);
    }
    return FALSE;
}

int GetClassName(HWND hwnd, char* out, int size) {
    if (!out || size <= 0) return 0;
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, hwnd);
    std::string name = w ? w->className : "";
    // One byte is kept for the terminator, and the cut falls between characters, not inside one.
    // An unknown window yields an empty name.
    size_t n = Utf8PrefixLength(name, static_cast<size_t>(size) - 1);
    memcpy(out, name.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

// Walks a snapshot of the direct children without the lock, so the callback may create or destroy
// windows. A FALSE from the callback ends the walk, yet the result is still TRUE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC enumerate, LPARAM lParam) {
    if (!enumerate) return FALSE;
    std::vector<HWND> list;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        list = ChildrenOf(state, parent);
    }
    for (HWND h : list) {
        // Skips windows that an earlier callback destroyed after the snapshot was taken.
        if (IsWindow(h) && !enumerate(h, lParam)) break;
    }
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC enumerate, LPARAM lParam) {
    return EnumChildWindows(nullptr, enumerate, lParam);
}

BOOL SetWindowText(HWND hwnd, const char* text) {
    if (!IsWindow(hwnd)) return FALSE;
    // The text goes through the window's procedure, which may change or refuse it; the result is
    // whatever the procedure returns.
    return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowText(HWND hwnd, char* out, int size) {
    if (!out || size <= 0) return 0;
    // Leaves a valid empty string when the window is unknown or its procedure writes nothing.
    out[0] = '\0';
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(out)));
}

int GetWindowTextLength(HWND hwnd) {
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Reads the stored caption without sending WM_GETTEXT, so a procedure that answers that message
// with other text has no influence.
std::string InternalGetWindowText(HWND hwnd) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, hwnd);
    return w ? w->text : std::string();
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, char* out, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // The buffer is emptied here as well, so a caller can read it without checking the result.
        if (out && size > 0) out[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, out, size));
}

// Returns whether the window was visible before, not whether the call worked. Any command except
// SW_HIDE counts as showing.
BOOL ShowWindow(HWND hwnd, int command) {
    bool wasVisible;
    bool show = command != SW_HIDE;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        Window* w = FindWindowLocked(state, hwnd);
        if (!w) return FALSE;
        wasVisible = (w->style & WS_VISIBLE) != 0;
    }
    if (wasVisible == show) return wasVisible;
    // The window hears of it before it changes, as on Windows.
    SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        // Looked up again because the procedure may have destroyed the window while handling
        // WM_SHOWWINDOW.
        Window* w = FindWindowLocked(state, hwnd);
        if (!w) return wasVisible;
        if (show)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    Notify(hwnd, show ? WindowChange::Shown : WindowChange::Hidden);
    return wasVisible;
}

// Needs WS_VISIBLE on the window and on each parent up to the top-level one. The walk ends there,
// so a hidden owner does not matter.
BOOL IsWindowVisible(HWND hwnd) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, hwnd);
    for (size_t guard = state.windows.size(); w && guard > 0; --guard) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!IsChildStyle(w->style)) return TRUE;
        w = FindWindowLocked(state, w->parent);
    }
    return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    BOOL wasDisabled;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        Window* w = FindWindowLocked(state, hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
        if (enable)
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            w->style |= WS_DISABLED;
    }
    // Equal values mean a change: a window that was disabled and is now enabled gives TRUE on both
    // sides. The conversion is needed because a caller may pass any non-zero number.
    if (wasDisabled == (enable ? TRUE : FALSE)) Notify(hwnd, WindowChange::StateChanged);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    return Rect(hwnd, rect, false);
}
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    return Rect(hwnd, rect, true);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    RECT old;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        Window* w = FindWindowLocked(state, hwnd);
        if (!w) return FALSE;
        old = w->rect;
        // Stored before the messages go out, so a procedure that asks for the rectangle during
        // WM_MOVE or WM_SIZE gets the new one.
        w->rect = {x, y, x + width, y + height};
    }
    bool moved = old.left != x || old.top != y;
    bool resized = old.right - old.left != width || old.bottom - old.top != height;
    // Each coordinate keeps its low 16 bits, so -1 travels as 0xFFFF and the receiver has to read
    // it as signed.
    if (moved)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    if (resized) {
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    }
    // One Moved covers a new position, a new size or both.
    if (moved || resized) Notify(hwnd, WindowChange::Moved);
    if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    RECT r;
    bool topmostChanged = false;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        Window* w = FindWindowLocked(state, hwnd);
        if (!w) return FALSE;
        r = w->rect;
        // Of the ordering arguments only these two have an effect, and that is on the
        // WS_EX_TOPMOST bit; topLevel is not reordered.
        if (!(flags & SWP_NOZORDER) &&
            (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) {
            DWORD before = w->exStyle;
            if (insertAfter == HWND_TOPMOST)
                w->exStyle |= WS_EX_TOPMOST;
            else
                w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
            topmostChanged = before != w->exStyle;
        }
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        // MoveWindow wants all four values, so whatever a flag excludes is filled in from the
        // current rectangle.
        int nx = (flags & SWP_NOMOVE) ? r.left : x;
        int ny = (flags & SWP_NOMOVE) ? r.top : y;
        int nw = (flags & SWP_NOSIZE) ? r.right - r.left : width;
        int nh = (flags & SWP_NOSIZE) ? r.bottom - r.top : height;
        MoveWindow(hwnd, nx, ny, nw, nh, FALSE);
    }
    // Reported separately, so a call that both moves the window and changes its topmost bit yields
    // two Moved notices.
    if (topmostChanged) Notify(hwnd, WindowChange::Moved);
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    // Comes after showing, so with both flags given the window ends up hidden.
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

// Adds the window's own corner, since a client area here has the full size of its window, without
// border or title.
BOOL ClientToScreen(HWND hwnd, POINT* point) {
    RECT r;
    if (!point || !GetWindowRect(hwnd, &r)) return FALSE;
    point->x += r.left;
    point->y += r.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    RECT r;
    if (!point || !GetWindowRect(hwnd, &r)) return FALSE;
    point->x -= r.left;
    point->y -= r.top;
    return TRUE;
}

// Moves the calling thread's focus and returns the window that had it. Null takes the focus away;
// an unknown window or one of another thread returns null and changes nothing.
HWND SetFocus(HWND hwnd) {
    HWND old;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        detail::ThreadQueue& q = detail::CurrentQueueLocked(state);
        if (hwnd) {
            Window* w = FindWindowLocked(state, hwnd);
            if (!w || w->thread != q.thread) return nullptr;
        }
        old = q.focus;
        if (old == hwnd) return old;
        // Stored before the messages, so GetFocus called during WM_KILLFOCUS already names the new
        // window.
        q.focus = hwnd;
    }
    // Each message carries the other window in wParam: the loser learns who gets the focus, the
    // winner who had it.
    if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    if (old) Notify(old, WindowChange::StateChanged);
    if (hwnd) Notify(hwnd, WindowChange::StateChanged);
    return old;
}

HWND GetFocus() {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    return detail::CurrentQueueLocked(state).focus;
}

// Marks the whole window, as the rectangle is ignored. It is a flag and not a count, so several
// calls before the next paint lead to one WM_PAINT.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    DWORD thread;
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        Window* w = FindWindowLocked(state, hwnd);
        if (!w) return FALSE;
        w->needsPaint = true;
        thread = w->thread;
        if (detail::ThreadQueue* q = detail::QueueOf(state, thread)) Wake(*q);
    }
    // Reaches a thread that runs a toolkit loop instead of waiting on its queue.
    detail::WakePump(thread);
    Notify(hwnd, WindowChange::Invalidated);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, hwnd);
    if (!w) return FALSE;
    w->needsPaint = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        Window* w = FindWindowLocked(state, hwnd);
        if (!w) return FALSE;
        if (!w->needsPaint) return TRUE;
        // Cleared before sending, so an InvalidateRect made while painting stays pending instead
        // of being wiped afterwards.
        w->needsPaint = false;
    }
    SendMessage(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    {
        State& state = GetState();
        std::lock_guard lock(state.mutex);
        Window* w = FindWindowLocked(state, hwnd);
        // The window must have been given WS_EX_LAYERED, at creation or through GWL_EXSTYLE.
        if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
        // All three values are stored whatever the flags say, so the reader has to consult
        // layeredFlags to know which of them count.
        w->layeredKey = key;
        w->layeredAlpha = alpha;
        w->layeredFlags = flags;
    }
    Notify(hwnd, WindowChange::StateChanged);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
    // Each output is optional, so a caller passes null for what it does not need.
    if (key) *key = w->layeredKey;
    if (alpha) *alpha = w->layeredAlpha;
    if (flags) *flags = w->layeredFlags;
    return TRUE;
}

// Answers only the query for the work area, with param pointing to a RECT, and returns what
// SetWorkArea stored last.
BOOL SystemParametersInfo(UINT action, UINT, void* param, UINT) {
    if (action != SPI_GETWORKAREA || !param) return FALSE;
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    *static_cast<RECT*>(param) = state.workArea;
    return TRUE;
}

void SetWorkArea(const RECT& area) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    state.workArea = area;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    *point = state.cursor;
    return TRUE;
}

// Changes only the position kept in State, which GetCursorPos reads back; no message is sent and
// no limits are applied.
BOOL SetCursorPos(int x, int y) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    state.cursor = {x, y};
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    Window* w = FindWindowLocked(state, hwnd);
    if (!w) return 0;
    // Windows in the table belong to this process, so its own id is the answer; the thread id is
    // that of the creator.
    if (processId) *processId = static_cast<DWORD>(getpid());
    return w->thread;
}

}  // namespace win

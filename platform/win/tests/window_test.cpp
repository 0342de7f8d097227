/*
 * Pins down the observable behaviour of the window functions: message order on creation and
 * destruction, subclassing, window longs, lookup, text, visibility, built-in controls, focus,
 * geometry, observer calls and painting. The shared test class uses RecordingProc, which logs the
 * interesting messages in gSeen before passing them to DefWindowProc. A test clears that log once
 * its windows are set up and then compares MessagesTo for one window with the expected sequence.
 * WindowTest registers the class once and, after each test, destroys the windows listed in made_.
 */
#include "platform/win/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window_backend.h"

using namespace win;

namespace {

// One logged message. The parameters are kept as raw values, so a pointer in lParam must not be
// followed after the send has returned.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> gSeen;

// Messages the tests look at; the rest only clutter the log.
bool Interesting(UINT msg) {
    return msg != WM_GETTEXT && msg != WM_GETTEXTLENGTH && msg != WM_MOVE && msg != WM_SIZE;
}

// Logs before handling, so messages that the handling causes appear after their cause, such as
// WM_DESTROY after WM_CLOSE.
LRESULT VELO_STDCALL RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Interesting(msg)) gSeen.push_back({hwnd, msg, wParam, lParam});
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Keeps the order of arrival and drops other windows' messages, so a test can compare one window's
// sequence exactly.
std::vector<UINT> MessagesTo(HWND hwnd) {
    std::vector<UINT> out;
    for (const Seen& s : gSeen) {
        if (s.hwnd == hwnd) out.push_back(s.msg);
    }
    return out;
}

class WindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        // Room for two 8-byte values, at offsets 0 and 8; the test of the extra bytes relies on
        // this size.
        wc.cbWndExtra = 16;
        wc.lpszClassName = "VeloTestWindow";
        RegisterClass(&wc);
    }
    void SetUp() override { gSeen.clear(); }
    void TearDown() override {
        // A test may have destroyed some of these already; DestroyWindow then just returns FALSE.
        for (HWND h : made_) DestroyWindow(h);
    }
    HWND Make(const char* caption, DWORD style = 0, HWND parent = nullptr, int id = 0) {
        // Windows made here start at 10,20 and are 300 by 100, which the position test counts on.
        // A child's id travels in the menu argument.
        HWND h =
            CreateWindowEx(0, "VeloTestWindow", caption, style, 10, 20, 300, 100, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
        // Children and owned windows are not listed, because destroying their parent or owner
        // takes them along.
        if (!parent) made_.push_back(h);
        return h;
    }
    std::vector<HWND> made_;
};

TEST_F(WindowTest, CreationSendsNcCreateThenCreateThenShowsAVisibleWindow) {
    int param = 5;
    // The class was registered as VeloTestWindow, so this lower-case name also checks that class
    // names match without regard to case.
    HWND h = CreateWindowEx(0, "velotestwindow", "Lyric", WS_VISIBLE, 1, 2, 3, 4, nullptr, nullptr,
                            nullptr, &param);
    made_.push_back(h);
    ASSERT_TRUE(IsWindow(h));
    // WM_SHOWWINDOW comes last because CreateWindowEx holds WS_VISIBLE back and calls ShowWindow
    // only once WM_CREATE has been accepted.
    EXPECT_EQ(MessagesTo(h), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW}));
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(InternalGetWindowText(h), "Lyric");
    EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // A child needs a parent.
    EXPECT_EQ(CreateWindow("VeloTestWindow", "", WS_CHILD, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                           nullptr),
              nullptr);
}

// Refuses creation by returning -1 from WM_CREATE when the int behind lpCreateParams is 1. A
// window of this class must therefore be created with a pointer to an int.
LRESULT VELO_STDCALL RefusingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    RecordingProc(hwnd, msg, wParam, lParam);
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        return *static_cast<int*>(cs->lpCreateParams) == 1 ? -1 : 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, AWindowRefusingCreationIsDestroyedAndNullReturned) {
    WNDCLASS wc{};
    wc.lpfnWndProc = RefusingProc;
    wc.lpszClassName = "VeloRefusing";
    ASSERT_NE(RegisterClass(&wc), 0);
    int refuse = 1;
    EXPECT_EQ(CreateWindow("VeloRefusing", "x", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, &refuse),
              nullptr);
    ASSERT_FALSE(gSeen.empty());
    // The caller gets only null, so the handle is taken from the first logged message,
    // WM_NCCREATE.
    HWND gone = gSeen[0].hwnd;
    // A refused window still gets both destruction messages, so a procedure can release what it
    // set up in WM_NCCREATE.
    EXPECT_EQ(MessagesTo(gone),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(gone));
    // Succeeds because the refused window no longer counts as a user of the class.
    EXPECT_TRUE(UnregisterClass("VeloRefusing", nullptr));
}

TEST_F(WindowTest, AClassNameIsTakenOnlyWhileAWindowOfItLives) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "VeloReloaded";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND h = CreateWindow("VeloReloaded", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    wc.lpfnWndProc = RecordingProc;
    // A living window holds the class, so it can be neither replaced nor unregistered.
    EXPECT_EQ(RegisterClass(&wc), 0);
    EXPECT_FALSE(UnregisterClass("VeloReloaded", nullptr));
    DestroyWindow(h);
    EXPECT_NE(RegisterClass(&wc), 0);  // as a library loaded again would
    h = CreateWindow("VeloReloaded", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // The new window has the second procedure, which shows that registering again replaced the
    // class.
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(RecordingProc));
    DestroyWindow(h);
    wc.lpszClassName = "button";
    EXPECT_EQ(RegisterClass(&wc), 0);  // built-in classes stay
}

// The procedure TickingProc forwards to. It must be set before a message arrives, since
// CallWindowProc answers 0 for null and the old procedure would see nothing.
WNDPROC gOldProc;
int gTicks;

// What a host plug-in puts in front of a player's window: count ticks, pass all on.
LRESULT VELO_STDCALL TickingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == 38) ++gTicks;
    return CallWindowProc(gOldProc, hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, SubclassingPutsAProcedureInFrontOfTheOldOne) {
    HWND h = Make("Winamp");
    gTicks = 0;
    // SetWindowLongPtr hands back the procedure it replaces; without that value the chain could
    // not be continued or undone.
    gOldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TickingProc)));
    ASSERT_EQ(gOldProc, RecordingProc);
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(TickingProc));

    // Drops the creation messages so that only the two below are compared.
    gSeen.clear();
    ASSERT_TRUE(PostMessage(h, WM_TIMER, 38, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessage(&msg);
    // A sent message also passes through TickingProc, which counts only WM_TIMER with id 38.
    SendMessage(h, WM_USER, 0, 105);
    EXPECT_EQ(gTicks, 1);
    EXPECT_EQ(MessagesTo(h), (std::vector<UINT>{WM_TIMER, WM_USER}));  // the old one saw both

    // Putting the old procedure back ends the subclassing.
    SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gOldProc));
    // Goes straight to RecordingProc again, so the count stays at 1.
    SendMessage(h, WM_TIMER, 38, 0);
    EXPECT_EQ(gTicks, 1);
}

TEST_F(WindowTest, WindowLongsHoldUserDataIdStyleAndExtraBytes) {
    HWND parent = Make("p");
    HWND child = Make("c", WS_CHILD, parent, 1019);
    // Each set returns the value it replaces: 0 for a fresh window, then 1234.
    EXPECT_EQ(SetWindowLongPtr(parent, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(SetWindowLongPtr(parent, GWLP_USERDATA, 99), 1234);
    EXPECT_EQ(GetWindowLongPtr(parent, GWLP_USERDATA), 99);
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_ID), 1019);
    EXPECT_EQ(GetDlgCtrlID(child), 1019);
    EXPECT_TRUE(GetWindowLongPtr(child, GWL_STYLE) & WS_CHILD);
    // Offset 8 plus 8 bytes ends exactly at the 16 extra bytes, so this is the last offset that
    // fits.
    EXPECT_EQ(SetWindowLongPtr(parent, 8, 77), 0);
    EXPECT_EQ(GetWindowLongPtr(parent, 8), 77);
    EXPECT_EQ(GetWindowLongPtr(parent, 9), 0);  // past the 16 extra bytes
    // A made-up handle must read as 0 rather than be followed as a pointer.
    EXPECT_EQ(GetWindowLongPtr(reinterpret_cast<HWND>(0x1234), GWLP_USERDATA), 0);
}

TEST_F(WindowTest, DestroyTakesOwnedWindowsFirstThenDestroyDownwardAndNcDestroyUpward) {
    HWND parent = Make("parent");
    HWND child = Make("child", WS_CHILD, parent, 1);
    HWND grandchild = Make("grandchild", WS_CHILD, child, 2);
    // WS_POPUP without WS_CHILD makes this a top-level window owned by parent, not one of its
    // children.
    HWND owned = Make("owned popup", WS_POPUP, parent);
    // The timer and the post below are there to show that destruction removes them too.
    SetTimer(parent, 1, 1000, nullptr);
    PostMessage(child, WM_USER, 0, 0);
    gSeen.clear();

    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : gSeen) order.push_back({s.hwnd, s.msg});
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                         {owned, WM_DESTROY},
                         {owned, WM_NCDESTROY},
                         {parent, WM_DESTROY},
                         {child, WM_DESTROY},
                         {grandchild, WM_DESTROY},
                         {grandchild, WM_NCDESTROY},
                         {child, WM_NCDESTROY},
                         {parent, WM_NCDESTROY},
                     }));
    for (HWND h : {parent, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_FALSE(KillTimer(parent, 1));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));  // the post went with the child
    EXPECT_FALSE(SetWindowText(child, "x"));
}

bool gChildAliveDuringDestroy;
HWND gWatchedChild;

LRESULT VELO_STDCALL WatchingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Samples the child's existence at the moment a window without a parent gets WM_DESTROY.
    if (msg == WM_DESTROY && !GetParent(hwnd)) gChildAliveDuringDestroy = IsWindow(gWatchedChild);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, ChildrenStillExistWhileTheParentHandlesDestroy) {
    HWND parent = Make("parent");
    gWatchedChild = Make("child", WS_CHILD, parent, 1);
    SetWindowLongPtr(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchingProc));
    // Reset so that true can only have been set inside WM_DESTROY.
    gChildAliveDuringDestroy = false;
    DestroyWindow(parent);
    EXPECT_TRUE(gChildAliveDuringDestroy);
}

TEST_F(WindowTest, WindowsAreFoundByClassCaptionAndChildId) {
    HWND lyric = Make("Velo 霁川歌词");
    HWND view = Make("view text", WS_CHILD, lyric, 1019);
    HWND button = CreateWindow("Button", "加半秒", WS_CHILD, 0, 0, 10, 10, lyric,
                               reinterpret_cast<HMENU>(1011), nullptr, nullptr);
    struct Case {
        const char* className;
        const char* caption;
        HWND expect;
    } cases[] = {
        {"VeloTestWindow", "Velo 霁川歌词", lyric},
        {"VELOTESTWINDOW", nullptr, lyric},
        {nullptr, "velo 霁川歌词", lyric},
        {"VeloTestWindow", "Other", nullptr},
        {nullptr, "view text", nullptr},  // children are not top-level windows
    };
    // A null class or caption matches anything, and both are compared without regard to case. The
    // row with only a class holds because lyric is the first top-level window of that class.
    for (const Case& c : cases) {
        EXPECT_EQ(FindWindow(c.className, c.caption), c.expect)
            << (c.className ? c.className : "null") << " / " << (c.caption ? c.caption : "null");
    }
    EXPECT_EQ(GetDlgItem(lyric, 1019), view);
    EXPECT_EQ(GetDlgItem(lyric, 1011), button);
    EXPECT_EQ(GetDlgItem(lyric, 1), nullptr);
    EXPECT_EQ(GetParent(view), lyric);
    EXPECT_EQ(GetParent(lyric), nullptr);
    EXPECT_TRUE(IsChild(lyric, view));
    // Without a class or caption the walk yields children in creation order: view first, then
    // button after view.
    EXPECT_EQ(FindWindowEx(lyric, nullptr, nullptr, nullptr), view);
    EXPECT_EQ(FindWindowEx(lyric, view, nullptr, nullptr), button);
    EXPECT_EQ(FindWindowEx(lyric, nullptr, "button", nullptr), button);
    char name[16];
    // The result is the length without the terminator.
    EXPECT_EQ(GetClassName(button, name, sizeof name), 6);
    EXPECT_STREQ(name, "Button");
}

// While set, TextOverridingProc answers WM_GETTEXT with it; null turns the override off.
const char* gForcedText;

LRESULT VELO_STDCALL TextOverridingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETTEXT && gForcedText) {
        char* out = reinterpret_cast<char*>(lParam);
        // wParam is the buffer size. strncpy fills the rest with zeros, so a forced text shorter
        // than the buffer ends where strlen expects it.
        strncpy(out, gForcedText, wParam);
        return static_cast<LRESULT>(strlen(out));
    }
    return RecordingProc(hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, WindowTextGoesThroughSetTextAndGetText) {
    HWND h = Make("");
    gSeen.clear();
    EXPECT_TRUE(SetWindowText(h, "歌词 - 无"));
    EXPECT_EQ(MessagesTo(h), std::vector<UINT>{WM_SETTEXT});
    // Lengths count UTF-8 bytes: three characters of 3 bytes and three of 1 byte make 12.
    EXPECT_EQ(GetWindowTextLength(h), 12);
    char buf[32];
    EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 12);
    EXPECT_STREQ(buf, "歌词 - 无");
    EXPECT_EQ(GetWindowText(h, buf, 6), 3);  // 5 bytes fit, a character is 3
    EXPECT_STREQ(buf, "歌");
    SetWindowText(h, nullptr);
    EXPECT_EQ(InternalGetWindowText(h), "");

    gForcedText = "from the procedure";
    SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TextOverridingProc));
    // The window's stored caption is empty at this point, so the 18 bytes can only come from the
    // procedure.
    EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 18);
    EXPECT_STREQ(buf, "from the procedure");
    gForcedText = nullptr;

    HWND child = Make("", WS_CHILD, h, 1019);
    EXPECT_TRUE(SetDlgItemText(h, 1019, "*> line"));
    EXPECT_EQ(GetDlgItemText(h, 1019, buf, sizeof buf), 7u);
    EXPECT_EQ(InternalGetWindowText(child), "*> line");
}

TEST_F(WindowTest, ShowWindowTellsTheWindowOnlyWhenVisibilityChanges) {
    HWND h = Make("w");
    HWND child = Make("c", WS_CHILD | WS_VISIBLE, h, 1);
    EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
    gSeen.clear();
    // ShowWindow returns the earlier visibility, not success: FALSE for the hidden window, then
    // TRUE twice.
    EXPECT_FALSE(ShowWindow(h, SW_SHOWNORMAL));
    EXPECT_TRUE(ShowWindow(h, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(h));
    // Three calls but two messages, as SW_SHOW found the window visible already.
    ASSERT_EQ(MessagesTo(h), (std::vector<UINT>{WM_SHOWWINDOW, WM_SHOWWINDOW}));
    EXPECT_EQ(gSeen[0].wParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(gSeen[1].wParam, static_cast<WPARAM>(FALSE));
}

TEST_F(WindowTest, CloseDestroysByDefault) {
    HWND h = Make("w");
    // RecordingProc passes WM_CLOSE on to DefWindowProc, which destroys the window.
    SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, ButtonsTellTheirParentAndListBoxesKeepSortedItems) {
    HWND dlg = Make("dlg");
    HWND check = CreateWindow("Button", "auto", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 1, 1, dlg,
                              reinterpret_cast<HMENU>(6003), nullptr, nullptr);
    gSeen.clear();
    // A click on an automatic check box both flips its state and reports to the parent, with id
    // and notification code packed in wParam and the button's handle in lParam.
    SendMessage(check, BM_CLICK, 0, 0);
    ASSERT_EQ(MessagesTo(dlg), std::vector<UINT>{WM_COMMAND});
    EXPECT_EQ(gSeen.back().wParam, MAKEWPARAM(6003, BN_CLICKED));
    EXPECT_EQ(gSeen.back().lParam, reinterpret_cast<LPARAM>(check));
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessage(check, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(SendDlgItemMessage(dlg, 6003, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    HWND list = CreateWindow("ListBox", "", WS_CHILD | LBS_SORT, 0, 0, 1, 1, dlg,
                             reinterpret_cast<HMENU>(1015), nullptr, nullptr);
    // An item longer than any fixed buffer a caller might guess, and one in UTF-8.
    const std::string longPath = "y00/" + std::string(300, 'd') + "/歌词.zip";
    for (const char* s :
         {"z00/p.zip", "000./", "r00/q.rar", "000/lrc", longPath.c_str(), "歌词/"}) {
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    // The order is by bytes: '.' (0x2E) comes before '/' (0x2F), and the first UTF-8 byte of 歌 is
    // above the ASCII letters.
    const std::vector<std::string> sorted{"000./",  "000/lrc",   "r00/q.rar",
                                          longPath, "z00/p.zip", "歌词/"};
    std::vector<std::string> items, read;
    for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
        // A caller of LB_GETTEXT sizes its buffer with LB_GETTEXTLEN, as on Windows.
        std::string buf(
            static_cast<size_t>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1,
            '\0');
        LRESULT n = SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(buf.data()));
        // n leaves out the terminator, for which buf has one extra byte.
        items.push_back(buf.substr(0, static_cast<size_t>(n)));
        read.push_back(GetListBoxText(list, static_cast<int>(i)).value_or("?"));
    }
    EXPECT_EQ(items, sorted);
    EXPECT_EQ(read, sorted);
    // Six items have indexes 0 to 5, so 6 is the first one out of range.
    EXPECT_EQ(GetListBoxText(list, 6), std::nullopt);
    EXPECT_EQ(GetListBoxText(list, -1), std::nullopt);
    EXPECT_EQ(GetListBoxText(check, 0), std::nullopt);  // not a list box
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessage(list, LB_SETCURSEL, 2, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    // -1 starts the search at the top of the list; the match ignores case and finds z00/p.zip at
    // index 4.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("Z00/P.ZIP")),
              4);
    // Removes the selected item, and the selection goes with it instead of moving to a neighbour.
    SendMessage(list, LB_DELETESTRING, 2, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(WindowTest, FocusMovesWithKillAndSetFocusAndLeavesWithTheWindow) {
    HWND a = Make("a");
    HWND b = Make("b");
    // No window of this thread has the focus yet, so there is no previous one to return.
    EXPECT_EQ(SetFocus(a), nullptr);
    gSeen.clear();
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(MessagesTo(a), std::vector<UINT>{WM_KILLFOCUS});
    EXPECT_EQ(MessagesTo(b), std::vector<UINT>{WM_SETFOCUS});
    // The focus is dropped with the window, not handed back to a.
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, ChildPositionsAreRelativeToTheParent) {
    HWND top = Make("top");
    HWND child = CreateWindow("VeloTestWindow", "", WS_CHILD, 5, 6, 50, 60, top,
                              reinterpret_cast<HMENU>(1), nullptr, nullptr);
    RECT r;
    ASSERT_TRUE(GetWindowRect(child, &r));
    // Make puts top at 10,20, so the child at 5,6 lies at 15,26 on the screen and ends at 15 + 50
    // = 65.
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 26);
    EXPECT_EQ(r.right, 65);
    // The client rectangle starts at 0,0, so right and bottom are the width and height.
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 60);
    ASSERT_TRUE(MoveWindow(top, 0, 0, 300, 40, FALSE));
    GetWindowRect(top, &r);
    EXPECT_EQ(r.bottom, 40);
    // SWP_NOMOVE makes the call ignore its position arguments, while the height still goes from 40
    // to 70.
    ASSERT_TRUE(SetWindowPos(top, HWND_TOPMOST, 0, 0, 300, 70, SWP_NOMOVE | SWP_SHOWWINDOW));
    GetWindowRect(top, &r);
    EXPECT_EQ(r.bottom - r.top, 70);
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_TRUE(GetWindowLongPtr(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // top is at 0,0 by now, so the child's corner is at 5,6 and the point 15,16 becomes 10,10.
    POINT p{15, 16};
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 10);
}

std::vector<std::pair<HWND, WindowChange>> gChanges;

void Observe(void*, HWND hwnd, WindowChange change) {
    gChanges.push_back({hwnd, change});
}

TEST_F(WindowTest, TheBackEndHearsOfCreationTextVisibilityAndDestruction) {
    gChanges.clear();
    SetWindowObserver(Observe, nullptr);
    HWND h = Make("w");
    SetWindowText(h, "caption");
    ShowWindow(h, SW_SHOW);
    ShowWindow(h, SW_HIDE);
    InvalidateRect(h, nullptr, TRUE);
    DestroyWindow(h);
    // The observer outlives the test unless it is removed, and later tests would keep adding to
    // gChanges.
    SetWindowObserver(nullptr, nullptr);
    EXPECT_EQ(gChanges, (std::vector<std::pair<HWND, WindowChange>>{
                            {h, WindowChange::Created},
                            {h, WindowChange::TextChanged},
                            {h, WindowChange::Shown},
                            {h, WindowChange::Hidden},
                            {h, WindowChange::Invalidated},
                            {h, WindowChange::Destroying},
                        }));
}

TEST_F(WindowTest, AnInvalidatedWindowGetsOnePaintWhenNothingElseWaits) {
    HWND h = Make("w");
    InvalidateRect(h, nullptr, TRUE);
    // Posted after the invalidation, yet expected before the paint.
    PostMessage(h, WM_USER, 0, 0);
    MSG msg;
    std::vector<UINT> got;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) got.push_back(msg.message);
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_PAINT}));
    InvalidateRect(h, nullptr, TRUE);
    gSeen.clear();
    // UpdateWindow sends WM_PAINT at once and uses up the pending request, so the queue has none
    // left to give.
    UpdateWindow(h);
    EXPECT_EQ(MessagesTo(h), std::vector<UINT>{WM_PAINT});
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace

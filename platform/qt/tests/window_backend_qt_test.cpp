// The Qt back end: a window of the table and its lyric view as Qt widgets.
#include "platform/qt/window_backend_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/gdi.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "testing/temp_dir.h"
#include "velo/lyric_window.h"

namespace {

// Holds the WM_CLOSE messages TopProc kept; SetUp empties it before each test.
std::vector<UINT> gTopMessages;
std::vector<MSG> gInput;  // pointer, key, size and timer messages, with their parameters
// TopProc's answer to WM_NCHITTEST, by which mousePressEvent chooses between a caption message, a
// drag and a client button.
LRESULT gHit = win::HTCAPTION;
// Read when ViewProc erases, so a new value shows after an invalidation that asks for an erase.
win::COLORREF gViewColor = win::RGB(255, 0, 0);

// The ranges are inclusive and rest on the numeric order of the messages. WM_MOUSEMOVE comes just
// before WM_LBUTTONDOWN and stays out, so drags leave no moves in gInput. WM_USER + 9 is recorded
// so that its order against timers can be tested.
bool IsInput(UINT msg) {
    return (msg >= win::WM_NCLBUTTONDOWN && msg <= win::WM_NCRBUTTONUP) ||
           (msg >= win::WM_KEYDOWN && msg <= win::WM_CHAR) ||
           (msg >= win::WM_LBUTTONDOWN && msg <= win::WM_RBUTTONUP) || msg == win::WM_SIZE ||
           msg == win::WM_TIMER || msg == win::WM_USER + 9;
}

LRESULT VELO_STDCALL TopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == win::WM_CLOSE) {
        gTopMessages.push_back(msg);
        return 0;  // kept, as the lyric window keeps itself
    }
    if (msg == win::WM_NCHITTEST) return gHit;
    // Recording doesn't consume the message: DefWindowProc still gets it. The time and point are
    // left zero, so tests can't rely on them.
    if (IsInput(msg)) gInput.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

// Keeps the order of arrival, so a test can compare a whole sequence and notice extra messages
// too.
std::vector<UINT> InputKinds() {
    std::vector<UINT> kinds;
    for (const MSG& m : gInput) kinds.push_back(m.message);
    return kinds;
}

// Draws while its background is erased, in the colour of the moment.
LRESULT VELO_STDCALL ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == win::WM_ERASEBKGND) {
        RECT client{};
        win::GetClientRect(hwnd, &client);
        win::UniqueBrush brush(win::CreateSolidBrush(gViewColor));
        win::FillRect(reinterpret_cast<HDC>(wParam), &client, brush.get());
        // Nonzero says the background is done, so BeginPaint leaves no erase pending.
        return 1;
    }
    if (msg == win::WM_PAINT) {
        // BeginPaint sends WM_ERASEBKGND when an erase is due, so this pair draws the view
        // although nothing is drawn between the calls. It also validates the area, without which
        // WM_PAINT would keep coming.
        win::PAINTSTRUCT paint;
        win::BeginPaint(hwnd, &paint);
        win::EndPaint(hwnd, &paint);
        return 0;
    }
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

// Gives each test a presented 300 by 120 window at (10, 10). Its view covers client rows 20 to 99,
// so a point at y 60 is on the view and one at y 5 is above it.
class QtBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        // Classes last for the whole process and can't be registered twice, so the static does it
        // for the first test and keeps the result for the later ones.
        static const bool registered = [] {
            win::WNDCLASS top{};
            top.lpfnWndProc = TopProc;
            top.lpszClassName = "BackendTestTop";
            win::WNDCLASS view{};
            view.lpfnWndProc = ViewProc;
            view.lpszClassName = VELO_LYRIC_VIEW_CLASS;
            return win::RegisterClass(&top) != 0 && win::RegisterClass(&view) != 0;
        }();
        ASSERT_TRUE(registered);
        // The globals outlive a test; without this reset one test's messages, hit answer or colour
        // would leak into the next.
        gTopMessages.clear();
        gInput.clear();
        gHit = win::HTCAPTION;
        gViewColor = win::RGB(255, 0, 0);
        top_ = win::CreateWindowEx(0, "BackendTestTop", "first", win::WS_VISIBLE, 10, 10, 300, 120,
                                   nullptr, nullptr, nullptr, nullptr);
        view_ = win::CreateWindowEx(0, VELO_LYRIC_VIEW_CLASS, "", win::WS_CHILD | win::WS_VISIBLE,
                                    0, 20, 300, 80, top_,
                                    reinterpret_cast<HMENU>(VELO_ID_LYRIC_VIEW), nullptr, nullptr);
        // The view already exists here, so Present finds it through EnumChildWindows; windows made
        // after this call are reported by the observer instead.
        ASSERT_TRUE(win::PresentWithQt(top_));
    }
    void TearDown() override {
        // Does nothing when the test has destroyed the window itself, as its entry is then gone
        // from the presented windows.
        win::EndQtPresentation(top_);
        win::DestroyWindow(top_);
    }

    // The Qt window showing ours, once queued changes have reached it.
    QWidget* Shown() {
        QCoreApplication::processEvents();
        // The first visible widget is returned, which is unambiguous while one window is
        // presented. The back end owns it, so the pointer dies with the presentation.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) return widget;
        }
        return nullptr;
    }

    HWND top_ = nullptr;
    HWND view_ = nullptr;
};

TEST_F(QtBackend, QtWindowKeepsCaptionSizeAndVisibilityInStep) {
    QWidget* shown = Shown();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "first");
    EXPECT_EQ(shown->size(), QSize(300, 120));

    // On the Qt thread the observer applies a change before the call returns, so the checks below
    // need no event processing.
    win::SetWindowText(top_, "歌词");
    win::MoveWindow(top_, 10, 10, 300, 200, TRUE);
    EXPECT_EQ(shown->windowTitle(), QString::fromUtf8("歌词"));
    EXPECT_EQ(shown->size(), QSize(300, 200));
    // Changed from another thread, it is shown once the Qt thread handles its events.
    std::atomic<bool> done{false};
    std::thread other([&] {
        win::SetWindowText(top_, "elsewhere");
        done = true;
    });
    // The text is sent to this thread, which takes it while it looks at its queue.
    for (MSG msg{}; !done;) win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE);
    // Joining before the loop has seen done would hang: the other thread would wait in
    // SetWindowText for a queue that this thread no longer looks at.
    other.join();
    // Shown must come before the title check, as it processes the events and so runs the queued
    // change.
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(shown->windowTitle(), "elsewhere");

    win::ShowWindow(top_, win::SW_HIDE);
    EXPECT_FALSE(shown->isVisible());
}

TEST_F(QtBackend, ViewIsDrawnThroughItsSurfaceAndRepaintedWhenInvalidated) {
    QWidget* shown = Shown();
    ASSERT_NE(shown, nullptr);
    QImage picture = shown->grab().toImage();
    EXPECT_EQ(picture.pixel(150, 60), qRgb(255, 0, 0));
    EXPECT_NE(picture.pixel(150, 5), qRgb(255, 0, 0)) << "above the view is not the view";

    gViewColor = win::RGB(0, 0, 255);
    // The view draws while erasing, so the TRUE matters: without an erase the old red would stay.
    win::InvalidateRect(view_, nullptr, TRUE);
    picture = shown->grab().toImage();
    EXPECT_EQ(picture.pixel(150, 60), qRgb(0, 0, 255));

    velotest::TempDir dir;
    const std::string path = dir.File("window.png");
    ASSERT_TRUE(win::SaveWindowPicture(top_, path.c_str()));
    EXPECT_EQ(QImage(QString::fromStdString(path)).pixel(150, 60), qRgb(0, 0, 255));
    // The view is held as a child in its parent's entry, while SaveWindowPicture looks among the
    // presented top-level windows and gives up before writing.
    EXPECT_FALSE(win::SaveWindowPicture(view_, path.c_str()))
        << "only a presented window has a picture";
}

TEST_F(QtBackend, ClosingTheQtWindowSendsTheCloseMessage) {
    QWidget* shown = Shown();
    ASSERT_NE(shown, nullptr);
    shown->close();
    // closeEvent sends WM_CLOSE rather than posting it, so it is recorded by the time close
    // returns.
    EXPECT_EQ(gTopMessages, std::vector<UINT>{win::WM_CLOSE});
    EXPECT_TRUE(shown->isVisible()) << "the window decides whether it goes";
}

TEST_F(QtBackend, DestroyedWindowTakesItsQtWindowAlong) {
    ASSERT_NE(Shown(), nullptr);
    // The Destroying notice erases the entry, and the widget with it, before this call returns.
    win::DestroyWindow(top_);
    EXPECT_EQ(Shown(), nullptr);
    // Shown passes over hidden widgets, so this also catches one that was merely hidden.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

// The next message of the kind, the others dispatched; 0 when none comes within a second.
UINT WaitFor(UINT wanted) {
    // A timer without a window gets an id of its own, which is kept for KillTimer; its WM_TIMER
    // carries a null window.
    const UINT_PTR deadline = win::SetTimer(nullptr, 0, 1000, nullptr);
    MSG msg{};
    UINT got = 0;
    // GetMessage gives 0 for WM_QUIT and -1 for an error, and both end the wait with 0.
    while (!got && win::GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == wanted) got = wanted;
        // A window's own timers have a handle and are dispatched like other messages; a timer
        // without a window ends the wait.
        if (msg.message == win::WM_TIMER && msg.hwnd == nullptr) break;
        // The wanted message is dispatched too before the loop ends, so its window still handles
        // it.
        win::DispatchMessage(&msg);
    }
    win::KillTimer(nullptr, deadline);
    return got;
}

TEST_F(QtBackend, WaitingForMessagesHandlesQtEvents) {
    // Only a Qt event posts the message the wait is for.
    QTimer::singleShot(20, [this] { win::PostMessage(top_, win::WM_USER + 7, 0, 0); });
    // If GetMessage didn't run Qt's events, the timer above would never fire and this would give 0
    // after a second.
    EXPECT_EQ(WaitFor(win::WM_USER + 7), static_cast<UINT>(win::WM_USER + 7));

    // A message from another thread ends a wait in Qt's loop.
    std::thread poster([this] {
        // The delay lets the wait begin first, so the post has to wake it instead of being found
        // in the queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        win::PostMessage(top_, win::WM_USER + 8, 0, 0);
    });
    EXPECT_EQ(WaitFor(win::WM_USER + 8), static_cast<UINT>(win::WM_USER + 8));
    poster.join();
}

void Mouse(QWidget* top, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    // Qt reports the buttons held after the event, so a release of the one button leaves none.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, at, top->mapToGlobal(at), button, buttons, Qt::NoModifier);
    // Through the Qt window, which finds the widget under the point as for a person.
    QApplication::sendEvent(top->windowHandle(), &event);
}

TEST_F(QtBackend, PressOnTheViewAsksTheWindowWhereItIs) {
    QWidget* shown = Shown();
    ASSERT_NE(shown, nullptr);
    // On the lyric view, which lets presses through: the caption moves the window.
    Mouse(shown, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(50, 60));
    // Where the platform starts no move of its own, the widget follows the pointer: from (50, 60)
    // to (80, 50) is 30 right and 10 up, which takes the window from (10, 10) to (40, 0).
    Mouse(shown, QEvent::MouseMove, Qt::LeftButton, QPoint(80, 50));
    // The window has moved, so this local point is now another global one. That doesn't matter, as
    // a release during a drag just ends it.
    Mouse(shown, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(80, 50));
    ASSERT_FALSE(gInput.empty());
    EXPECT_EQ(gInput[0].message, static_cast<UINT>(win::WM_NCLBUTTONDOWN));
    EXPECT_EQ(gInput[0].wParam, static_cast<WPARAM>(win::HTCAPTION));
    // The window's corner (10, 10) plus the client point (50, 60) gives (60, 70).
    EXPECT_EQ(win::GET_X_LPARAM(gInput[0].lParam), 60) << "a screen point";
    EXPECT_EQ(win::GET_Y_LPARAM(gInput[0].lParam), 70);
    RECT r{};
    win::GetWindowRect(top_, &r);
    EXPECT_EQ(r.left, 40) << "dragged 30 to the right";
    EXPECT_EQ(r.top, 0);

    gInput.clear();
    // A right press on the caption starts no drag, so no release has to follow.
    Mouse(shown, QEvent::MouseButtonPress, Qt::RightButton, QPoint(5, 5));
    EXPECT_EQ(InputKinds(), std::vector<UINT>{win::WM_NCRBUTTONDOWN});

    // Elsewhere than the caption, the client gets the buttons in its own coordinates.
    gHit = win::HTCLIENT;
    gInput.clear();
    Mouse(shown, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(7, 9));
    Mouse(shown, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(7, 9));
    EXPECT_EQ(InputKinds(), (std::vector<UINT>{win::WM_LBUTTONDOWN, win::WM_LBUTTONUP}));
    // The window now stands at (40, 0), so a screen point would have been (47, 9).
    EXPECT_EQ(gInput[0].lParam, win::MAKELPARAM(7, 9));
}

TEST_F(QtBackend, KeysReachTheWindowAsKeyDownAndCharacter) {
    QWidget* shown = Shown();
    ASSERT_NE(shown, nullptr);
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, "+");
    QApplication::sendEvent(shown, &plus);
    // The keypad modifier alone turns the minus key into VK_SUBTRACT instead of VK_OEM_MINUS; the
    // character stays the same.
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier, "-");
    QApplication::sendEvent(shown, &minus);
    // Each press gives the key first and then its text. No release is sent, so no WM_KEYUP
    // appears.
    ASSERT_EQ(InputKinds(),
              (std::vector<UINT>{win::WM_KEYDOWN, win::WM_CHAR, win::WM_KEYDOWN, win::WM_CHAR}));
    EXPECT_EQ(gInput[0].wParam, static_cast<WPARAM>(win::VK_OEM_PLUS));
    EXPECT_EQ(gInput[1].wParam, static_cast<WPARAM>('+'));
    EXPECT_EQ(gInput[2].wParam, static_cast<WPARAM>(win::VK_SUBTRACT));
    EXPECT_EQ(gInput[3].wParam, static_cast<WPARAM>('-'));
}

TEST_F(QtBackend, OnlyAThickFrameLetsAPersonResize) {
    QWidget* shown = Shown();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->minimumSize(), shown->maximumSize()) << "fixed without WS_THICKFRAME";

    // Each sync reads the styles anew, so a window already shown can become resizable: its fixed
    // size gives way to wide limits, without which Qt would clamp the resize at the end.
    win::SetWindowLongPtr(top_, win::GWL_STYLE,
                          win::GetWindowLongPtr(top_, win::GWL_STYLE) | win::WS_THICKFRAME);
    win::MoveWindow(top_, 10, 10, 300, 130, TRUE);
    EXPECT_EQ(shown->size(), QSize(300, 130));
    // The move above may have recorded a WM_SIZE, which would spoil the exact comparison below.
    gInput.clear();
    // Dragging the corner the window names sizes it through the table.
    gHit = win::HTBOTTOMRIGHT;
    Mouse(shown, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(295, 125));
    // The pointer goes 20 right and 10 down from the press, so 300 by 130 becomes 320 by 140.
    Mouse(shown, QEvent::MouseMove, Qt::LeftButton, QPoint(315, 135));
    Mouse(shown, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(315, 135));
    RECT client{};
    win::GetClientRect(top_, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 140);
    EXPECT_EQ(InputKinds(), std::vector<UINT>{win::WM_SIZE}) << "no button reaches the client";
    EXPECT_EQ(shown->size(), QSize(320, 140));
    // A window manager's resize is told to the table as well.
    shown->resize(250, 100);
    // That resize came from outside FromTable, so TellGeometry passed it to MoveWindow at once and
    // no events need processing.
    win::GetClientRect(top_, &client);
    EXPECT_EQ(client.right, 250);
    EXPECT_EQ(client.bottom, 100);
}

TEST_F(QtBackend, TimersAndMessagesRunWhileAQtLoopOfItsOwnRuns) {
    win::SetTimer(top_, 3, 20, nullptr);
    win::PostMessage(top_, win::WM_USER + 9, 0, 0);
    // As a menu's or a dialog's loop would, with no wait of the table's below it.
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    // A timer left running would add WM_TIMER to the exact list compared inside the menu's loop
    // below.
    win::KillTimer(top_, 3);
    const std::vector<UINT> kinds = InputKinds();
    ASSERT_FALSE(kinds.empty());
    // The message was posted before the loop began, while the first tick is due 20 ms later.
    EXPECT_EQ(kinds[0], static_cast<UINT>(win::WM_USER + 9));
    // About ten ticks fit into 200 ms; asking for three leaves room for a slow machine.
    EXPECT_GE(std::count(kinds.begin(), kinds.end(), win::WM_TIMER), 3);

    // A Qt loop started inside a wait of the table's (a menu opened on a press) hands
    // messages on too, and the wait gets its own once the loop is over.
    gInput.clear();
    bool handedOnInside = false;
    // Fires inside WaitFor's wait, so the menu's loop runs nested in it; its 100 ms fit within
    // WaitFor's second.
    QTimer::singleShot(0, [&] {
        win::PostMessage(top_, win::WM_USER + 9, 0, 0);
        QEventLoop menu;
        QTimer::singleShot(100, &menu, &QEventLoop::quit);
        menu.exec();
        // Taken before WM_USER + 7 is posted, so it shows what was handled while the inner loop
        // ran, not what the outer wait dispatched afterwards.
        handedOnInside = InputKinds() == std::vector<UINT>{win::WM_USER + 9};
        win::PostMessage(top_, win::WM_USER + 7, 0, 0);
    });
    EXPECT_EQ(WaitFor(win::WM_USER + 7), static_cast<UINT>(win::WM_USER + 7));
    EXPECT_TRUE(handedOnInside);
}

TEST_F(QtBackend, TopLevelWindowMadeLaterByThisThreadIsShownToo) {
    // Creation is noticed because top_ is presented: the observer exists while at least one window
    // is.
    HWND later = win::CreateWindowEx(0, "BackendTestTop", "later", win::WS_POPUP | win::WS_VISIBLE,
                                     0, 0, 120, 80, nullptr, nullptr, nullptr, nullptr);
    QCoreApplication::processEvents();
    bool found = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Two windows are visible now, in no promised order, so the caption tells them apart.
        found |= widget->isVisible() && widget->windowTitle() == "later";
    }
    EXPECT_TRUE(found);
    win::DestroyWindow(later);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_NE(widget->windowTitle(), "later");
    }
}

TEST_F(QtBackend, AWindowThatAsksToBeCentredIsCentredOnTheScreen) {
    // Placed at (0, 0) on purpose: Present moves it to the centre because of DS_CENTER.
    HWND centred = win::CreateWindowEx(0, "BackendTestTop", "centred",
                                       win::WS_POPUP | win::WS_VISIBLE | DWORD{win::DS_CENTER}, 0,
                                       0, 120, 80, nullptr, nullptr, nullptr, nullptr);
    QCoreApplication::processEvents();
    RECT rect{};
    win::GetWindowRect(centred, &rect);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_EQ(rect.right - rect.left, 120);
    // QRect's centre counts the last pixel inside: for a width of 120 starting at 0 it is 59,
    // while this midpoint is 60, hence the tolerance of 1.
    EXPECT_NEAR((rect.left + rect.right) / 2, screenCentre.x(), 1);
    EXPECT_NEAR((rect.top + rect.bottom) / 2, screenCentre.y(), 1);
    EXPECT_GT(rect.left, 0);
    win::DestroyWindow(centred);
}

}  // namespace

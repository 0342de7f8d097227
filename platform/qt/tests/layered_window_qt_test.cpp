// A layered popup of the table as the Qt back end shows it: the window kind its
// extended styles ask for, its colour key as holes, and a person holding Ctrl+Alt
// to take hold of a window that otherwise lets the pointer through.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRegion>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/qt/gdi.h"
#include "platform/qt/window_backend_qt.h"
#include "platform/win/window.h"

namespace {

// Black is the transparent colour here, so anything the bar paints in exactly this colour becomes
// a hole.
constexpr win::COLORREF kKey = win::RGB(0, 0, 0);
constexpr DWORD kBarStyles = win::WS_EX_LAYERED | win::WS_EX_TRANSPARENT | win::WS_EX_TOPMOST |
                             win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE;

// The key all over, a blue square in the middle.
LRESULT VELO_STDCALL BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == win::WM_PAINT) {
        win::PAINTSTRUCT paint;
        // BeginPaint may give no DC when nothing shows the window. EndPaint is called in either
        // case, to pair with it.
        if (HDC dc = win::BeginPaint(hwnd, &paint)) {
            const win::UniqueBrush key(win::CreateSolidBrush(kKey));
            const win::UniqueBrush blue(win::CreateSolidBrush(win::RGB(0, 0, 255)));
            win::FillRect(dc, &paint.rcPaint, key.get());
            // Columns 40 to 59 and rows 10 to 29. The mask expected in the colour key test is this
            // same square, so the two must change together.
            const RECT square{40, 10, 60, 30};
            win::FillRect(dc, &square, blue.get());
        }
        win::EndPaint(hwnd, &paint);
        return 0;
    }
    // The whole window counts as its title bar, so a left press anywhere on it starts a move. The
    // drag test depends on this.
    if (msg == win::WM_NCHITTEST) return win::HTCAPTION;
    if (msg == win::WM_CLOSE) {
        // Hides the window instead of leaving the message to DefWindowProc, which would destroy
        // it.
        win::ShowWindow(hwnd, win::SW_HIDE);
        return 0;
    }
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

class LayeredWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // A class name can be registered only once, while SetUp runs for every test. The static
        // makes it happen the first time and keeps the result for the rest.
        static const bool registered = [] {
            win::WNDCLASS wc{};
            wc.lpfnWndProc = BarProc;
            wc.lpszClassName = "LayeredTestBar";
            return win::RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        // An ordinary window that is presented with Qt and owns the bar. Bars made later are shown
        // because this presentation is running.
        anchor_ = win::CreateWindowEx(0, "Static", "anchor", win::WS_VISIBLE, 0, 0, 100, 50,
                                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(win::PresentWithQt(anchor_));
    }
    void TearDown() override {
        // The bar goes before its owner, and the presentation ends while the anchor still exists.
        // A test that made no bar leaves the handle null.
        if (bar_) win::DestroyWindow(bar_);
        win::EndQtPresentation(anchor_);
        win::DestroyWindow(anchor_);
    }

    // Made by the presenting thread, so shown too.
    void MakeBar(DWORD exStyle, DWORD layered) {
        bar_ = win::CreateWindowEx(exStyle, "LayeredTestBar", "bar", win::WS_POPUP, 200, 300, 100,
                                   40, anchor_, nullptr, nullptr, nullptr);
        ASSERT_NE(bar_, nullptr);
        // An alpha of 128 is passed every time but takes effect only if layered includes
        // LWA_ALPHA.
        ASSERT_TRUE(win::SetLayeredWindowAttributes(bar_, kKey, 128, layered));
        win::ShowWindow(bar_, win::SW_SHOWNA);
    }
    QWidget* Bar() {
        // Handles what is pending first, so that a window just shown has its widget up. The widget
        // is found by its title and is not the caller's to delete.
        QCoreApplication::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowTitle() == "bar") return widget;
        }
        return nullptr;
    }
    // Runs Qt's loop long enough for the modifiers to be asked at least once.
    void LetThePollRun() {
        // Waits a fixed time rather than for a change, because some checks expect the flag to stay
        // as it was.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    HWND anchor_ = nullptr;
    HWND bar_ = nullptr;
};

TEST_F(LayeredWindow, ExtendedStylesMakeAFramelessToolOnTopThatTakesNoFocusNorPointer) {
    MakeBar(kBarStyles, win::LWA_COLORKEY);
    QWidget* bar = Bar();
    ASSERT_NE(bar, nullptr);
    const Qt::WindowFlags flags = bar->windowFlags();
    for (Qt::WindowType flag : {Qt::FramelessWindowHint, Qt::Tool, Qt::WindowStaysOnTopHint,
                                Qt::WindowTransparentForInput, Qt::WindowDoesNotAcceptFocus}) {
        EXPECT_TRUE(flags.testFlag(flag)) << std::hex << flag;
    }
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(bar->testAttribute(Qt::WA_ShowWithoutActivating));
    // With no frame, the widget's geometry is exactly the rectangle given to CreateWindowEx.
    EXPECT_EQ(bar->geometry(), QRect(200, 300, 100, 40));

    // The anchor, an ordinary window, keeps its frame and takes the pointer.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() != "anchor") continue;
        EXPECT_FALSE(widget->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_FALSE(widget->windowFlags().testFlag(Qt::WindowTransparentForInput));
    }
}

// With the key alone, black is a hole and the square stays opaque. With both flags, the square
// drops to 128 and the hole stays at 0. With alpha alone, black is a colour like any other and
// gets 128 too.
TEST_F(LayeredWindow, TheColourKeyShowsAsHolesAndAlphaAppliesToTheRest) {
    struct Case {
        DWORD layered;
        int keyAlpha;
        int squareAlpha;
    } cases[] = {
        {win::LWA_COLORKEY, 0, 255},
        {win::LWA_COLORKEY | win::LWA_ALPHA, 0, 128},
        {win::LWA_ALPHA, 128, 128},
    };
    for (const Case& c : cases) {
        MakeBar(win::WS_EX_LAYERED, c.layered);
        QWidget* bar = Bar();
        ASSERT_NE(bar, nullptr);
        // ARGB32 is not premultiplied, so blue still reads 255 at half alpha. Premultiplied, it
        // would read about 128.
        const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // (5, 5) lies on the key colour and (50, 20) inside the blue square.
        EXPECT_EQ(qAlpha(shown.pixel(5, 5)), c.keyAlpha) << c.layered;
        EXPECT_EQ(qAlpha(shown.pixel(50, 20)), c.squareAlpha) << c.layered;
        EXPECT_EQ(qBlue(shown.pixel(50, 20)), 255) << c.layered;
        // Holes are cut from the window's shape as well, for X servers without a compositor.
        const bool keyed = (c.layered & win::LWA_COLORKEY) != 0;
        EXPECT_EQ(bar->mask(), keyed ? QRegion(40, 10, 20, 20) : QRegion()) << c.layered;
        // Each turn makes a bar with the same title, and Bar() could find an old one. The handle
        // is cleared so that TearDown doesn't destroy it again.
        win::DestroyWindow(bar_);
        bar_ = nullptr;
    }
}

TEST_F(LayeredWindow, HoldingCtrlAltLetsAPersonDragAWindowThatLetsThePointerThrough) {
    MakeBar(kBarStyles, win::LWA_COLORKEY);
    QWidget* bar = Bar();
    ASSERT_NE(bar, nullptr);
    QWindow* native = bar->windowHandle();
    ASSERT_NE(native, nullptr);
    QWindow* anchor = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == "anchor") anchor = widget->windowHandle();
    }
    ASSERT_NE(anchor, nullptr);

    LetThePollRun();
    // The state before any key is held, without which the change checked below would prove
    // nothing.
    EXPECT_TRUE(native->flags().testFlag(Qt::WindowTransparentForInput));
    // The keys go to another window, as they would to the program below the bar.
    QTest::keyPress(anchor, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(anchor, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    LetThePollRun();
    EXPECT_FALSE(native->flags().testFlag(Qt::WindowTransparentForInput));

    // A press on it drags it through the table.
    const QPointF from(50, 20), to(80, 5);
    QMouseEvent press(QEvent::MouseButtonPress, from, bar->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(bar, &press);
    // A move has no button of its own, but the left one is listed as held, which is what makes it
    // a drag.
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, bar->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(bar, &release);
    RECT r{};
    // Asks the window table and not the widget, so the drag must have reached the table's own
    // coordinates.
    win::GetWindowRect(bar_, &r);
    EXPECT_EQ(r.left, 230);
    EXPECT_EQ(r.top, 285);

    QTest::keyRelease(anchor, Qt::Key_Alt, Qt::ControlModifier);
    QTest::keyRelease(anchor, Qt::Key_Control, Qt::NoModifier);
    // With the keys up, the next poll has to let the pointer through again, or the bar would go on
    // blocking what lies below it.
    LetThePollRun();
    EXPECT_TRUE(native->flags().testFlag(Qt::WindowTransparentForInput));
}

TEST_F(LayeredWindow, AToolWindowThatHidesWhenAskedToCloseLetsTheProgramQuit) {
    MakeBar(kBarStyles, win::LWA_COLORKEY);
    QWidget* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->testAttribute(Qt::WA_QuitOnClose));
    // Quitting asks every window to close first; one that refused would stop it.
    EXPECT_TRUE(bar->close());
    EXPECT_FALSE(win::IsWindowVisible(bar_));
    EXPECT_TRUE(win::IsWindow(bar_)) << "hidden, not destroyed";
}

TEST_F(LayeredWindow, OnlyLayeredWindowsTakeLayeredAttributesAndTheScreenIsKnown) {
    // Differs from kKey, which is 0, so the comparison below can pass only if the call really
    // wrote the key.
    win::COLORREF key = 1;
    EXPECT_FALSE(win::SetLayeredWindowAttributes(anchor_, kKey, 255, win::LWA_COLORKEY));
    EXPECT_FALSE(win::GetLayeredWindowAttributes(anchor_, &key, nullptr, nullptr));
    MakeBar(win::WS_EX_LAYERED, win::LWA_COLORKEY);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(win::GetLayeredWindowAttributes(bar_, &key, &alpha, &flags));
    EXPECT_EQ(key, kKey);
    // The alpha is kept and reported even though LWA_ALPHA was not among the flags.
    EXPECT_EQ(alpha, 128);
    EXPECT_EQ(flags, DWORD{win::LWA_COLORKEY});

    // Presenting told the table where the screen's work area is.
    RECT work{};
    ASSERT_TRUE(win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A RECT's right and bottom lie just outside it, so plain differences give the width and
    // height that QRect takes.
    EXPECT_EQ(QRect(work.left, work.top, work.right - work.left, work.bottom - work.top), screen);
}

}  // namespace

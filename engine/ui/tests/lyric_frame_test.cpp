// The lyric window's frame: where a press moves the window, the corner that expands
// it, following its size, and the colours and hand-painted buttons of its controls.
#include "engine/ui/lyric_frame.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "engine/settings/settings_state.h"
#include "engine/ui/hand_painted_button.h"
#include "engine/ui/lyric_dialog.h"
#include "engine/ui/lyric_window_ids.h"
#include "platform/qt/gdi_qt.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the channels are moved one
// by one. qRgb also sets full alpha, which is what pixel() returns for an RGB32 image.
QRgb Rgb(win::COLORREF c) {
    return qRgb(win::GetRValue(c), win::GetGValue(c), win::GetBValue(c));
}

RECT ScreenRect(HWND hwnd) {
    RECT r{};
    win::GetWindowRect(hwnd, &r);
    return r;
}

// Gives each test its own dialog, created on freshly reset settings. The ASSERTs in SetUp keep a
// test body from running with a null window or view.
class LyricFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VELO_VIEW", "none", 1);
        settings::ResetState();
        window = dialog.Create();
        ASSERT_NE(window, nullptr);
        // Off the origin, so that screen and client points differ.
        RECT r = ScreenRect(window);
        win::MoveWindow(window, 100, 50, r.right - r.left, r.bottom - r.top, TRUE);
        view = win::GetDlgItem(window, kIdLyricView);
        ASSERT_NE(view, nullptr);
    }
    int Height() const {
        RECT r = ScreenRect(window);
        return r.bottom - r.top;
    }

    CLyricDlg dialog;
    HWND window = nullptr;
    HWND view = nullptr;
};

// Hit testing takes screen points, so they are built from the view's screen rectangle. The corner
// is 40 by 20 pixels. Right and bottom are exclusive, so right - 40 and bottom - 20 are its first
// column and row, while right - 41 and bottom - 21 just miss it.
TEST_F(LyricFrame, APressMovesTheWindowExceptInTheViewsBottomRightCorner) {
    const RECT v = ScreenRect(view);
    const struct {
        int x, y;
        LRESULT expect;
    } cases[] = {
        {v.right - 40, v.bottom - 20, win::HTCLIENT},  // the corner's top-left pixel
        {v.right - 1, v.bottom - 1, win::HTCLIENT},   {v.right - 41, v.bottom - 1, win::HTCAPTION},
        {v.right - 1, v.bottom - 21, win::HTCAPTION}, {v.left, v.top, win::HTCAPTION},
        {v.right - 1, v.bottom + 2, win::HTCAPTION},  // below the view
    };
    for (const auto& c : cases) {
        // The failure text gives the point relative to the view, which is easier to place than the
        // screen point that was sent.
        EXPECT_EQ(win::SendMessage(window, win::WM_NCHITTEST, 0,
                                   win::MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y))),
                  c.expect)
            << c.x - v.left << "," << c.y - v.top;
    }
}

// Button messages carry client points, unlike the hit test above, so the same 40 by 20 corner is
// measured from the client rectangle here.
TEST_F(LyricFrame, ReleasingTheLeftButtonInTheClientCornerExpands) {
    const int collapsed = Height();
    RECT client{};
    win::GetClientRect(window, &client);
    auto release = [&](int x, int y) {
        win::SendMessage(window, win::WM_LBUTTONUP, 0,
                         win::MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    };
    // Each of these two points misses on one axis only, so a handler that checked just x or just y
    // would expand the window and fail.
    release(client.right - 41, client.bottom - 1);
    release(client.right - 1, client.bottom - 21);
    EXPECT_EQ(Height(), collapsed) << "outside the corner";
    release(client.right - 40, client.bottom - 20);
    EXPECT_GT(Height(), collapsed);
}

// Only the width follows the window: at 700 by 320 the view becomes 700 wide but keeps its height,
// and its top left corner stays on the window's own.
TEST_F(LyricFrame, AResizedWindowStretchesTheViewAcrossItsTop) {
    const RECT before = ScreenRect(view);
    win::MoveWindow(window, 100, 50, 700, 320, TRUE);
    const RECT w = ScreenRect(window), v = ScreenRect(view);
    EXPECT_EQ(v.left, w.left);
    EXPECT_EQ(v.top, w.top);
    EXPECT_EQ(v.right - v.left, 700);
    EXPECT_EQ(v.bottom - v.top, before.bottom - before.top);
}

TEST_F(LyricFrame, ColourRequestsGetThePanelBrushAndWhiteTextOnNoBackground) {
    HWND edit = win::GetDlgItem(window, kIdDownloadDirEdit);
    HWND list = win::GetDlgItem(window, kIdSearchList);
    HWND check = win::GetDlgItem(window, kIdAutoDownload);
    const struct {
        UINT msg;
        HWND control;
        // True where the handler is expected to fill the DC itself, which is the edit control
        // only. For the others the image must stay black.
        bool filled;
    } cases[] = {
        {win::WM_CTLCOLORSTATIC, check, false}, {win::WM_CTLCOLOREDIT, edit, true},
        {win::WM_CTLCOLORLISTBOX, list, false}, {win::WM_CTLCOLORBTN, check, false},
        {win::WM_CTLCOLORDLG, window, false},
    };
    LRESULT first = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::black);
        win::UniqueDC dc(win::CreateDCForImage(&image));
        const LRESULT brush = win::SendMessage(window, c.msg, reinterpret_cast<WPARAM>(dc.get()),
                                               reinterpret_cast<LPARAM>(c.control));
        ASSERT_NE(brush, 0);
        if (!first) first = brush;
        // The same handle must come back for all five messages, so a handler that made a new brush
        // for each request would fail.
        EXPECT_EQ(brush, first) << "one brush for all";
        // SetTextColor and SetBkMode return the value they replace, so these calls read what the
        // handler left in the DC.
        EXPECT_EQ(win::SetTextColor(dc.get(), 0), win::RGB(255, 255, 255));
        EXPECT_EQ(win::SetBkMode(dc.get(), win::OPAQUE), win::TRANSPARENT);
        // The DC is released before the image is read, so that nothing is still drawing on it.
        dc.reset();
        EXPECT_EQ(image.pixel(4, 4), c.filled ? Rgb(kPanelColour) : qRgb(0, 0, 0));
    }
    // A brush handle doesn't tell its colour, so a small image is filled with it and one pixel
    // compared.
    QImage swatch(2, 2, QImage::Format_RGB32);
    win::UniqueDC dc(win::CreateDCForImage(&swatch));
    const RECT all{0, 0, 2, 2};
    win::FillRect(dc.get(), &all, reinterpret_cast<HBRUSH>(first));
    dc.reset();
    EXPECT_EQ(swatch.pixel(1, 1), Rgb(kPanelColour));
}

// A button of the window drawn as the back end asks for it.
class HandPaintedButton : public LyricFrame {
  protected:
    // The size is the test's own and reaches the handler through rcItem, so the expected pixels
    // don't depend on how large the real button is.
    static constexpr int kW = 90, kH = 24;
    QImage Paint(UINT state) {
        HWND button = win::GetDlgItem(window, kIdHalfSecondEarlier);
        QImage image(kW, kH, QImage::Format_RGB32);
        // Magenta marks whatever the handler leaves unpainted, so a gap in the face or edge shows
        // up in the pixel checks.
        image.fill(Qt::magenta);
        win::UniqueDC dc(win::CreateDCForImage(&image));
        win::DRAWITEMSTRUCT item{};
        item.CtlType = win::ODT_BUTTON;
        item.CtlID = kIdHalfSecondEarlier;
        item.itemAction = win::ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = button;
        item.hDC = dc.get();
        item.rcItem = {0, 0, kW, kH};
        // The owner window, not the button, receives WM_DRAWITEM, and TRUE says that it did the
        // drawing.
        EXPECT_EQ(win::SendMessage(window, win::WM_DRAWITEM, kIdHalfSecondEarlier,
                                   reinterpret_cast<LPARAM>(&item)),
                  TRUE);
        return image;
    }
    // The bounding box of pixels close to a colour, as left, top.
    static QPoint TopLeftOf(const QImage& image, QRgb colour) {
        // Starts just outside the image, so a colour that isn't found comes back as (kW, kH).
        // Callers can test for x below kW.
        QPoint best(kW, kH);
        // The outer two pixels are skipped because the edge is drawn in white and grey, and its
        // white would be taken for the caption's.
        for (int y = 2; y < kH - 2; ++y) {
            for (int x = 2; x < kW - 2; ++x) {
                const QRgb p = image.pixel(x, y);
                // The three channel differences are summed, which lets slightly blended glyph
                // pixels count. For black, (20, 20, 19) sums to 59 and matches, while (20, 20, 20)
                // sums to 60 and does not.
                if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
                        std::abs(qBlue(p) - qBlue(colour)) <
                    60) {
                    // Left and top are taken separately, so the resulting point need not itself
                    // have the colour.
                    best.setX(std::min(best.x(), x));
                    best.setY(std::min(best.y(), y));
                }
            }
        }
        return best;
    }
};

// Pressing changes the face colour and swaps the two edge colours. The top right and bottom left
// pixels, where the edges meet, are left unchecked.
TEST_F(HandPaintedButton, FaceEdgeAndCaptionFollowThePressedState) {
    const QImage up = Paint(0);
    const QImage down = Paint(win::ODS_SELECTED);
    const QRgb white = qRgb(255, 255, 255), grey = Rgb(kButtonShadow);
    const struct {
        const QImage& image;
        const char* name;
        QRgb face, topLeft, bottomRight;
    } cases[] = {
        {up, "up", Rgb(kButtonFace), white, grey},
        {down, "pressed", Rgb(kButtonFacePressed), grey, white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.image.pixel(2, 2), c.face);
        EXPECT_EQ(c.image.pixel(kW - 3, kH - 3), c.face);
        EXPECT_EQ(c.image.pixel(0, 0), c.topLeft);
        EXPECT_EQ(c.image.pixel(0, kH / 2), c.topLeft);
        EXPECT_EQ(c.image.pixel(kW / 2, 0), c.topLeft);
        EXPECT_EQ(c.image.pixel(kW - 1, kH - 1), c.bottomRight);
        EXPECT_EQ(c.image.pixel(kW - 1, kH / 2), c.bottomRight);
        EXPECT_EQ(c.image.pixel(kW / 2, kH - 1), c.bottomRight);
        EXPECT_EQ(c.image.pixel(3, 3), c.face) << "no focus rectangle without the focus";
    }
    // The caption: black, with its white copy one pixel down and right; pressing moves both.
    const QPoint black = TopLeftOf(up, qRgb(0, 0, 0));
    // Without this stop, two searches that both found nothing would give points outside the image,
    // and the offsets below would say nothing useful.
    ASSERT_LT(black.x(), kW) << "a caption was drawn";
    EXPECT_EQ(TopLeftOf(up, white), black + QPoint(1, 1));
    EXPECT_EQ(TopLeftOf(down, qRgb(0, 0, 0)), black + QPoint(1, 1));
}

// On row 3 the dots fall on columns 3 and 5 with the face showing through at 4. Pixel (2, 2) lies
// between the edge and the rectangle and keeps the face colour.
TEST_F(HandPaintedButton, AFocusedButtonShowsADottedRectangleThreePixelsIn) {
    const QImage focused = Paint(win::ODS_FOCUS);
    EXPECT_EQ(focused.pixel(3, 3), qRgb(0, 0, 0));
    EXPECT_EQ(focused.pixel(5, 3), qRgb(0, 0, 0));
    EXPECT_EQ(focused.pixel(4, 3), Rgb(kButtonFace)) << "dotted";
    EXPECT_EQ(focused.pixel(2, 2), Rgb(kButtonFace)) << "inside the edge";
}

}  // namespace

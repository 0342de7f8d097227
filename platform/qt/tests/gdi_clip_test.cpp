// Clipping and the saved states of a DC: IntersectClipRect, SaveDC, RestoreDC.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/qt/gdi.h"
#include "platform/qt/gdi_qt.h"

namespace {

using win::RGB;

// The columns [left, right) of a one-row strip that hold colour, as a string of '#'
// and '.', so that a failure shows where the drawing went.
std::string Strip(const QImage& image, QRgb colour) {
    // Only row 0 is read, and the colour must match exactly. Red in columns 5 to 7 of a ten pixel
    // strip gives ".....###..".
    std::string s;
    for (int x = 0; x < image.width(); ++x) s += image.pixel(x, 0) == colour ? '#' : '.';
    return s;
}

// Callers ask for the full width each time, so whatever stays unpainted was held back by the clip
// and not by the rectangle.
void Fill(HDC dc, int width, win::COLORREF colour) {
    const win::UniqueBrush brush(win::CreateSolidBrush(colour));
    const RECT all{0, 0, width, 1};
    win::FillRect(dc, &all, brush.get());
}

TEST(GdiClipTest, DrawingStaysInsideTheClipUntilTheSavedStateReturns) {
    QImage image(10, 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0);
    win::UniqueDC dc(win::CreateDCForImage(&image));

    // SaveDC returns the depth of the state it saved: 1 here, before any clip is set, and 2 for
    // the next one.
    ASSERT_EQ(win::SaveDC(dc.get()), 1);
    EXPECT_EQ(win::IntersectClipRect(dc.get(), 2, 0, 8, 1), win::SIMPLEREGION);
    ASSERT_EQ(win::SaveDC(dc.get()), 2);
    // The clip [2, 8) meets [5, 20) in [5, 8), so only columns 5, 6 and 7 turn red.
    EXPECT_EQ(win::IntersectClipRect(dc.get(), 5, 0, 20, 1), win::SIMPLEREGION) << "within both";
    Fill(dc.get(), 10, RGB(255, 0, 0));
    EXPECT_EQ(Strip(image, red), ".....###..");

    // A negative number counts back from the newest state, so -1 takes back state 2 and leaves
    // state 1 saved.
    EXPECT_TRUE(win::RestoreDC(dc.get(), -1));
    Fill(dc.get(), 10, RGB(0, 0, 255));
    EXPECT_EQ(Strip(image, blue), "..######..") << "the first clip again";

    // [2, 8) and [0, 1) share no column. An empty clip must block all drawing and not be taken for
    // having no clip.
    EXPECT_EQ(win::IntersectClipRect(dc.get(), 0, 0, 1, 1), win::NULLREGION) << "nothing left";
    Fill(dc.get(), 10, RGB(0, 255, 0));
    EXPECT_EQ(Strip(image, green), "..........");

    // A positive number names the depth itself. State 1 was saved before the first clip, so the
    // next fill reaches all ten columns.
    EXPECT_TRUE(win::RestoreDC(dc.get(), 1));
    EXPECT_FALSE(win::RestoreDC(dc.get(), 1)) << "that state is taken back already";
    Fill(dc.get(), 10, RGB(0, 255, 0));
    EXPECT_EQ(Strip(image, green), "##########") << "no clip at all";
}

TEST(GdiClipTest, RestoreDCBringsBackTheColoursAndTheFontAndKeepsTheSavedFontAlive) {
    QImage image(10, 1, QImage::Format_RGB32);
    win::UniqueDC dc(win::CreateDCForImage(&image));
    HFONT font = win::CreateFont(-20, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, win::DEFAULT_CHARSET, 0, 0,
                                 0, 0, "");
    ASSERT_NE(font, nullptr);
    HFONT stock = win::SelectObject(dc.get(), font);
    win::SetTextColor(dc.get(), RGB(1, 2, 3));
    win::SetBkMode(dc.get(), win::TRANSPARENT);
    const int saved = win::SaveDC(dc.get());
    // The font leaves the current state here, so only the saved state can be what makes the
    // deletion below fail.
    win::SelectObject(dc.get(), stock);
    EXPECT_FALSE(win::DeleteObject(font)) << "the saved state still holds it";
    win::SetTextColor(dc.get(), RGB(9, 9, 9));
    win::SetBkMode(dc.get(), win::OPAQUE);

    ASSERT_TRUE(win::RestoreDC(dc.get(), saved));
    // The setters return the value they replace, which shows here what RestoreDC brought back.
    EXPECT_EQ(win::SetTextColor(dc.get(), 0), RGB(1, 2, 3));
    EXPECT_EQ(win::SetBkMode(dc.get(), win::OPAQUE), win::TRANSPARENT);
    // Selecting the stock font returns the restored one and also frees it for the deletion that
    // follows.
    EXPECT_EQ(win::SelectObject(dc.get(), stock), font);
    EXPECT_TRUE(win::DeleteObject(font)) << "deselected and no longer saved";
}

TEST(GdiClipTest, ADcOverACallersPainterClipsWithinThePaintersClipAndGivesItBack) {
    QImage image(10, 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setClipRect(QRect(0, 0, 6, 1));
    {
        // The DC lives only in this block, so the painter's clip is checked after the DC has let
        // go of it.
        win::UniqueDC dc(win::CreateDCForPainter(&painter));
        win::IntersectClipRect(dc.get(), 3, 0, 10, 1);
        Fill(dc.get(), 10, RGB(255, 0, 0));
    }
    // The painter's [0, 6) and the DC's [3, 10) overlap in [3, 6), which is columns 3 to 5.
    EXPECT_EQ(Strip(image, qRgb(255, 0, 0)), "...###....");
    EXPECT_EQ(painter.clipRegion(), QRegion(0, 0, 6, 1)) << "the painter's own clip";
    painter.end();
}

}  // namespace

/*
 * Draws through the GDI calls and compares the pixels, sizes and handles that come back. Canvas
 * ties a DC to an image, so a test can draw through the one and read the other, while MemoryBitmap
 * keeps a bitmap selected in a memory DC for blits. Text is judged by the box around its ink,
 * since the exact glyphs depend on the installed fonts. The window test counts erasures in a
 * global that its window procedure updates, and follows a window before, during and after it has a
 * surface.
 */
#include "platform/qt/gdi.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>

#include "platform/qt/gdi_qt.h"
#include "platform/win/window.h"

namespace {

using win::RGB;

// A COLORREF keeps red in its lowest byte while a QRgb keeps blue there, so comparing them
// directly would swap the two. RGB(255, 0, 0) is 0x0000FF and becomes 0xFFFF0000, with alpha full.
QRgb Rgb(win::COLORREF c) {
    return qRgb(win::GetRValue(c), win::GetGValue(c), win::GetBValue(c));
}

// The box around every pixel that differs from background; empty when none does.
QRect InkBox(const QImage& image, QRgb background) {
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. Ink at (2,
    // 3) and (5, 4) ends as a box at (2, 3), 4 wide and 2 high.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The DC draws into the image through its address. The image is declared first so that it is
// destroyed last, after the DC.
struct Canvas {
    explicit Canvas(int width, int height, QRgb fill = qRgb(0, 0, 0))
        : image(width, height, QImage::Format_RGB32) {
        image.fill(fill);
        dc.reset(win::CreateDCForImage(&image));
    }
    QImage image;
    win::UniqueDC dc;
};

// Takes ownership of the bitmap handed in and keeps it selected for its whole life.
struct MemoryBitmap {
    MemoryBitmap(HDC like, HBITMAP made) : dc(win::CreateCompatibleDC(like)), bitmap(made) {
        old = win::SelectObject(dc.get(), bitmap.get());
    }
    // The destructor's body runs before the members are released, so the bitmap is out of the DC
    // by the time it is deleted.
    ~MemoryBitmap() { win::SelectObject(dc.get(), old); }
    win::UniqueDC dc;
    win::UniqueBitmap bitmap;
    HBITMAP old;
};

TEST(GdiTest, RasterOperationsCombineSourceAndTargetPixels) {
    struct Case {
        DWORD rop;
        win::COLORREF source, target, expect;
    };
    // The operations work bit by bit in each channel. SRCINVERT on yellow (255, 255, 0) and cyan
    // (0, 255, 255) gives (255, 0, 255), and SRCAND on the same pair leaves only green.
    const Case cases[] = {
        {win::SRCCOPY, RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0)},
        {win::SRCPAINT, RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 255)},
        {win::SRCAND, RGB(255, 255, 0), RGB(0, 255, 255), RGB(0, 255, 0)},
        {win::SRCINVERT, RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255)},
        {win::NOTSRCCOPY, RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 255, 255)},
    };
    for (const Case& c : cases) {
        Canvas target(4, 4, Rgb(c.target));
        Canvas source(4, 4, Rgb(c.source));
        // Two by two pixels at (1, 1) reach (2, 2), which leaves a border one pixel wide to show
        // that nothing spills over.
        ASSERT_TRUE(win::BitBlt(target.dc.get(), 1, 1, 2, 2, source.dc.get(), 0, 0, c.rop));
        target.dc.reset();
        EXPECT_EQ(target.image.pixel(1, 1), Rgb(c.expect)) << std::hex << c.rop;
        EXPECT_EQ(target.image.pixel(2, 2), Rgb(c.expect)) << std::hex << c.rop;
        EXPECT_EQ(target.image.pixel(0, 0), Rgb(c.target)) << "outside the blit";
        EXPECT_EQ(target.image.pixel(3, 3), Rgb(c.target)) << "outside the blit";
    }
    Canvas target(2, 2);
    EXPECT_FALSE(win::BitBlt(target.dc.get(), 0, 0, 2, 2, target.dc.get(), 0, 0, 0x12345678))
        << "an operation it does not know";
}

TEST(GdiTest, MonochromeBlitsFollowTheBackgroundAndTextColours) {
    Canvas colour(2, 1);
    colour.image.setPixel(0, 0, qRgb(255, 0, 255));
    colour.image.setPixel(1, 0, qRgb(10, 20, 30));
    // One plane of one bit per pixel: the bitmap makes this DC monochrome, even though the DC was
    // made to match a colour one.
    MemoryBitmap mask(colour.dc.get(), win::CreateBitmap(2, 1, 1, 1, nullptr));
    // Colour to monochrome: the source's background colour becomes white.
    win::SetBkColor(colour.dc.get(), RGB(255, 0, 255));
    // Pixel 0 is exactly the magenta background colour and turns white. Pixel 1 is anything else
    // and turns black, however dark or light it is.
    win::BitBlt(mask.dc.get(), 0, 0, 2, 1, colour.dc.get(), 0, 0, win::SRCCOPY);
    EXPECT_EQ(win::GetPixel(mask.dc.get(), 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(win::GetPixel(mask.dc.get(), 1, 0), RGB(0, 0, 0));

    // Monochrome to colour: white becomes the target's background, black its text colour.
    Canvas target(2, 1);
    win::SetBkColor(target.dc.get(), RGB(0, 0, 255));
    win::SetTextColor(target.dc.get(), RGB(255, 0, 0));
    // The colours are set on the target this time. The mask holds white then black, so the result
    // is blue then red.
    win::BitBlt(target.dc.get(), 0, 0, 2, 1, mask.dc.get(), 0, 0, win::SRCCOPY);
    EXPECT_EQ(win::GetPixel(target.dc.get(), 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(win::GetPixel(target.dc.get(), 1, 0), RGB(255, 0, 0));

    // A bitmap compatible with a fresh memory DC is monochrome too; with a colour DC, colour.
    win::UniqueDC fresh(win::CreateCompatibleDC(nullptr));
    // A new memory DC starts out with a one pixel monochrome bitmap selected, and that is what the
    // new bitmap matches.
    win::UniqueBitmap fromFresh(win::CreateCompatibleBitmap(fresh.get(), 4, 4));
    win::UniqueBitmap fromColour(win::CreateCompatibleBitmap(target.dc.get(), 4, 4));
    win::BITMAP info{};
    // GetObject returns the number of bytes it wrote, so a full structure shows that every field
    // read below was filled in.
    ASSERT_EQ(win::GetObject(fromFresh.get(), sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    ASSERT_EQ(win::GetObject(fromColour.get(), sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(info.bmWidth, 4);
}

TEST(GdiTest, StretchingSamplesTheNearestPixelWithoutBlending) {
    Canvas source(10, 1);
    // Red rises by 20 a column, so a mix of two neighbours, such as 30 from 20 and 40, is no
    // multiple of 20 and gives itself away.
    for (int x = 0; x < 10; ++x) source.image.setPixel(x, 0, qRgb(x * 20, 0, 0));
    Canvas target(10, 1, qRgb(0, 0, 255));
    win::SetStretchBltMode(target.dc.get(), win::COLORONCOLOR);
    ASSERT_TRUE(
        win::StretchBlt(target.dc.get(), 0, 0, 9, 1, source.dc.get(), 0, 0, 10, 1, win::SRCCOPY));
    target.dc.reset();
    // Below any red value, so that a first column of 0 counts as rising. The strict comparison
    // also catches a source column that is used twice.
    int previous = -1;
    for (int x = 0; x < 9; ++x) {
        const QRgb p = target.image.pixel(x, 0);
        EXPECT_EQ(qRed(p) % 20, 0) << "a blended pixel at " << x;
        EXPECT_GT(qRed(p), previous) << "order kept";
        previous = qRed(p);
    }
    EXPECT_EQ(target.image.pixel(9, 0), qRgb(0, 0, 255)) << "the column left out stays";
}

TEST(GdiTest, MissingFacesResolveToAnInstalledChineseFace) {
    // Qt's font database can't be asked before there is a GUI application.
    ASSERT_TRUE(win::EnsureGuiApplication());
    // Whatever name goes in, the family that comes out must exist and cover Simplified Chinese, or
    // lyrics would lack glyphs.
    for (const char* face : {"宋体", "华文中宋", "新宋体", ""}) {
        const QString family = win::ResolveFontFace(QString::fromUtf8(face));
        EXPECT_TRUE(QFontDatabase::hasFamily(family)) << face;
        EXPECT_TRUE(
            QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
            << face << " -> " << family.toStdString();
    }
    EXPECT_EQ(win::ResolveFontFace("DejaVu Sans"), "DejaVu Sans") << "an installed face stays";
}

TEST(GdiTest, FontHeightsAreCharacterHeightsWhenNegativeAndCellHeightsWhenPositive) {
    Canvas canvas(200, 60);
    HDC dc = canvas.dc.get();
    // A height of -30 asks for characters 30 high, with the cell's extra leading on top, so the
    // measured height is at least 30. The 14 below is the whole cell, leading included, with one
    // pixel allowed for rounding.
    win::UniqueFont character(win::CreateFont(-30, 0, 0, 0, win::FW_NORMAL, 0, 0, 0,
                                              win::DEFAULT_CHARSET, 0, 0, 0, win::FF_ROMAN,
                                              "宋体"));
    win::UniqueFont cell(win::CreateFont(14, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, win::DEFAULT_CHARSET,
                                         0, 0, 0, win::FF_ROMAN, "宋体"));
    ASSERT_TRUE(character && cell);
    SIZE big{}, small{};
    HFONT stock = win::SelectObject(dc, character.get());
    ASSERT_NE(stock, nullptr);
    ASSERT_TRUE(win::GetTextExtentPoint32(dc, "A", 1, &big));
    EXPECT_EQ(win::SelectObject(dc, cell.get()), character.get());
    ASSERT_TRUE(win::GetTextExtentPoint32(dc, "A", 1, &small));
    // Both fonts are destroyed before the canvas, so neither may still be selected in its DC by
    // then.
    win::SelectObject(dc, stock);
    EXPECT_GE(big.cy, 30) << "the cell holds the character height and more";
    EXPECT_NEAR(small.cy, 14, 1);
    EXPECT_GT(big.cx, small.cx);
    EXPECT_FALSE(win::DeleteObject(stock)) << "the stock font stays";
}

TEST(GdiTest, DrawTextPlacesAndClipsByItsFlags) {
    ASSERT_TRUE(win::EnsureGuiApplication());
    // The checks are lambdas without captures, which lets them be stored as plain function
    // pointers. They allow some slack, because glyph sizes vary with the font found.
    struct Case {
        const char* name;
        const char* text;
        UINT format;
        RECT rect;
        bool (*check)(const QRect& ink, const RECT& rect);
    };
    const Case cases[] = {
        {"centred",
         "歌词 lyric",
         win::DT_CENTER,
         {0, 0, 300, 40},
         [](const QRect& ink, const RECT& r) {
             // The middle of the ink lies within 3 pixels of 150, half of the 300 wide rectangle.
             // With no vertical flag the text starts at the top.
             return std::abs(ink.center().x() - (r.right - r.left) / 2) <= 3 && ink.top() < 10;
         }},
        {"single line at the bottom",
         "状态",
         win::DT_CENTER | win::DT_SINGLELINE | win::DT_BOTTOM,
         {0, 0, 300, 100},
         [](const QRect& ink, const RECT& r) { return ink.top() > 60 && ink.bottom() < r.bottom; }},
        {"vertically centred only on a single line",
         "状态",
         win::DT_SINGLELINE | win::DT_VCENTER,
         {0, 0, 300, 100},
         [](const QRect& ink, const RECT&) { return ink.top() > 30 && ink.bottom() < 70; }},
        {"word-wrapped into a strip stands as a column",
         "周杰伦   Jay Chou",
         win::DT_WORDBREAK | win::DT_VCENTER,
         {50, 10, 64, 200},
         [](const QRect& ink, const RECT& r) {
             // The strip is 14 wide, room for about one character of this font, so the characters
             // stack up. DT_VCENTER has no effect here because it counts only together with
             // DT_SINGLELINE.
             return ink.left() >= r.left && ink.right() < r.right && ink.height() > 100;
         }},
        {"lines break at newlines",
         "一\n二\n三",
         win::DT_CENTER,
         {0, 0, 300, 100},
         [](const QRect& ink, const RECT&) { return ink.height() > 30 && ink.width() < 30; }},
        {"clipped to its rectangle",
         "很长很长很长很长很长的一行歌词",
         win::DT_CENTER,
         {100, 0, 140, 40},
         [](const QRect& ink, const RECT& r) {
             // Fifteen characters about 14 wide need some 210 pixels and the rectangle has 40, so
             // centred text would stick out on both sides if it were not clipped.
             return ink.left() >= r.left && ink.right() < r.right;
         }},
    };
    for (const Case& c : cases) {
        Canvas canvas(300, 220);
        win::UniqueFont font(win::CreateFont(-14, 0, 0, 0, win::FW_NORMAL, 0, 0, 0,
                                             win::DEFAULT_CHARSET, 0, 0, 0, win::FF_ROMAN, "宋体"));
        // Declared after the font and so destroyed before it, which takes the font out of the DC
        // before it is deleted.
        win::ScopedSelect<HFONT> selected(canvas.dc.get(), font.get());
        // InkBox counts every pixel that isn't black, so a filled text background would be
        // measured as ink.
        win::SetBkMode(canvas.dc.get(), win::TRANSPARENT);
        win::SetTextColor(canvas.dc.get(), RGB(0, 255, 0));
        // DrawText takes a rectangle it may change, so it gets a copy and the check uses the
        // original.
        RECT rect = c.rect;
        EXPECT_GT(win::DrawText(canvas.dc.get(), c.text, -1, &rect, c.format), 0) << c.name;
        const QRect ink = InkBox(canvas.image, qRgb(0, 0, 0));
        ASSERT_FALSE(ink.isEmpty()) << c.name;
        EXPECT_TRUE(c.check(ink, c.rect)) << c.name << ": ink at " << ink.x() << "," << ink.y()
                                          << " " << ink.width() << "x" << ink.height();
    }
}

TEST(GdiTest, OpaqueTextFillsItsBackground) {
    Canvas canvas(100, 30);
    win::SetBkColor(canvas.dc.get(), RGB(0, 0, 255));
    RECT rect{0, 0, 100, 30};
    // No background mode is set, so this relies on a new DC being opaque. Format 0 puts the text
    // at the top left, where the corner pixel belongs to the filled cell.
    win::DrawText(canvas.dc.get(), "A", -1, &rect, 0);
    EXPECT_TRUE(InkBox(canvas.image, qRgb(0, 0, 0)).contains(QPoint(0, 0)));
    EXPECT_EQ(canvas.image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.image.pixel(99, 29), qRgb(0, 0, 0)) << "only behind the text";
}

struct Painted {
    int erases = 0;
    QSize size;
};
// A window procedure is a plain function without access to the test's locals, so the count is kept
// here. The test resets it before relying on it.
Painted gPainted;

LRESULT VELO_STDCALL PaintingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == win::WM_ERASEBKGND) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ++gPainted.erases;
        RECT client{};
        win::GetClientRect(hwnd, &client);
        win::UniqueBrush red(win::CreateSolidBrush(RGB(255, 0, 0)));
        win::FillRect(dc, &client, red.get());
        // Nonzero tells BeginPaint that the background has been erased.
        return 1;
    }
    if (msg == win::WM_PAINT) {
        win::PAINTSTRUCT paint;
        // BeginPaint sends WM_ERASEBKGND when the invalidation asked for erasing, so the erase
        // count goes up from inside this call. It also marks the window as painted.
        win::BeginPaint(hwnd, &paint);
        win::EndPaint(hwnd, &paint);
        return 0;
    }
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(GdiTest, WindowsHavePixelsOnlyWhileTheyHaveASurface) {
    win::WNDCLASS wc{};
    wc.lpfnWndProc = PaintingProc;
    wc.lpszClassName = "GdiTestPainted";
    ASSERT_NE(win::RegisterClass(&wc), 0);
    HWND hwnd = win::CreateWindowEx(0, "GdiTestPainted", "", 0, 0, 0, 40, 30, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // Reset after creation, so that only the painting asked for below is counted.
    gPainted = {};

    win::InvalidateRect(hwnd, nullptr, TRUE);
    win::UpdateWindow(hwnd);
    EXPECT_EQ(gPainted.erases, 0) << "nothing shows it, so nothing is drawn";
    EXPECT_EQ(win::GetDC(hwnd), nullptr);
    EXPECT_TRUE(win::WindowSurfaceImage(hwnd).isNull());

    ASSERT_TRUE(win::AttachWindowSurface(hwnd));
    win::InvalidateRect(hwnd, nullptr, TRUE);
    win::UpdateWindow(hwnd);
    EXPECT_EQ(gPainted.erases, 1);
    QImage shown = win::WindowSurfaceImage(hwnd);
    ASSERT_EQ(shown.size(), QSize(40, 30));
    // The last pixel of a 40 by 30 image, which shows that the fill covered the client area to its
    // far corner.
    EXPECT_EQ(shown.pixel(39, 29), qRgb(255, 0, 0));

    win::MoveWindow(hwnd, 0, 0, 60, 20, TRUE);
    win::UpdateWindow(hwnd);
    // The image is fetched anew, as the one taken above still has the old size.
    EXPECT_EQ(win::WindowSurfaceImage(hwnd).size(), QSize(60, 20)) << "it follows the size";

    // Detached while the window still exists, so the null image comes from the detaching and not
    // from a dead handle.
    win::DetachWindowSurface(hwnd);
    EXPECT_TRUE(win::WindowSurfaceImage(hwnd).isNull());
    win::DestroyWindow(hwnd);
}

}  // namespace

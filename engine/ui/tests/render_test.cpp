#include "engine/ui/render.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/base/text_field.h"
#include "engine/finder/finder_state_internal.h"
#include "engine/lyric/lyric_state.h"
#include "engine/settings/settings_state.h"
#include "engine/ui/lyric_view.h"
#include "platform/qt/gdi_qt.h"
#include "platform/win/window.h"

namespace {

// Text is drawn with grey edges on black, so an edge pixel keeps its colour's hue.
enum class Hue { Black, Red, Green, White, Yellow, Purple, Other };

Hue HueOf(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (r == 0 && g == 0 && b == 0) return Hue::Black;
    if (g == 0 && b == 0) return Hue::Red;
    if (r == 0 && b == 0) return Hue::Green;
    if (b == 0 && r == g) return Hue::Yellow;
    if (r == g && g == b) return Hue::White;
    if (g == 0 && std::abs(2 * r - b) <= 2) return Hue::Purple;
    return Hue::Other;
}

// Pixels of a hue within [left, right) x [top, bottom).
int Count(const QImage& image, Hue hue, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x) {
            if (HueOf(image.pixel(x, y)) == hue) ++n;
        }
    }
    return n;
}

// The lowest row holding a pixel of the hue; -1 when none does.
int LowestRow(const QImage& image, Hue hue, int left, int right) {
    for (int y = image.height() - 1; y >= 0; --y) {
        if (Count(image, hue, left, y, right, y + 1) > 0) return y;
    }
    return -1;
}

std::unique_ptr<LrcDocument> Lyric(int lines) {
    auto doc = std::make_unique<LrcDocument>();
    for (int i = 0; i < lines; ++i) {
        LrcLine& l = doc->lines[doc->lineCount++];
        l.timeMs = i * 1000;
        CopyField(l.text, sizeof l.text, "第" + std::to_string(i) + "行 歌词 line");
    }
    doc->loaded = 1;
    return doc;
}

// The row height RenderLyric finds for a font of this size and face.
int RowHeight(int size, const char* face) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    win::UniqueDC dc(win::CreateDCForImage(&scratch));
    win::UniqueFont font(win::CreateFont(-size, 0, 0, 0, win::FW_NORMAL, 0, 0, 0,
                                         win::DEFAULT_CHARSET, 0, 0, 0, win::FF_ROMAN, face));
    win::ScopedSelect<HFONT> selected(dc.get(), font.get());
    SIZE extent{};
    win::GetTextExtentPoint32(dc.get(), "A", 1, &extent);
    return extent.cy + 1;
}

constexpr QRgb kUntouched = qRgb(50, 50, 50);
// The logo's ring colour (data/velo_logo.png).
constexpr QRgb kLogoRing = qRgb(40, 70, 160);

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetRenderResourceFolder(VELO_BIN_DIR);
        finder::ResetState();
        settings::ResetState();
        FinderState& song = finder::Writable();
        song.songArtist = "周杰伦";
        song.songTitle = "晴天";
    }
    void TearDown() override { finder::ResetState(); }

    static QImage Render(int width, int height, int line, const LrcDocument& doc, int expect = 1) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(kUntouched);
        win::UniqueDC dc(win::CreateDCForImage(&image));
        EXPECT_EQ(RenderLyric(line, nullptr, RECT{0, 0, width, height}, dc.get(), doc), expect);
        return image;
    }

    // Row k shows line (line - rows/2 + 1 + k): red for the current line, green for the
    // others, nothing outside the lyric. Columns from left on, clear of logo and strip.
    static void ExpectRows(const QImage& image, int rowHeight, int line, const LrcDocument& doc,
                           int left) {
        const int rows = image.height() / rowHeight;
        int index = line - rows / 2 + 1;
        for (int k = 0; k < rows; ++k, ++index) {
            const int top = 2 + k * rowHeight, bottom = top + rowHeight;
            const int red = Count(image, Hue::Red, left, top, image.width(), bottom);
            const int green = Count(image, Hue::Green, left, top, image.width(), bottom);
            SCOPED_TRACE("row " + std::to_string(k) + ", line " + std::to_string(index));
            if (index < 0 || index >= doc.lineCount) {
                EXPECT_EQ(red + green, 0) << "an empty row";
            } else if (index == line) {
                EXPECT_GT(red, 20);
                EXPECT_EQ(green, 0);
            } else {
                EXPECT_GT(green, 20);
                EXPECT_EQ(red, 0);
            }
        }
    }
};

TEST_F(RenderTest, AWideAreaShowsTheLinesAroundTheCurrentOneTheLogoAndTheSideText) {
    auto doc = Lyric(20);
    const int rowHeight = RowHeight(30, "华文中宋");  // 900 / 30
    // The rows a 200 pixel high area holds, and an area of exactly six rows.
    for (int height : {200, 6 * rowHeight}) {
        SCOPED_TRACE("height " + std::to_string(height));
        const QImage image = Render(900, height, 10, *doc);
        ExpectRows(image, rowHeight, 10, *doc, 150);
        EXPECT_EQ(image.pixel(899, height - 1), qRgb(0, 0, 0)) << "the background is black";
        EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0)) << "the logo's corner is transparent";
        EXPECT_GT(Count(image, Hue::Other, 0, 0, 147, 94), 500) << "the logo";
        EXPECT_GT(Count(image, Hue::White, 50, 100, 64, height), 10) << "the side text";
        EXPECT_EQ(Count(image, Hue::White, 64, 100, 900, height), 0) << "only in its strip";
        if (const char* path = getenv("VELO_SAVE_RENDER"); path && height == 200) {
            image.save(QString::fromUtf8(path));
        }
    }
    // Six rows: lines 8 to 13, line 10 in the third row.
    const QImage six = Render(900, 6 * rowHeight, 10, *doc);
    const int third = 2 + 2 * rowHeight;
    EXPECT_GT(Count(six, Hue::Red, 150, third, 900, third + rowHeight), 20);
    EXPECT_EQ(Count(six, Hue::Red, 0, 0, 900, third), 0);
    EXPECT_EQ(Count(six, Hue::Red, 0, third + rowHeight, 900, six.height()), 0);
}

TEST_F(RenderTest, TheFirstLineStandsInTheThirdRowBelowTwoEmptyOnes) {
    auto doc = Lyric(20);
    const int rowHeight = RowHeight(30, "华文中宋");
    const QImage image = Render(900, 6 * rowHeight, 0, *doc);
    ExpectRows(image, rowHeight, 0, *doc, 150);
    EXPECT_EQ(Count(image, Hue::Red, 150, 0, 900, 2 + 2 * rowHeight) +
                  Count(image, Hue::Green, 150, 0, 900, 2 + 2 * rowHeight),
              0);
}

TEST_F(RenderTest, ANarrowAreaUsesTheSmallestFontWithoutLogoOrSideText) {
    auto doc = Lyric(20);
    const QImage image = Render(300, 120, 5, *doc);
    ExpectRows(image, RowHeight(12, "宋体"), 5, *doc, 0);
    EXPECT_EQ(Count(image, Hue::Other, 0, 0, 300, 120), 0) << "no logo";
    EXPECT_EQ(Count(image, Hue::White, 0, 0, 300, 120), 0) << "no side text";
}

TEST_F(RenderTest, WithoutALyricItShowsTheProductTheSearchStateAndTheStatusLine) {
    finder::Writable().statusText = "正在搜索: 晴天";
    // The product text ends one line lower when a search state follows it.
    int productBottom[3] = {};
    for (int status : {kLrcStatusNone, kLrcStatusLoading, kLrcStatusFailed}) {
        LrcDocument doc;
        doc.status = status;
        const QImage image = Render(900, 200, -1, doc);
        productBottom[status] = LowestRow(image, Hue::Purple, 150, 900);
        EXPECT_GT(Count(image, Hue::Yellow, 150, 170, 900, 200), 20) << "the status at the bottom";
        EXPECT_EQ(Count(image, Hue::Yellow, 150, 0, 900, 170), 0);
        EXPECT_GT(Count(image, Hue::Yellow, 50, 100, 64, 200), 10) << "the side text";
        EXPECT_GT(Count(image, Hue::Other, 0, 0, 147, 94), 500) << "the logo";
        EXPECT_EQ(Count(image, Hue::Red, 0, 0, 900, 200) + Count(image, Hue::Green, 0, 0, 900, 200),
                  0);
        if (const char* path = getenv("VELO_SAVE_RENDER"); path && status == kLrcStatusFailed) {
            image.save(QString::fromUtf8(path) + ".notfound.png");
        }
    }
    EXPECT_GT(productBottom[kLrcStatusNone], 30);
    EXPECT_GT(productBottom[kLrcStatusLoading], productBottom[kLrcStatusNone] + 8);
    EXPECT_GT(productBottom[kLrcStatusFailed], productBottom[kLrcStatusNone] + 8);
}

TEST_F(RenderTest, ADrawingAskedForDuringADrawingDrawsNothing) {
    auto doc = Lyric(3);
    {
        const RenderingScope drawing;
        const QImage image = Render(300, 100, 1, *doc, 0);
        EXPECT_EQ(image.pixel(150, 50), kUntouched);
    }
    const QImage image = Render(300, 100, 1, *doc, 1);
    EXPECT_EQ(image.pixel(299, 99), qRgb(0, 0, 0));
}

TEST(DrawTransparentTest, TheTransparentColourKeepsTheBackgroundAndTheRestShrinksByOnePixel) {
    // A 10 x 10 bitmap, magenta but for a red block at 2..7 in both directions.
    win::UniqueBitmap bitmap(win::CreateBitmap(10, 10, 1, 32, nullptr));
    {
        win::UniqueDC paint(win::CreateCompatibleDC(nullptr));
        win::ScopedSelect<HBITMAP> selected(paint.get(), bitmap.get());
        win::UniqueBrush magenta(win::CreateSolidBrush(win::RGB(255, 0, 255)));
        win::UniqueBrush red(win::CreateSolidBrush(win::RGB(255, 0, 0)));
        const RECT all{0, 0, 10, 10}, block{2, 2, 8, 8};
        win::FillRect(paint.get(), &all, magenta.get());
        win::FillRect(paint.get(), &block, red.get());
    }
    const QRgb blue = qRgb(0, 0, 255);
    for (bool masked : {true, false}) {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(blue);
        {
            win::UniqueDC dc(win::CreateDCForImage(&image));
            ASSERT_TRUE(DrawTransparent(dc.get(), 5, 5, 10, 10, bitmap.get(), 0, 0, masked));
        }
        int red = 0, black = 0, kept = 0, other = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const QRgb p = image.pixel(x, y);
                const bool inBlock = x >= 7 && x < 13 && y >= 7 && y < 13;
                if (p == qRgb(255, 0, 0) && inBlock)
                    ++red;
                else if (p == qRgb(0, 0, 0) && inBlock)
                    ++black;
                else if (p == blue && !inBlock)
                    ++kept;
                else
                    ++other;
            }
        }
        if (masked) {
            EXPECT_EQ(red, 5 * 5) << "the opaque part, one pixel narrower and lower";
            EXPECT_EQ(black, 6 * 6 - 5 * 5) << "the pixel it gave up";
            EXPECT_EQ(kept, 20 * 20 - 6 * 6) << "the background around it";
            EXPECT_EQ(other, 0);
        } else {
            EXPECT_EQ(red, 6 * 6) << "a plain copy";
            EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 255));
        }
    }
}

TEST(LyricViewDrawing, SetLyricRepaintsTheViewsSurfaceAtOnce) {
    SetRenderResourceFolder(VELO_BIN_DIR);
    lyric::ResetState();
    const std::string lrc = "[00:01.00]一\n[00:02.00]二\n[00:03.00]三\n[00:04.00]四\n";
    ASSERT_EQ(lyric::ParseIntoCurrent(lrc.data(), static_cast<int>(lrc.size())), 4);
    HWND dialog = win::CreateWindowEx(0, "Static", "", win::WS_VISIBLE, 0, 0, 400, 100, nullptr,
                                      nullptr, nullptr, nullptr);
    CLyricView view;
    ASSERT_NE(view.Create(dialog, 0, 0, 400, 97), nullptr);
    ASSERT_TRUE(win::AttachWindowSurface(view.hwnd()));

    // 400 pixels: the 14 pixel font, rows from 2 on.
    const int rowHeight = RowHeight(14, "宋体");
    const int rows = 97 / rowHeight;
    auto redRow = [&](const QImage& image) {
        for (int k = 0; k < rows; ++k) {
            if (Count(image, Hue::Red, 0, 2 + k * rowHeight, 400, 2 + (k + 1) * rowHeight) > 0) {
                return k;
            }
        }
        return -1;
    };
    view.SetLyric("一", 0);
    const int first = redRow(win::WindowSurfaceImage(view.hwnd()));
    EXPECT_EQ(first, rows / 2 - 1);
    view.SetLyric("二", 1);
    const QImage next = win::WindowSurfaceImage(view.hwnd());
    EXPECT_EQ(redRow(next), first) << "the current line keeps its row";
    EXPECT_GT(Count(next, Hue::Green, 0, 2 + (first - 1) * rowHeight, 400, 2 + first * rowHeight),
              0)
        << "the line before it above";

    win::DetachWindowSurface(view.hwnd());
    view.Detach();
    win::DestroyWindow(dialog);
    lyric::ResetState();
}

TEST(LyricViewDrawing, AReportThatChangesNothingShownLeavesThePictureAsItIs) {
    SetRenderResourceFolder(VELO_BIN_DIR);
    lyric::ResetState();
    const std::string lrc = "[00:01.00]一\n[00:02.00]二\n";
    ASSERT_EQ(lyric::ParseIntoCurrent(lrc.data(), static_cast<int>(lrc.size())), 2);
    HWND dialog = win::CreateWindowEx(0, "Static", "", win::WS_VISIBLE, 0, 0, 400, 100, nullptr,
                                      nullptr, nullptr, nullptr);
    CLyricView view;
    ASSERT_NE(view.Create(dialog, 0, 0, 400, 97), nullptr);
    ASSERT_TRUE(win::AttachWindowSurface(view.hwnd()));
    const win::UniqueBrush blue(win::CreateSolidBrush(win::RGB(0, 0, 255)));
    // A blue mark in a corner that the lyric never draws on: gone once the view repaints.
    auto mark = [&] {
        HDC dc = win::GetDC(view.hwnd());
        const RECT corner{0, 0, 3, 3};
        win::FillRect(dc, &corner, blue.get());
        win::ReleaseDC(view.hwnd(), dc);
    };
    auto repainted = [&] {
        return win::WindowSurfaceImage(view.hwnd()).pixel(1, 1) != qRgb(0, 0, 255);
    };

    view.SetLyric("二", 1);
    mark();
    view.SetLyric("二", 1);
    EXPECT_FALSE(repainted()) << "the same line again";
    finder::Writable().songTitle = "another title";
    view.SetLyric("二", 1);
    EXPECT_TRUE(repainted()) << "the side text changed";
    mark();
    ASSERT_EQ(lyric::ParseIntoCurrent(lrc.data(), static_cast<int>(lrc.size())), 2);
    view.SetLyric("二", 1);
    EXPECT_TRUE(repainted()) << "the lyric was loaded again";
    mark();
    view.SetLyric("二", 0);
    EXPECT_TRUE(repainted()) << "another line";

    win::DetachWindowSurface(view.hwnd());
    view.Detach();
    win::DestroyWindow(dialog);
    finder::Writable() = FinderState{};
    lyric::ResetState();
}

}  // namespace

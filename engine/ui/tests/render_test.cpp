/*
 * Checks drawn lyrics by counting pixels of a few hues by row and column instead of comparing
 * stored pictures: the current line is red, other lines are green, and the remaining texts have
 * hues of their own. The RenderLyric tests draw into an image pre-filled with grey and find rows
 * by a height measured with the same font. The view tests go one layer up, calling SetLyric and
 * reading the view's surface back, and some run the message loop so that the glide's timer can
 * fire. Lyric, settings and song are shared by the whole process, so tests reset what they change.
 */
#include "engine/ui/render.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <thread>
#include <string>

#include "engine/base/text_field.h"
#include "engine/finder/finder_state_internal.h"
#include "engine/lyric/lyric_state.h"
#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "engine/ui/lyric_view.h"
#include "platform/qt/gdi_qt.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// Text is drawn with grey edges on black, so an edge pixel keeps its colour's hue.
enum class Hue { Black, Red, Green, White, Yellow, Purple, Other };

// An edge pixel is the text colour scaled down, so the tests ask which channels are zero and not
// how bright they are: (90, 0, 0) is still Red. Black has to come first because it would also pass
// as Red. Purple has about twice as much blue as red, with 2 allowed for rounding: (64, 0, 128)
// gives 0.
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
    // The rectangle is clipped to the image, so callers may pass rows that reach past its edge.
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
    // Searches upwards from the bottom, so the first row with a hit is the answer.
    for (int y = image.height() - 1; y >= 0; --y) {
        if (Count(image, hue, left, y, right, y + 1) > 0) return y;
    }
    return -1;
}

// Where a hue's pixels lie within rows [top, bottom): their leftmost and rightmost
// columns and their top and bottom rows; count 0 when there are none.
struct Ink {
    // The starting values lose against any real pixel, so the first one found sets all four edges.
    // With count 0 the edges are meaningless, which is why tests check the count before using
    // them.
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1, count = 0;
};
Ink InkOf(const QImage& image, Hue hue, int top, int bottom) {
    Ink ink;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (HueOf(image.pixel(x, y)) != hue) continue;
            // The right side is worked out from the old values before it is assigned. Pixels at
            // (3, 5) and (7, 6) give columns 3 to 7, rows 5 to 6 and a count of 2.
            ink = {std::min(ink.left, x), std::max(ink.right, x), std::min(ink.top, y),
                   std::max(ink.bottom, y), ink.count + 1};
        }
    }
    return ink;
}

// A lyric as a file holds it, word tags and all.
std::unique_ptr<LrcDocument> Parsed(const std::string& lrc) {
    // Sets loaded by hand after parsing, as Lyric() does, so that RenderLyric gets a document
    // marked as holding a lyric.
    auto doc = std::make_unique<LrcDocument>();
    ParseLrc(*doc, lrc.data(), static_cast<int>(lrc.size()));
    doc->loaded = 1;
    return doc;
}

std::unique_ptr<LrcDocument> Lyric(int lines) {
    // Fills the lines directly, without the parser: line i stands at i seconds, so no two share a
    // time and none counts as a translation. There is no check against the size of the array, so
    // the number must fit it.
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
    // One pixel is enough, since the text is measured and never drawn. The negative size passed to
    // CreateFont asks for a character height rather than a cell height. The tests find every row
    // through this result, so it has to follow any change to the font or spacing in RenderLyric.
    QImage scratch(1, 1, QImage::Format_RGB32);
    win::UniqueDC dc(win::CreateDCForImage(&scratch));
    win::UniqueFont font(win::CreateFont(-size, 0, 0, 0, win::FW_NORMAL, 0, 0, 0,
                                         win::DEFAULT_CHARSET, 0, 0, 0, win::FF_ROMAN, face));
    // Declared last, so it is undone first: the font leaves the device context before either of
    // them is released.
    win::ScopedSelect<HFONT> selected(dc.get(), font.get());
    SIZE extent{};
    win::GetTextExtentPoint32(dc.get(), "A", 1, &extent);
    return extent.cy + 1;
}

// Marks pixels that nothing has drawn on. HueOf calls this grey White, so a test that finds no
// White also shows that the area was painted over.
constexpr QRgb kUntouched = qRgb(50, 50, 50);
// The logo's ring colour (data/velo_logo.png).
constexpr QRgb kLogoRing = qRgb(40, 70, 160);

class RenderTest : public ::testing::Test {
  protected:
    // The resource folder is set before anything is drawn, since the logo is expected in the wide
    // pictures. Artist and title are fixed to give the side text something to show.
    void SetUp() override {
        SetRenderResourceFolder(VELO_BIN_DIR);
        finder::ResetState();
        settings::ResetState();
        FinderState& song = finder::Writable();
        song.songArtist = "周杰伦";
        song.songTitle = "晴天";
    }
    void TearDown() override { finder::ResetState(); }

    static QImage Render(int width, int height, int line, const LrcDocument& doc, int expect = 1,
                         int positionMs = -1, const ColumnGlide& glide = {}) {
        // Draws one picture and checks the return value: 1 for a drawing made, 0 for one turned
        // down. The defaults mean an unknown position and a column that stands still.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(kUntouched);
        win::UniqueDC dc(win::CreateDCForImage(&image));
        EXPECT_EQ(
            RenderLyric(line, positionMs, nullptr, RECT{0, 0, width, height}, dc.get(), doc, glide),
            expect);
        return image;
    }
    // The top of the current line's row in a 900 x 200 area: the row above the middle.
    static int CurrentRowTop() {
        // With a row height of 36, for example, 200 / 36 gives 5 rows and 5 / 2 - 1 gives row 1,
        // so the top is 2 + 36 = 38. The 2 is the margin above the first row.
        const int rowHeight = RowHeight(30, "华文中宋");
        return 2 + (200 / rowHeight / 2 - 1) * rowHeight;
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
        // Starting at column 150 leaves out the logo, checked below up to column 147, and the
        // strip with the side text.
        ExpectRows(image, rowHeight, 10, *doc, 150);
        EXPECT_EQ(image.pixel(899, height - 1), qRgb(0, 0, 0)) << "the background is black";
        EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0)) << "the logo's corner is transparent";
        // The logo's colours mix all three channels, so they fall under Other, where no text
        // colour lands.
        EXPECT_GT(Count(image, Hue::Other, 0, 0, 147, 94), 500) << "the logo";
        EXPECT_GT(Count(image, Hue::White, 50, 100, 64, height), 10) << "the side text";
        EXPECT_EQ(Count(image, Hue::White, 64, 100, 900, height), 0) << "only in its strip";
        // With this variable set to a file path the picture is also saved there for a look by eye;
        // the result of the test does not depend on it.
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
    // States the rule once more in plain pixels, without the index arithmetic that ExpectRows
    // shares with the drawing.
    EXPECT_EQ(Count(image, Hue::Red, 150, 0, 900, 2 + 2 * rowHeight) +
                  Count(image, Hue::Green, 150, 0, 900, 2 + 2 * rowHeight),
              0);
}

TEST_F(RenderTest, ANarrowAreaUsesTheSmallestFontWithoutLogoOrSideText) {
    auto doc = Lyric(20);
    // Counting starts at column 0 here, because a narrow area has neither a logo nor a strip to
    // avoid.
    const QImage image = Render(300, 120, 5, *doc);
    ExpectRows(image, RowHeight(12, "宋体"), 5, *doc, 0);
    EXPECT_EQ(Count(image, Hue::Other, 0, 0, 300, 120), 0) << "no logo";
    EXPECT_EQ(Count(image, Hue::White, 0, 0, 300, 120), 0) << "no side text";
}

TEST_F(RenderTest, WithoutALyricItShowsTheProductTheSearchStateAndTheStatusLine) {
    finder::Writable().statusText = "正在搜索: 晴天";
    // The product text ends one line lower when a search state follows it.
    int productBottom[3] = {};
    // The three status values also index productBottom, so they must stay within 0 to 2.
    for (int status : {kLrcStatusNone, kLrcStatusLoading, kLrcStatusFailed}) {
        LrcDocument doc;
        doc.status = status;
        const QImage image = Render(900, 200, -1, doc);
        productBottom[status] = LowestRow(image, Hue::Purple, 150, 900);
        // The status has to lie wholly within the lowest 30 rows. The side text is yellow here
        // too, which is why both counts start at column 150.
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
    // Also rules out the -1 that LowestRow gives when no product text was drawn. The margin of 8
    // in the next two checks is enough to tell an added line from a shift of a pixel or two.
    EXPECT_GT(productBottom[kLrcStatusNone], 30);
    EXPECT_GT(productBottom[kLrcStatusLoading], productBottom[kLrcStatusNone] + 8);
    EXPECT_GT(productBottom[kLrcStatusFailed], productBottom[kLrcStatusNone] + 8);
}

TEST_F(RenderTest, ADrawingAskedForDuringADrawingDrawsNothing) {
    auto doc = Lyric(3);
    {
        // While this object lives a drawing counts as under way, so RenderLyric must return 0 and
        // leave the grey fill alone. The inner block ends it, and the same call then has to
        // succeed.
        const RenderingScope drawing;
        const QImage image = Render(300, 100, 1, *doc, 0);
        EXPECT_EQ(image.pixel(150, 50), kUntouched);
    }
    const QImage image = Render(300, 100, 1, *doc, 1);
    EXPECT_EQ(image.pixel(299, 99), qRgb(0, 0, 0));
}

TEST_F(RenderTest, WithTheSmoothDisplayTheCurrentLineIsRedUpToThePixelItsFillHasReached) {
    const std::string plain = "[00:00.00]国\n[00:01.00]下一行\n";
    // The tags put the first two glyphs at 0 to 1 s and the last two at 1 to 2 s. An even fill is
    // thus at a quarter of the line at 500 ms and at three quarters at 1500 ms, both inside the
    // ranges below. At 2500 ms the last tag has passed, so all is red although the next line
    // starts at 3 s.
    const std::string words =
        "[00:00.00]<00:00.00>一二<00:01.00>三四<00:02.00>\n[00:03.00]下一行\n";
    const struct {
        const char* what;
        const std::string& lrc;
        int smooth, positionMs;
        double sungFrom, sungTo;  // the red share of the line's ink; 1: all red
    } cases[] = {
        {"one glyph half way through its line", plain, 1, 500, 0.3, 0.7},
        {"the same without the smooth display", plain, 0, 500, 1, 1},
        {"an unknown position", plain, 1, -1, 1, 1},
        {"half the third of four words", words, 1, 1500, 0.55, 0.8},
        {"half the first of four words", words, 1, 500, 0.1, 0.4},
        {"past the last word", words, 1, 2500, 1, 1},
    };
    const int top = CurrentRowTop(), bottom = top + RowHeight(30, "华文中宋");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, since the setting stays as the previous case left it.
        SetSmoothDisplay(c.smooth);
        auto doc = Parsed(c.lrc);
        const QImage image = Render(900, 200, 0, *doc, 1, c.positionMs);
        const Ink red = InkOf(image, Hue::Red, top, bottom);
        const Ink green = InkOf(image, Hue::Green, top, bottom);
        ASSERT_GT(red.count, 20);
        EXPECT_EQ(InkOf(image, Hue::Red, 0, top).count + InkOf(image, Hue::Red, bottom, 200).count,
                  0)
            << "only the current row";
        // A share of 1 stands for a line wholly red, where there is no green ink to measure
        // against.
        if (c.sungFrom == 1) {
            EXPECT_EQ(green.count, 0);
            continue;
        }
        ASSERT_GT(green.count, 20);
        EXPECT_LT(red.right, green.left) << "red wholly left of green";
        // The part of the line's width that is red: with red in columns 100 to 149 and green in
        // 150 to 199 it is 50 / 100 = 0.5.
        const double share = static_cast<double>(red.right + 1 - red.left) /
                             static_cast<double>(green.right + 1 - red.left);
        EXPECT_GT(share, c.sungFrom);
        EXPECT_LT(share, c.sungTo);
    }
}

TEST_F(RenderTest, ATranslationStandsSmallerUnderItsLineInTheColourOfItsRow) {
    auto doc = Parsed(
        "[00:01.00]第一行\n[00:01.00]譯文一\n[00:02.00]第二行\n[00:02.00]譯文二\n"
        "[00:03.00]第三行\n[00:03.00]譯文三\n");
    ASSERT_EQ(doc->lineCount, 6);
    ASSERT_STREQ(doc->lines[3].text, "譯文二");
    const int rowHeight = RowHeight(30, "华文中宋");
    const int top = CurrentRowTop(), below = top + rowHeight;
    // The current line and its translation stand for one entry, whichever is current.
    const QImage shown = Render(900, 200, 3, *doc);
    // Compares the pictures pixel by pixel: it must not matter which line of the pair is reported
    // as current.
    EXPECT_EQ(Render(900, 200, 2, *doc), shown);
    const Ink line = InkOf(shown, Hue::Red, top, below);
    const Ink translation = InkOf(shown, Hue::Red, below, 200);
    ASSERT_GT(line.count, 20) << "the current line keeps its row";
    ASSERT_GT(translation.count, 20) << "its translation under it";
    EXPECT_EQ(InkOf(shown, Hue::Red, 0, top).count, 0);
    // Line and translation have three characters each, so the difference in width comes from the
    // font size and not from the length of the text.
    EXPECT_LT(translation.bottom - translation.top, (line.bottom - line.top) * 4 / 5) << "smaller";
    EXPECT_LT(translation.right - translation.left, (line.right - line.left) * 4 / 5);
    // Bottom is the last row with ink and Count's lower limit is exclusive, hence the + 1: no
    // green may appear down to and including that row.
    EXPECT_EQ(InkOf(shown, Hue::Green, below, translation.bottom + 1).count, 0)
        << "the next line starts below the translation";
    EXPECT_GT(InkOf(shown, Hue::Green, translation.bottom + 1, 200).count, 20);

    SetShowTranslation(0);
    const QImage hidden = Render(900, 200, 3, *doc);
    EXPECT_GT(InkOf(hidden, Hue::Red, top, below).count, 20);
    EXPECT_EQ(InkOf(hidden, Hue::Red, below, 200).count, 0) << "no translation";
    EXPECT_GT(InkOf(hidden, Hue::Green, below, below + rowHeight).count, 20)
        << "the next line in the next row";
}

TEST(GlideClockTest, AMoveToAnotherEntryGlidesFromWhereTheColumnStands) {
    settings::ResetState();
    SetSmoothDisplay(1);
    auto doc = Lyric(20);
    // Lines 5 and 6 make one entry, a line and its translation: line 9 is entry 8.
    doc->lines[6].timeMs = doc->lines[5].timeMs;
    GlideClock clock;
    // Follow takes the document, its version, the line and the time in milliseconds. A clock that
    // has followed nothing yet has no place to glide from, so the column stands at once.
    clock.Follow(*doc, 1, 2, 0);
    EXPECT_EQ(clock.At(0), ColumnGlide{}) << "the first line shown stands";
    clock.Follow(*doc, 1, 3, 1000);
    EXPECT_EQ(clock.At(1000), (ColumnGlide{true, 2}));
    // Half the time has brought the column more than half of the way from entry 2 to entry 3, as
    // the glide slows down towards its end.
    const ColumnGlide half = clock.At(1000 + kGlideMs / 2);
    EXPECT_TRUE(half.gliding);
    EXPECT_GT(half.at, 2.5) << "quick at first";
    EXPECT_LT(half.at, 3);
    EXPECT_EQ(clock.At(1000 + kGlideMs), ColumnGlide{}) << "and then it stands";
    // A change during a glide goes on from where the column is.
    clock.Follow(*doc, 1, 4, 1000 + kGlideMs / 2);
    // The new glide begins at the exact place the broken one had reached, not at entry 3, so the
    // column never jumps.
    EXPECT_EQ(clock.At(1000 + kGlideMs / 2), (ColumnGlide{true, half.at}));

    const struct {
        const char* what;
        int smooth;
        unsigned version;
        int line;
        ColumnGlide expect;
    } cases[] = {
        {"a seek starts a few entries away", 1, 1, 15, {true, 14 - kGlideMaxEntries}},
        {"a seek back the same", 1, 1, 0, {true, kGlideMaxEntries}},
        {"a translation shares its line's entry", 1, 1, 6, {}},
        {"without the smooth display", 0, 1, 9, {}},
        {"another lyric", 1, 2, 9, {}},
        {"no line", 1, 1, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new clock and the smooth display on for the first line, so nothing but
        // the second Follow differs between them.
        clock = GlideClock();
        SetSmoothDisplay(1);
        clock.Follow(*doc, 1, 5, 0);
        SetSmoothDisplay(c.smooth);
        clock.Follow(*doc, c.version, c.line, 5000);
        EXPECT_EQ(clock.At(5000), c.expect);
    }
    settings::ResetState();
}

TEST_F(RenderTest, AGlidingColumnStandsBetweenTheOldLinesPlaceAndTheNewOnes) {
    auto doc = Lyric(20);
    const int rowHeight = RowHeight(30, "华文中宋");
    const int top = CurrentRowTop();
    const struct {
        double at;
        int shift;  // how far below its place the current line stands
    } cases[] = {{9, rowHeight}, {9.5, rowHeight / 2}, {10, 0}, {11, -rowHeight}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const Ink red = InkOf(Render(900, 200, 10, *doc, 1, -1, {true, c.at}), Hue::Red, 0, 200);
        const Ink still = InkOf(Render(900, 200, 10, *doc), Hue::Red, top, top + rowHeight);
        ASSERT_GT(red.count, 20);
        // One pixel is allowed because half a row need not be a whole number of pixels.
        EXPECT_NEAR(red.top - still.top, c.shift, 1);
    }
}

TEST(DrawTransparentTest, TheTransparentColourKeepsTheBackgroundAndTheRestShrinksByOnePixel) {
    // A 10 x 10 bitmap, magenta but for a red block at 2..7 in both directions.
    win::UniqueBitmap bitmap(win::CreateBitmap(10, 10, 1, 32, nullptr));
    {
        // The inner block takes the bitmap out of this device context before DrawTransparent uses
        // it; a bitmap can be selected into one context at a time.
        win::UniqueDC paint(win::CreateCompatibleDC(nullptr));
        win::ScopedSelect<HBITMAP> selected(paint.get(), bitmap.get());
        win::UniqueBrush magenta(win::CreateSolidBrush(win::RGB(255, 0, 255)));
        win::UniqueBrush red(win::CreateSolidBrush(win::RGB(255, 0, 0)));
        // Right and bottom are exclusive, so the block covers 2 to 7, which is 6 x 6 pixels.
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
            // The context is closed at the end of this block, before the image's pixels are read.
            ASSERT_TRUE(DrawTransparent(dc.get(), 5, 5, 10, 10, bitmap.get(), 0, 0, masked));
        }
        int red = 0, black = 0, kept = 0, other = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const QRgb p = image.pixel(x, y);
                // The bitmap is drawn at (5, 5), so its block lands on 5 + 2 = 7 up to, but not
                // including, 5 + 8 = 13.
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
            // The four counts cover the whole image: 25 red, 36 - 25 = 11 black, 400 - 36 = 364
            // blue and 0 others make 400.
            EXPECT_EQ(red, 5 * 5) << "the opaque part, one pixel narrower and lower";
            EXPECT_EQ(black, 6 * 6 - 5 * 5) << "the pixel it gave up";
            EXPECT_EQ(kept, 20 * 20 - 6 * 6) << "the background around it";
            EXPECT_EQ(other, 0);
        } else {
            EXPECT_EQ(red, 6 * 6) << "a plain copy";
            // Without the mask the magenta is copied like any other colour, so the bitmap's corner
            // shows it.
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
    // The surface is attached before the first SetLyric, so that what the view paints can be read
    // back with WindowSurfaceImage. It is detached again before the windows go.
    ASSERT_TRUE(win::AttachWindowSurface(view.hwnd()));

    // 400 pixels: the 14 pixel font, rows from 2 on.
    const int rowHeight = RowHeight(14, "宋体");
    const int rows = 97 / rowHeight;
    // Index of the topmost row holding red, or -1 when there is none.
    auto redRow = [&](const QImage& image) {
        for (int k = 0; k < rows; ++k) {
            if (Count(image, Hue::Red, 0, 2 + k * rowHeight, 400, 2 + (k + 1) * rowHeight) > 0) {
                return k;
            }
        }
        return -1;
    };
    // No messages are dispatched between this call and the reading of the surface, so the painting
    // has to happen inside SetLyric itself.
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
    // Placed after the first SetLyric, which paints. Once a repaint is expected the mark is gone
    // and has to be set again; after a call that leaves the picture alone it still stands, so the
    // title change below needs no new one.
    mark();
    view.SetLyric("二", 1);
    EXPECT_FALSE(repainted()) << "the same line again";
    finder::Writable().songTitle = "another title";
    view.SetLyric("二", 1);
    EXPECT_TRUE(repainted()) << "the side text changed";
    mark();
    // The text is the same and the picture would be too, so the view has to notice the loading
    // itself and not a difference in the lines.
    ASSERT_EQ(lyric::ParseIntoCurrent(lrc.data(), static_cast<int>(lrc.size())), 2);
    view.SetLyric("二", 1);
    EXPECT_TRUE(repainted()) << "the lyric was loaded again";
    mark();
    view.SetLyric("二", 0);
    EXPECT_TRUE(repainted()) << "another line";

    win::DetachWindowSurface(view.hwnd());
    view.Detach();
    win::DestroyWindow(dialog);
    // This test has no fixture to clean up after it, so the changed title is cleared here before
    // another test can draw it.
    finder::Writable() = FinderState{};
    lyric::ResetState();
}

// Dispatches this thread's messages for ms; returns how many were the window's timer.
int PumpFor(HWND hwnd, int ms) {
    // The steady clock keeps the span right even if the system time is changed. Messages of all
    // the thread's windows are dispatched, but only timer messages of hwnd are counted. The short
    // sleep keeps the loop from spinning while the queue is empty.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int ticks = 0;
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            if (msg.message == win::WM_TIMER && msg.hwnd == hwnd) ++ticks;
            win::DispatchMessage(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ticks;
}

// A lyric view of 400 x 97 pixels on a surface, with the smooth display on.
class SmoothView : public ::testing::Test {
  protected:
    void SetUp() override {
        SetRenderResourceFolder(VELO_BIN_DIR);
        lyric::ResetState();
        settings::ResetState();
        // Comes after the reset, which would otherwise undo it.
        SetSmoothDisplay(1);
        // Lines whose ink starts equally high.
        const std::string lrc = "[00:01.00]国一\n[00:02.00]国二\n[00:03.00]国三\n[00:04.00]国四\n";
        ASSERT_EQ(lyric::ParseIntoCurrent(lrc.data(), static_cast<int>(lrc.size())), 4);
        dialog = win::CreateWindowEx(0, "Static", "", win::WS_VISIBLE, 0, 0, 400, 100, nullptr,
                                     nullptr, nullptr, nullptr);
        ASSERT_NE(view.Create(dialog, 0, 0, 400, 97), nullptr);
        ASSERT_TRUE(win::AttachWindowSurface(view.hwnd()));
    }
    void TearDown() override {
        // Takes things down in the reverse of SetUp: the surface, then the view, then the window
        // that holds it.
        win::DetachWindowSurface(view.hwnd());
        view.Detach();
        win::DestroyWindow(dialog);
        settings::ResetState();
        lyric::ResetState();
    }
    QImage Shown() const { return win::WindowSurfaceImage(view.hwnd()); }
    // A blue mark in a corner that the lyric never draws on: gone once the view repaints.
    void Mark() const {
        const win::UniqueBrush blue(win::CreateSolidBrush(win::RGB(0, 0, 255)));
        HDC dc = win::GetDC(view.hwnd());
        const RECT corner{0, 0, 3, 3};
        win::FillRect(dc, &corner, blue.get());
        win::ReleaseDC(view.hwnd(), dc);
    }
    // Looks at the middle pixel of the 3 x 3 mark: once the view has repainted it is no longer
    // blue.
    bool Repainted() const { return Shown().pixel(1, 1) != qRgb(0, 0, 255); }

    HWND dialog = nullptr;
    CLyricView view;
};

TEST_F(SmoothView, AMoveToTheNextLineGlidesUnderATimerThatGoesWhenTheColumnStands) {
    const int rowHeight = RowHeight(14, "宋体");
    // The position lies halfway through the line, so part of it is red and the top of the red ink
    // gives its place. Each line begins with the same glyph, which makes these tops comparable.
    view.SetLyric("一", 0, 1500);
    const int place = InkOf(Shown(), Hue::Red, 0, 97).top;
    EXPECT_EQ(PumpFor(view.hwnd(), 100), 0) << "the first line shown stands";

    view.SetLyric("二", 1, 2500);
    // Read before any message is dispatched, so the glide has not moved yet and the new line is
    // still one row below its place.
    EXPECT_NEAR(InkOf(Shown(), Hue::Red, 0, 97).top, place + rowHeight, 1)
        << "the new line starts from below, where the column stood";
    // The extra 150 ms leave time for the last frame. The number of ticks is only a lower limit,
    // as it varies with the speed of the machine.
    EXPECT_GT(PumpFor(view.hwnd(), static_cast<int>(kGlideMs) + 150), 5) << "frames of the glide";
    EXPECT_NEAR(InkOf(Shown(), Hue::Red, 0, 97).top, place, 1) << "and ends in the line's place";

    Mark();
    EXPECT_EQ(PumpFor(view.hwnd(), 200), 0) << "no timer once the column stands";
    EXPECT_FALSE(Repainted());
}

TEST_F(SmoothView, AReportRepaintsOnlyWhenTheFillMoves) {
    // The last line fills from 4 s over kLastLineFillMs.
    const struct {
        // The reports build on one another: the same position twice moves nothing, and once the
        // fill has ended later positions leave the line as it is. An expected repaint therefore
        // depends on the entry before it.
        int positionMs;
        bool repaints;
    } reports[] = {
        {4500, true},  // the first
        {4500, false},
        {5000, true},
        {4000 + kLastLineFillMs + 100, true},  // the fill ends
        {4000 + kLastLineFillMs + 900, false},
        {4000 + kLastLineFillMs + 1900, false},
    };
    for (const auto& r : reports) {
        SCOPED_TRACE(r.positionMs);
        // Set before every report, since a repaint wipes it out.
        Mark();
        view.SetLyric("四", 3, r.positionMs);
        EXPECT_EQ(Repainted(), r.repaints);
    }
}

}  // namespace

// The desktop overlay as the Qt back end shows it, off screen: its picture, its
// window's kind and place, and when it redraws.
#include "engine/ui/overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <string>

#include "engine/lyric/lyric_state.h"
#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "engine/ui/lyric_dialog.h"
#include "platform/win/window.h"
#include "testing/temp_dir.h"

namespace {

enum class Hue { Hole, Red, Green, Opaque, Other };

// The bar's pixels are holes or opaque, never in between: its colour key makes them.
Hue HueOf(QRgb pixel) {
    // Alpha is looked at first, because the colour of a fully transparent pixel means nothing.
    if (qAlpha(pixel) == 0) return Hue::Hole;
    if (qAlpha(pixel) != 255) return Hue::Other;
    // The limits take in near-pure colours only. A darker edge pixel such as (150, 0, 0) counts as
    // Opaque, so the Red and Green counts are somewhat below the real number of text pixels.
    if (qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) < 80) return Hue::Red;
    if (qGreen(pixel) > 180 && qRed(pixel) < 80 && qBlue(pixel) < 80) return Hue::Green;
    return Hue::Opaque;
}

// QRect's bottom() and right() are the last row and column inside the area, hence the <=. There is
// no clipping, so the area must lie within the image; an empty one counts 0.
int Count(const QImage& image, Hue hue, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) n += HueOf(image.pixel(x, y)) == hue;
    }
    return n;
}

// At namespace scope because a window procedure is a plain function and has no place for a test's
// own data.
int gPaints = 0;
win::WNDPROC gBarProc = nullptr;

// Counts a paint and then hands it on. Without the call to the bar's own procedure nothing would
// be drawn and the area would stay invalid, so later paints would be counted wrongly.
LRESULT VELO_STDCALL CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == win::WM_PAINT) ++gPaints;
    return win::CallWindowProc(gBarProc, hwnd, msg, wParam, lParam);
}

class Overlay : public ::testing::Test {
  protected:
    void SetUp() override {
        // The environment is set before any state is reset or window made, so that code reading it
        // at either point finds these values.
        setenv("VELO_WINDIR", settingsDir_.path().c_str(), 1);
        setenv("VELO_VIEW", "qt", 1);
        settings::ResetState();
        lyric::ResetState();
        // The entries run 1 to 3 s, 3 to 5 s, and then two lines that share 5 s. The tests use
        // these times and the line numbers 0 to 3 directly, so a change here has to be carried
        // into them.
        const std::string lrc =
            "[00:01.00]AAAAAAAAAA\n[00:03.00]BB\n[00:05.00]CCCCCC\n[00:05.00]DDDD\n";
        ASSERT_EQ(lyric::ParseIntoCurrent(lrc.data(), static_cast<int>(lrc.size())), 4);
        window_ = dialog_.Create();
        ASSERT_NE(window_, nullptr);
        ShowOverlay(true, window_);
        bar_ = OverlayWindow();
        ASSERT_NE(bar_, nullptr);
    }
    void TearDown() override { lyric::ResetState(); }

    // The Qt window showing the bar, once queued changes have reached it.
    QWidget* BarWidget() {
        // Nothing here links an HWND to its Qt widget, so the widget is found by being visible and
        // having the same rectangle. Events are processed first, or a move, show or hide still in
        // the queue would be missed. A hidden bar gives null.
        QCoreApplication::processEvents();
        RECT r{};
        win::GetWindowRect(bar_, &r);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() &&
                widget->geometry() == QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)) {
                return widget;
            }
        }
        return nullptr;
    }
    // What the bar shows, as the window system gets it.
    QImage Picture() {
        // Null when no bar is showing. The conversion gives each pixel plain alpha, which HueOf
        // depends on.
        QWidget* widget = BarWidget();
        return widget ? widget->grab().toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
    }

    // Declared before dialog_ and therefore destroyed after it, so the settings folder outlasts
    // the dialog.
    velotest::TempDir settingsDir_;
    CLyricDlg dialog_;
    HWND window_ = nullptr;
    HWND bar_ = nullptr;
};

TEST_F(Overlay, ShowsTheCurrentLineRedAndTheNextGreenWithHolesAroundThem) {
    UpdateOverlay(0, 1500);
    const QImage picture = Picture();
    ASSERT_FALSE(picture.isNull());
    const QRect all = picture.rect();
    EXPECT_EQ(Count(picture, Hue::Other, all), 0) << "no pixel half transparent";
    EXPECT_EQ(Count(picture, Hue::Opaque, all) + Count(picture, Hue::Red, all) +
                  Count(picture, Hue::Green, all) + Count(picture, Hue::Hole, all),
              all.width() * all.height());
    // Centred lines leave the ends of the bar empty.
    const int end = all.width() / 5;
    // Every pixel in the outer fifth at each side must be a hole. The fixture's longest line, ten
    // letters, has to fit into the three fifths between them.
    EXPECT_EQ(Count(picture, Hue::Hole, QRect(0, 0, end, all.height())), end * all.height());
    EXPECT_EQ(Count(picture, Hue::Hole, QRect(all.width() - end, 0, end, all.height())),
              end * all.height());

    // The current line above, the next one below.
    const QRect upper(0, 0, all.width(), all.height() / 2);
    // Takes the rest of the height instead of a second half, so that no row is lost when the
    // height is odd: 101 rows split into 50 and 51.
    const QRect lower(0, all.height() / 2, all.width(), all.height() - all.height() / 2);
    EXPECT_GT(Count(picture, Hue::Red, upper), 100);
    EXPECT_EQ(Count(picture, Hue::Green, upper), 0);
    EXPECT_GT(Count(picture, Hue::Green, lower), 30);
    EXPECT_EQ(Count(picture, Hue::Red, lower), 0);
    EXPECT_GT(Count(picture, Hue::Red, upper), Count(picture, Hue::Green, lower))
        << "the current line is the larger";
}

TEST_F(Overlay, ItsWindowIsAFramelessToolOnTopThatLetsThePointerThroughAtTheScreensFoot) {
    QWidget* widget = BarWidget();
    ASSERT_NE(widget, nullptr);
    const Qt::WindowFlags flags = widget->windowFlags();
    // Qt::Tool consists of several bits that other window types share; testFlag asks for all of
    // them, so a plain window does not pass.
    for (Qt::WindowType flag : {Qt::WindowStaysOnTopHint, Qt::FramelessWindowHint, Qt::Tool,
                                Qt::WindowTransparentForInput, Qt::WindowDoesNotAcceptFocus}) {
        EXPECT_TRUE(flags.testFlag(flag)) << std::hex << flag;
    }
    ASSERT_NE(widget->windowHandle(), nullptr);
    EXPECT_TRUE(widget->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(widget->testAttribute(Qt::WA_TranslucentBackground));

    // Four fifths of the width, centred: a screen 1000 pixels wide gives a bar of 800 from column
    // 100, and both centres are column 499. The bar's top must lie in the lowest quarter of the
    // screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect shown = widget->geometry();
    EXPECT_EQ(shown.width(), screen.width() * 4 / 5);
    EXPECT_EQ(shown.center().x(), screen.center().x());
    EXPECT_LE(shown.bottom(), screen.bottom());
    EXPECT_GT(shown.top(), screen.top() + screen.height() * 3 / 4);

    // Hidden, the Qt window goes; shown again, it comes back where it was.
    ShowOverlay(false);
    EXPECT_EQ(BarWidget(), nullptr);
    EXPECT_FALSE(OverlayShown());
    ShowOverlay(true);
    ASSERT_NE(BarWidget(), nullptr);
    EXPECT_EQ(BarWidget()->geometry(), shown);
}

TEST_F(Overlay, RedrawsOnlyWhenItsTextOrFillChanges) {
    // SetWindowLongPtr returns the procedure it replaces, which CountingProc needs for every
    // message it passes on.
    gBarProc = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLongPtr(bar_, win::GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
    // Each step starts from what the one before it left, so their order matters. The second moves
    // the position without a visible fill and must not draw; the fourth changes nothing but the
    // smooth setting and must.
    struct Step {
        int smooth;
        int line;
        int positionMs;
        bool redraws;
    } steps[] = {
        {0, 0, 1500, true}, {0, 0, 2500, false},  // the same line, no fill shown
        {0, 1, 3100, true}, {1, 1, 3100, true},   // the fill starts showing
        {1, 1, 3900, true}, {1, 1, 3900, false},  // sung further, then not
        {1, 2, 5100, true},
    };
    for (const Step& s : steps) {
        SetSmoothDisplay(s.smooth);
        UpdateOverlay(s.line, s.positionMs);
        // UpdateWindow sends a paint only when part of the window is invalid, so the count tells
        // whether UpdateOverlay() asked for a redraw. The reset stands between the two calls to
        // leave out paints that came earlier.
        gPaints = 0;
        win::UpdateWindow(bar_);
        EXPECT_EQ(gPaints, s.redraws ? 1 : 0) << s.line << " at " << s.positionMs;
    }
    // Hidden, it draws nothing at all.
    ShowOverlay(false);
    UpdateOverlay(0, 1500);
    gPaints = 0;
    win::UpdateWindow(bar_);
    EXPECT_EQ(gPaints, 0);
}

TEST_F(Overlay, WithTheSmoothDisplayTheCurrentLineFillsFromTheLeft) {
    SetSmoothDisplay(1);
    UpdateOverlay(0, 2000);  // halfway through a line sung over two seconds
    const QImage picture = Picture();
    ASSERT_FALSE(picture.isNull());
    const int half = picture.height() / 2;
    // Finds the first and last columns that hold the line's colours, leaving out dark edge pixels.
    // If there are none both stay -1 and the assertion below stops the test.
    int firstOpaque = -1, lastOpaque = -1;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < half; ++y) {
            const Hue hue = HueOf(picture.pixel(x, y));
            if (hue != Hue::Red && hue != Hue::Green) continue;
            if (firstOpaque < 0) firstOpaque = x;
            lastOpaque = x;
        }
    }
    ASSERT_LT(firstOpaque, lastOpaque);
    const QRect row(firstOpaque, 0, lastOpaque - firstOpaque + 1, half);
    // Only the outer quarters of the line are checked, since the exact column where red gives way
    // to green near the middle depends on the glyphs.
    const QRect left(row.left(), 0, row.width() / 4, half);
    const QRect right(row.right() - row.width() / 4, 0, row.width() / 4, half);
    EXPECT_GT(Count(picture, Hue::Red, left), 0);
    EXPECT_EQ(Count(picture, Hue::Green, left), 0);
    EXPECT_GT(Count(picture, Hue::Green, right), 0);
    EXPECT_EQ(Count(picture, Hue::Red, right), 0);
}

TEST_F(Overlay, UnderAnEntryWithATranslationTheTranslationShowsInsteadOfTheNextLine) {
    // Green pixels in the lower half after an update, which is the ink of the next line or of the
    // translation. Without a picture the area is empty and the result 0.
    auto lowerInk = [this](int line, int positionMs) {
        UpdateOverlay(line, positionMs);
        const QImage picture = Picture();
        const int half = picture.height() / 2;
        return Count(picture, Hue::Green, QRect(0, half, picture.width(), picture.height() - half));
    };
    // "CCCCCC" and "DDDD" share a time: one translates the other.
    const int beforeShown = lowerInk(1, 3100);
    const int translation = lowerInk(3, 5100);
    SetShowTranslation(0);
    EXPECT_EQ(lowerInk(3, 5100), 0) << "the last entry has no next one";
    EXPECT_GT(translation, 0);
    EXPECT_EQ(lowerInk(1, 3100), beforeShown) << "the next entry's original either way";
}

}  // namespace

// A host that draws the lyric itself: DrawLyric into its DC, HandleMouse for the menu.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/lyric/lyric_state.h"
#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "platform/qt/gdi_qt.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"
#include "testing/temp_dir.h"
#include "velo/lyric_engine.h"

extern "C" int VELO_STDCALL Vev_erozu(const char* request, void* out);

namespace {

// Gives each test cleared settings and lyric state and an interface from the linked-in factory, so
// a test can call through the table and then look directly at the engine's state.
class HostDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VELO_WINDIR", dir_.path().c_str(), 1);
        setenv("VELO_VIEW", "none", 1);
        // These states outlive a single test, so leftovers are cleared before the engine is
        // requested.
        settings::ResetState();
        lyric::ResetState();
        ASSERT_EQ(Vev_erozu(VELO_REQUEST_ENGINE, &e_), 1);
    }
    void TearDown() override {
        // A test's presenter holds references to locals that are gone by now, so it is removed
        // before Release runs more engine code.
        win::SetMenuPresenter({});
        e_->lpVtbl->Release(e_);
    }

    velotest::TempDir dir_;
    ILyricEngine* e_ = nullptr;
};

// Any brightness counts, so the dimmer edge pixels of smoothed text on black pass too, while grey,
// white and mixed colours do not.
bool IsRed(QRgb p) {
    return qRed(p) > 0 && qGreen(p) == 0 && qBlue(p) == 0;
}
bool IsGreen(QRgb p) {
    return qGreen(p) > 0 && qRed(p) == 0 && qBlue(p) == 0;
}
// The first row holding a pixel that passes, -1 when none does.
template <typename Test>
int FirstRow(const QImage& image, Test test) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (test(image.pixel(x, y))) return y;
        }
    }
    return -1;
}

TEST_F(HostDrawing, DrawLyricPaintsThePositionsLineRedAmongTheOthers) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "[00:0" + std::to_string(i) + ".00]line " + std::to_string(i) + "\n";
    lyric::ParseIntoCurrent(text.c_str(), static_cast<int>(text.size()));
    ASSERT_TRUE(lyric::State().doc.loaded);

    struct Case {
        int positionMs;
        bool linesAbove;  // line 0 has no line above it
    } cases[] = {{300, false}, {4500, true}};
    for (const Case& c : cases) {
        QImage image(300, 120, QImage::Format_RGB32);
        // Neither colour test accepts this grey, so a hit can only come from the drawing.
        image.fill(qRgb(50, 50, 50));
        win::UniqueDC dc(win::CreateDCForImage(&image));
        const RECT area{0, 0, 300, 120};
        EXPECT_EQ(e_->lpVtbl->DrawLyric(e_, c.positionMs, nullptr, &area, dc.get()), 0);
        const int red = FirstRow(image, IsRed);
        // Also stops on -1, no red at all, which would pass the "less than 60" check below.
        ASSERT_GT(red, 0) << c.positionMs;
        // The current line sits in the middle; green lines follow it.
        EXPECT_LT(red, 60) << c.positionMs;
        // Without any green row the left side becomes -1 < red, which is true and fails the first
        // case; so that case also proves that green lines are drawn.
        EXPECT_EQ(FirstRow(image, IsGreen) < red, c.linesAbove) << c.positionMs;
        // The bottom left pixel began as grey; black shows that the background is painted down to
        // the last row.
        EXPECT_EQ(image.pixel(0, 119), qRgb(0, 0, 0));
    }
    EXPECT_EQ(e_->lpVtbl->DrawLyric(e_, 0, nullptr, nullptr, nullptr), 0);
}

TEST_F(HostDrawing, DrawLyricWithoutALyricDrawsNoCurrentLine) {
    QImage image(300, 120, QImage::Format_RGB32);
    image.fill(qRgb(50, 50, 50));
    win::UniqueDC dc(win::CreateDCForImage(&image));
    const RECT area{0, 0, 300, 120};
    e_->lpVtbl->DrawLyric(e_, 4500, nullptr, &area, dc.get());
    EXPECT_EQ(FirstRow(image, IsRed), -1);
    EXPECT_EQ(FirstRow(image, IsGreen), -1);
    // The product text, purple, stands at the top.
    EXPECT_GE(FirstRow(image, [](QRgb p) { return qRed(p) > 0 && qBlue(p) > qRed(p); }), 0);
}

TEST_F(HostDrawing, MouseCodeTwoOpensTheMenuAtThePointerForTheHiddenLyricWindow) {
    std::vector<win::MenuRequest> shown;
    // Starts as true, so the check for false fails if the presenter never ran.
    bool visibleWhileShown = true;
    win::SetMenuPresenter([&](const win::MenuRequest& r) {
        shown.push_back(r);
        visibleWhileShown = win::IsWindowVisible(r.owner);
        // The returned id plays the part of the user's pick.
        return UINT{32783};  // "默认字体"
    });
    // Sets another face first, so that the font check below cannot pass on an untouched default.
    ChooseFontFace("Some Face");
    win::SetCursorPos(70, 80);
    MSG msg{};
    EXPECT_EQ(e_->lpVtbl->HandleMouse(e_, VELO_MOUSE_OTHER, &msg), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(State().lyricHwnd, nullptr);

    EXPECT_EQ(e_->lpVtbl->HandleMouse(e_, VELO_MOUSE_MENU, &msg), 0);
    ASSERT_EQ(shown.size(), 1u);
    // There was no window before this call, so the menu request itself created one to own the
    // menu.
    ASSERT_NE(State().lyricHwnd, nullptr);
    EXPECT_EQ(shown[0].owner, State().lyricHwnd);
    EXPECT_EQ(shown[0].x, 70);
    EXPECT_EQ(shown[0].y, 80);
    EXPECT_FALSE(visibleWhileShown);
    // The command reached the hidden window.
    EXPECT_EQ(settings::State().fontFace, "华文中宋");

    // A shown window is hidden while a host's menu is open.
    e_->lpVtbl->ShowLyricWindow(e_);
    // The presenter sets the flag afresh at each call; the count of 2 proves that the value
    // checked belongs to this menu.
    e_->lpVtbl->HandleMouse(e_, VELO_MOUSE_MENU, &msg);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_FALSE(visibleWhileShown);
}

}  // namespace

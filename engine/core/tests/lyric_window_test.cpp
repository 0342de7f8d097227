#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "engine/core/engine_state.h"
#include "engine/core/lyric_engine.h"
#include "engine/finder/finder_state.h"
#include "engine/finder/tests/test_interpreter.h"
#include "engine/lyric/lyric_state.h"
#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "engine/packs/pack_index.h"
#include "engine/ui/lyric_window_ids.h"
#include "engine/ui/overlay.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "testing/temp_dir.h"

namespace {

class LyricWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VELO_WINDIR", dir_.path().c_str(), 1);
        setenv("VELO_VIEW", "none", 1);
        settings::ResetState();
        lyric::ResetState();
        finder::ResetState();
        ASSERT_TRUE(CreateEngine());
        // As an attach would: a song change waits for the pack index.
        StartPackIndexBuild(std::vector<std::string>{});
        e_ = State().engine.get();
    }
    void TearDown() override { DestroyEngine(); }
    int Height(HWND w) {
        RECT r{};
        win::GetWindowRect(w, &r);
        return r.bottom - r.top;
    }

    velotest::TempDir dir_;
    CLyricEngine* e_ = nullptr;
};

TEST_F(LyricWindow, ShowsCollapsedExpandsOnConfigureAndHidesOnClose) {
    e_->ops->OnShowWindow(e_);
    HWND w = State().lyricHwnd;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(win::InternalGetWindowText(w), "Velo 霁川歌词 v1.07a");
    EXPECT_TRUE(win::IsWindowVisible(w));
    EXPECT_NE(win::GetDlgItem(w, kIdLyricView), nullptr);
    int collapsed = Height(w);

    e_->ops->OnConfigure(e_);
    EXPECT_GT(Height(w), collapsed);
    win::SendMessage(w, win::WM_COMMAND, kIdCollapse, 0);
    EXPECT_EQ(Height(w), collapsed);

    win::SendMessage(w, win::WM_CLOSE, 0, 0);
    EXPECT_FALSE(win::IsWindowVisible(w));
    EXPECT_TRUE(win::IsWindow(w));
    EXPECT_EQ(State().lyricHwnd, nullptr);
    EXPECT_NE(velotest::ReadFile(dir_.File("winamp.ini")).find("BEN=1"), std::string::npos);

    // Shown again, it is the same window.
    e_->ops->OnShowWindow(e_);
    EXPECT_EQ(State().lyricHwnd, w);
    EXPECT_TRUE(win::IsWindowVisible(w));
}

TEST_F(LyricWindow, ConfigureWhileHiddenShowsItExpanded) {
    e_->ops->CreateLyricWindow(e_);
    HWND w = State().lyricHwnd;
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(win::IsWindowVisible(w));
    int collapsed = Height(w);
    e_->ops->OnConfigure(e_);
    EXPECT_TRUE(win::IsWindowVisible(w));
    EXPECT_GT(Height(w), collapsed);
}

TEST_F(LyricWindow, DestroyingTheEngineDestroysTheWindow) {
    e_->ops->OnShowWindow(e_);
    HWND w = State().lyricHwnd;
    DestroyEngine();
    EXPECT_FALSE(win::IsWindow(w));
    EXPECT_EQ(State().lyricHwnd, nullptr);
}

TEST_F(LyricWindow, SwitchedOffEngineAttachesToNothing) {
    dir_.Write("winamp.ini", "[Velo 歌词同步显示]\nBEN=0\n");
    packs::ResetIndex();
    EXPECT_EQ(e_->ops->OnAttach(e_, nullptr, nullptr, 1), 0);
    EXPECT_EQ(State().lyricHwnd, nullptr);
    EXPECT_FALSE(packs::IndexReady());
}

// Presentations ask the view instead of parsing its text, which stays as it was.
TEST_F(LyricWindow, TheViewAnswersItsCurrentLineAndTheLyricsLineCount) {
    // The default script chooses the lyric, as in an installed engine.
    finder::BindScript(velotest::NewInterpreter(), VELO_BIN_DIR "/SmartSearch.dat");
    e_->ops->OnShowWindow(e_);
    HWND view = win::GetDlgItem(State().lyricHwnd, kIdLyricView);
    ASSERT_NE(view, nullptr);
    auto current = [&] { return win::SendMessage(view, VELO_VM_GETCURRENTLINE, 0, 0); };
    auto count = [&] { return win::SendMessage(view, VELO_VM_GETLINECOUNT, 0, 0); };
    EXPECT_EQ(current(), -1);
    EXPECT_EQ(count(), 0);

    dir_.Write("song.lrc", "[00:01.00]a\n[00:02.00]b\n[00:03.00]c\n");
    e_->ops->OnSongChanged(e_, dir_.File("song.mp3").c_str(), "t", "a");
    EXPECT_EQ(current(), -1);
    EXPECT_EQ(count(), 3);
    e_->ops->OnPosition(e_, 2500);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(win::InternalGetWindowText(view), "a\n*> b   \nc");
    e_->ops->OnPosition(e_, 9000);
    EXPECT_EQ(current(), 2);

    e_->ops->OnSongChanged(e_, dir_.File("other.mp3").c_str(), "t", "a");
    EXPECT_EQ(current(), -1);
    EXPECT_EQ(count(), 0);
    finder::ReleaseScript();
}

// The overlay follows the position reports, and a song without a lyric empties it.
TEST_F(LyricWindow, TheOverlayShowsTheCurrentLineUntilASongHasNoLyric) {
    finder::BindScript(velotest::NewInterpreter(), VELO_BIN_DIR "/SmartSearch.dat");
    e_->ops->OnShowWindow(e_);
    ShowOverlay(true, State().lyricHwnd);
    ASSERT_TRUE(OverlayShown());
    dir_.Write("song.lrc", "[00:01.00]a\n[00:02.00]b\n[00:03.00]c\n");
    e_->ops->OnSongChanged(e_, dir_.File("song.mp3").c_str(), "t", "a");
    e_->ops->OnPosition(e_, 2500);
    EXPECT_EQ(win::InternalGetWindowText(OverlayWindow()), "b\nc");
    // Shown again, it shows where the song has got to while it was hidden.
    ShowOverlay(false);
    e_->ops->OnPosition(e_, 3500);
    ShowOverlay(true);
    EXPECT_EQ(win::InternalGetWindowText(OverlayWindow()), "c\n");
    e_->ops->OnSongChanged(e_, dir_.File("other.mp3").c_str(), "t", "a");
    e_->ops->OnPosition(e_, 100);
    EXPECT_EQ(win::InternalGetWindowText(OverlayWindow()), "\n");
    ShowOverlay(false);
    finder::ReleaseScript();
}

// The settings room tells the roof through its hook; packs are the only entries that count.
TEST_F(LyricWindow, AddingOrRemovingAPackRebuildsThePackIndex) {
    // Only a build makes the index ready; the wait returns once it has.
    auto rebuilt = [] {
        VisitPackIndex([](const std::string&, std::string_view) {});
        return packs::IndexReady();
    };
    packs::ResetIndex();
    AddLyricFolder("/lyrics");
    EXPECT_FALSE(packs::IndexReady());
    ASSERT_TRUE(AddLyricPack(nullptr, "/p/x.zip"));
    EXPECT_TRUE(rebuilt());
    packs::ResetIndex();
    ASSERT_TRUE(DeleteSearchEntry("z00/p/x.zip"));
    EXPECT_TRUE(rebuilt());
}

TEST_F(LyricWindow, DestroyedOnAnotherThreadTheWindowLetsGoOfTheDialog) {
    std::promise<std::pair<HWND, DWORD>> made;
    std::thread owner([&] {
        e_->ops->OnShowWindow(e_);  // the window belongs to this thread
        made.set_value({State().lyricHwnd, win::GetCurrentThreadId()});
        MSG msg;
        while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
    });
    auto [w, ownerId] = made.get_future().get();
    ASSERT_NE(w, nullptr);

    DestroyEngine();  // frees the dialog on this thread
    EXPECT_EQ(State().lyricHwnd, nullptr);
    // The owner thread handles it: the procedure must not reach the freed dialog.
    win::SendMessage(w, win::WM_COMMAND, kIdCollapse, 0);
    // And the owner destroys the window as it reads its queue.
    for (int i = 0; i < 400 && win::IsWindow(w); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(win::IsWindow(w));
    win::PostThreadMessage(ownerId, win::WM_QUIT, 0, 0);
    owner.join();
}

}  // namespace

namespace {

TEST_F(LyricWindow, ANewEngineReadsTheScriptBeforeTheFirstSong) {
    DestroyEngine();
    dir_.Write("SmartSearch.dat", "<search>\n<过程>\nsub: initsmart\nend;\n</过程>\n</search>\n");
    finder::BindScript(velotest::NewInterpreter(), dir_.File("SmartSearch.dat"));
    ASSERT_TRUE(CreateEngine());
    EXPECT_EQ(finder::Script().scriptLoaded, 1);
    finder::ReleaseScript();
}

}  // namespace

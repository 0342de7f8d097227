/*
 * Drives the lyric window's menu and its commands without showing a real menu or message box. The
 * fixture installs a fixed font list, a menu presenter that records the menu and answers with an
 * id, and a message box presenter that collects texts. Choose goes through the menu, while Command
 * sends an id straight to the window. The tests then read the settings, the overlay, or a file
 * written by a small script acting as the tag fixer. The presenters are global and capture the
 * fixture, so TearDown must remove them.
 */
#include "engine/ui/lyric_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/finder/finder_state_internal.h"
#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "engine/ui/lyric_dialog.h"
#include "engine/ui/overlay.h"
#include "engine/ui/ui_state.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "testing/temp_dir.h"

namespace {

// Counts calls of the lister, so a test can tell a kept font list from one that was fetched again.
int gListings = 0;

// A fixed font list, so the menu does not depend on what the machine has installed.
std::vector<win::FontFamily> FakeFonts() {
    ++gListings;
    // Three of the six faces should reach the menu. The one starting with "@" is dropped despite
    // its flags, "Bitmap Fixed" fails on the first flag, and "Cyrillic Only" has neither of the
    // last two.
    return {
        {"Latin Serif", true, true, false},    {"@Vertical Hei", true, false, true},
        {"华文中宋", true, true, true},        {"Bitmap Fixed", false, true, false},
        {"Cyrillic Only", true, false, false}, {"WenQuanYi Zen Hei", true, true, true},
    };
}

class LyricMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VELO_WINDIR", settingsDir_.path().c_str(), 1);
        setenv("VELO_VIEW", "none", 1);
        // These states are global and outlive a test. The font list is kept in the ui state, so
        // its reset and the zeroed count belong together.
        settings::ResetState();
        finder::ResetState();
        ui::ResetState();
        gListings = 0;
        SetFontLister(FakeFonts);
        SetTagFixerFolder(engineDir_.path().string());
        window_ = dialog_.Create();
        ASSERT_NE(window_, nullptr);
        // The menu is read into plain items while it is being presented, so tests can inspect it
        // after ShowLyricMenu has returned. The returned id plays the user's choice.
        win::SetMenuPresenter([this](const win::MenuRequest& r) {
            shown_ = win::ReadMenu(r.menu);
            requests_.push_back(r);
            return answer_;
        });
        win::SetMessageBoxPresenter([this](const win::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return win::IDOK;
        });
    }
    void TearDown() override {
        // The lambdas hold this fixture's address, so they must be gone before it is destroyed.
        win::SetMenuPresenter({});
        win::SetMessageBoxPresenter({});
        SetFontLister(nullptr);
        SetTagFixerFolder({});
    }
    // Opens the menu on the window and chooses id (0: nothing).
    void Choose(UINT id) {
        answer_ = id;
        ShowLyricMenu(window_, 15, 25);
    }
    // Index 7 is the font entry in the table of top items below. The reference points into shown_,
    // which the next Choose replaces.
    const win::MenuItem& FontMenu() { return shown_.at(7); }
    void Command(int id) { win::SendMessage(window_, win::WM_COMMAND, id, 0); }

    velotest::TempDir settingsDir_;
    velotest::TempDir engineDir_;
    // Declared after the temporary folders, so the dialog is destroyed before they are.
    CLyricDlg dialog_;
    HWND window_ = nullptr;
    UINT answer_ = 0;
    std::vector<win::MenuItem> shown_;
    std::vector<win::MenuRequest> requests_;
    std::vector<std::string> boxes_;
};

TEST_F(LyricMenu, OffersTheCommandsWithScalableLatinOrChineseFontsAfterTheDefault) {
    Choose(0);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].owner, window_);
    EXPECT_EQ(requests_[0].x, 15);
    EXPECT_EQ(requests_[0].y, 25);

    // Entries that open a submenu have id 0 just as separators do, so the null text is what tells
    // them apart.
    struct Expected {
        UINT id;
        const char* text;  // null: a separator
    };
    const Expected top[] = {
        {1011, "+ 加半秒"},
        {1012, "-  减半秒"},
        {32787, "保存当前时间状态"},
        {0, nullptr},
        {32772, "Velo插件配置"},
        {32788, "桌面歌词"},
        {0, nullptr},
        {0, "歌词显示字体"},
        {0, nullptr},
        {32771, "在线查找歌词/字幕"},
        {0, nullptr},
        {32773, "修改 MP3 文件Tag(v1)信息"},
        {0, nullptr},
        {0, "&Help"},
    };
    // Must stop the test on a mismatch, since the loop indexes the table by the menu's size.
    ASSERT_EQ(shown_.size(), std::size(top));
    for (size_t i = 0; i < shown_.size(); ++i) {
        EXPECT_EQ(shown_[i].separator(), top[i].text == nullptr) << i;
        if (!top[i].text) continue;
        EXPECT_EQ(shown_[i].text, top[i].text) << i;
        EXPECT_EQ(shown_[i].id, top[i].id) << i;
        EXPECT_FALSE(shown_[i].checked()) << i;
    }

    // "华文中宋" is the default face: both its items carry the check mark.
    const Expected fonts[] = {{32783, "默认字体"},
                              {11023, "Latin Serif"},
                              {11024, "华文中宋"},
                              {11025, "WenQuanYi Zen Hei"}};
    // The default item has an id of its own, and the faces count up from 11023 in list order, so
    // the third face is 11023 + 2 = 11025.
    const std::vector<win::MenuItem>& items = FontMenu().submenu;
    ASSERT_EQ(items.size(), std::size(fonts));
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, fonts[i].id) << i;
        EXPECT_EQ(items[i].text, fonts[i].text) << i;
        EXPECT_EQ(items[i].checked(), i == 0 || i == 2) << i;
    }

    const std::vector<win::MenuItem>& help = shown_.back().submenu;
    ASSERT_EQ(help.size(), 3u);
    EXPECT_EQ(help[0].id, 32774u);
    EXPECT_EQ(help[0].text, "User Guide");
    EXPECT_TRUE(help[1].separator());
    EXPECT_EQ(help[2].id, 32777u);
    EXPECT_EQ(help[2].text, "BUG Report");
}

// The second opening must use the stored list: one listing, three faces kept, and four items once
// the default is added.
TEST_F(LyricMenu, ListsTheFontsOnceForTheProcess) {
    Choose(0);
    Choose(0);
    EXPECT_EQ(gListings, 1);
    EXPECT_EQ(ui::State().fontList.size(), 3u);
    EXPECT_EQ(FontMenu().submenu.size(), 4u);
}

// Id 11025 is the third face but sits in row 3 of the submenu, because the default item takes row
// 0. Choosing it must also clear both marks that the default face had.
TEST_F(LyricMenu, AChosenFaceIsCheckedAndSavedWithTheSettings) {
    Choose(11025);
    EXPECT_EQ(settings::State().fontFace, "WenQuanYi Zen Hei");
    Choose(0);
    const std::vector<win::MenuItem>& items = FontMenu().submenu;
    EXPECT_FALSE(items[0].checked());
    EXPECT_FALSE(items[2].checked());
    EXPECT_TRUE(items[3].checked());
    SaveSettings();
    EXPECT_NE(velotest::ReadFile(settingsDir_.File("winamp.ini"))
                  .find("GC_SHOWFONTFACE=WenQuanYi Zen Hei"),
              std::string::npos);

    Choose(32783);
    EXPECT_EQ(settings::State().fontFace, "华文中宋");
    // Past the list's end, an id is no font.
    Command(11026);
    // With three faces the last id is 11025, so 11026 would index one past the end and must leave
    // the face unchanged.
    EXPECT_EQ(settings::State().fontFace, "华文中宋");
}

// The window starts hidden and collapsed, and the one command has to both show it and make it
// taller.
TEST_F(LyricMenu, SettingsCommandShowsTheWindowExpanded) {
    RECT before{}, after{};
    win::GetWindowRect(window_, &before);
    ASSERT_FALSE(win::IsWindowVisible(window_));
    Choose(32772);
    win::GetWindowRect(window_, &after);
    EXPECT_TRUE(win::IsWindowVisible(window_));
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
}

TEST_F(LyricMenu, OverlayItemTogglesTheBarAndIsCheckedWhileItShows) {
    // Opens the menu afresh each time, because the check mark is set when the menu is built. The
    // item is returned as a copy, since the next opening replaces shown_.
    auto overlayItem = [this] {
        Choose(0);
        return shown_.at(5);
    };
    EXPECT_FALSE(overlayItem().checked());
    Choose(32788);
    EXPECT_TRUE(OverlayShown());
    HWND bar = OverlayWindow();
    ASSERT_NE(bar, nullptr);
    // Owned by the lyric window, which stays hidden.
    EXPECT_EQ(win::GetParent(bar), window_);
    EXPECT_FALSE(win::IsWindowVisible(window_));
    EXPECT_TRUE(overlayItem().checked());

    Choose(32788);
    EXPECT_FALSE(OverlayShown());
    EXPECT_FALSE(overlayItem().checked());
    // The same bar comes back, where it was left.
    Command(32788);
    // Hiding keeps the window alive, so the handle is the same as before.
    EXPECT_EQ(OverlayWindow(), bar);
    EXPECT_TRUE(OverlayShown());

    // It goes with the lyric window.
    win::DestroyWindow(window_);
    EXPECT_FALSE(win::IsWindow(bar));
    // The stored handle must be cleared too, or later calls would use a destroyed window.
    EXPECT_EQ(OverlayWindow(), nullptr);
    EXPECT_FALSE(OverlayShown());
}

// Writes a tag fixer into the engine's folder that records its arguments, one a line.
std::string InstallTagFixer(const velotest::TempDir& engineDir, const std::string& record) {
    // The script writes to a ".part" file and renames it when done, so a waiting test can't read
    // half a record. The first line is the argument count, and the arguments follow.
    const std::string program =
        engineDir.Write("tagmend", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record +
                                       ".part'\nmv '" + record + ".part' '" + record + "'\n");
    chmod(program.c_str(), 0755);
    return program;
}

std::string WaitForFile(const std::string& path) {
    // Waits up to 500 times 10 ms, about five seconds, as the script may finish after the command
    // has returned.
    for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return velotest::ReadFile(path);
}

// Quotes, a dollar sign, a semicolon and spaces would be split or expanded if the path went
// through a shell unquoted. A count of 1 and the unchanged text show that it did not, and the
// capital ".MP3" is accepted as well.
TEST_F(LyricMenu, TagFixerGetsAnMp3SongPathAsOneArgument) {
    const std::string record = engineDir_.File("argv.txt");
    InstallTagFixer(engineDir_, record);
    finder::Writable().songPath = "/music/My \"Best\" $HOME; song.MP3";
    Command(32773);
    EXPECT_EQ(WaitForFile(record), "1\n/music/My \"Best\" $HOME; song.MP3\n");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(LyricMenu, TagFixerRefusesOtherFilesWithAMessageAndFailsSilentlyWhenMissing) {
    const std::string record = engineDir_.File("argv.txt");
    InstallTagFixer(engineDir_, record);
    // Covers another extension, a name shorter than any extension, and no song at all; each must
    // bring up one message.
    for (const char* song : {"/music/song.wma", "mp", ""}) {
        finder::Writable().songPath = song;
        Command(32773);
    }
    EXPECT_EQ(boxes_, std::vector<std::string>(3, "文件不是MP3文件! 请利用WMP进行修改!"));

    // The song now passes the extension check but the folder holds no program, so the count of
    // boxes must stay at three.
    SetTagFixerFolder(engineDir_.File("nowhere"));
    finder::Writable().songPath = "/music/song.mp3";
    Command(32773);
    EXPECT_EQ(boxes_.size(), 3u);
    // Gives a program started by mistake time to write its record before its absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(record));
}

}  // namespace

/*
 * Exercises the menu calls: building a menu tree, reading it back by position or command id,
 * changing check marks, destroying it, and showing it as a popup. SampleMenu builds a fresh tree
 * for the tests that read or track one. No popup is drawn here: TrackPopup installs a presenter
 * callback that answers with a fixed command id, and TrackPopupMenu turns that answer into a
 * WM_COMMAND to the owner or into its return value. CommandProc collects those commands in the
 * global gCommands, which the fixture clears before each test.
 */
#include "platform/win/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/window.h"

using namespace win;

namespace {

// "Open", a separator, a "Fonts" submenu with "A" (checked) and "B", then "Quit".
struct SampleMenu {
    SampleMenu() {
        HMENU fonts = CreatePopupMenu();
        AppendMenu(fonts, MF_STRING | MF_CHECKED, 201, "A");
        AppendMenu(fonts, MF_STRING, 202, "B");
        AppendMenu(menu, MF_STRING, 101, "Open");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        // With MF_POPUP the id argument carries the submenu's handle. From here the parent owns
        // it, so the destructor names just the root.
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(fonts), "歌词显示字体");
        // Grayed, so that the tests have a command that is in the menu but cannot be chosen.
        AppendMenu(menu, MF_STRING | MF_GRAYED, 102, "Quit");
    }
    ~SampleMenu() { DestroyMenu(menu); }
    // Member initializers run before the constructor body, so the handle exists when the items are
    // appended.
    HMENU menu = CreatePopupMenu();
};

TEST(Menu, ItemsAreReadByPositionAndByCommandIncludingSubmenus) {
    SampleMenu m;
    EXPECT_EQ(GetMenuItemCount(m.menu), 4);
    EXPECT_EQ(GetMenuItemID(m.menu, 0), 101u);
    // A popup item has no command id of its own, and position 9 lies past the end: both give the
    // failure value.
    EXPECT_EQ(GetMenuItemID(m.menu, 2), kMenuFailed);
    EXPECT_EQ(GetMenuItemID(m.menu, 9), kMenuFailed);
    HMENU fonts = GetSubMenu(m.menu, 2);
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(GetSubMenu(m.menu, 0), nullptr);
    EXPECT_EQ(GetMenuItemCount(fonts), 2);

    char text[64];
    // The length is in bytes without the terminator: six characters of three UTF-8 bytes each make
    // 18.
    EXPECT_EQ(GetMenuString(m.menu, 2, text, sizeof text, MF_BYPOSITION), 18);
    EXPECT_STREQ(text, "歌词显示字体");
    // A short buffer never ends in half a character.
    EXPECT_EQ(GetMenuString(m.menu, 2, text, 5, MF_BYPOSITION), 3);
    // Size 5 leaves four bytes beside the terminator. One three-byte character fits, and the
    // fourth byte stays unused.
    EXPECT_STREQ(text, "歌");
    // Item 202 sits in the submenu: a lookup by command goes down the tree, while one by position
    // stays in the given menu.
    EXPECT_EQ(GetMenuString(m.menu, 202, text, sizeof text, MF_BYCOMMAND), 1);
    EXPECT_STREQ(text, "B");
    // A null buffer of size 0 asks for the length alone.
    EXPECT_EQ(GetMenuString(m.menu, 202, nullptr, 0, MF_BYCOMMAND), 1);
    EXPECT_EQ(GetMenuString(m.menu, 999, text, sizeof text, MF_BYCOMMAND), 0);
    // A failed lookup still empties the buffer, which held "B" until now.
    EXPECT_STREQ(text, "");

    EXPECT_EQ(GetMenuState(m.menu, 201, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(m.menu, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    // For a popup the bits above the low byte hold its item count: two items give 2 << 8, or
    // 0x200, joined with the flags.
    EXPECT_EQ(GetMenuState(m.menu, 2, MF_BYPOSITION), (2u << 8) | MF_POPUP);
    EXPECT_EQ(GetMenuState(m.menu, 102, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(m.menu, 999, MF_BYCOMMAND), kMenuFailed);
}

TEST(Menu, CheckMenuItemReturnsThePreviousState) {
    SampleMenu m;
    EXPECT_EQ(CheckMenuItem(m.menu, 201, MF_BYCOMMAND | MF_UNCHECKED),
              static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(m.menu, 202, MF_BYCOMMAND | MF_CHECKED),
              static_cast<UINT>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(m.menu, 0, MF_BYPOSITION | MF_CHECKED),
              static_cast<UINT>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(m.menu, 999, MF_CHECKED), kMenuFailed);
    // ReadMenu returns the whole tree, so one read shows the three changes above, two of them
    // inside the submenu.
    const std::vector<MenuItem> items = ReadMenu(m.menu);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].checked());
    EXPECT_TRUE(items[1].separator());
    ASSERT_TRUE(items[2].popup());
    ASSERT_EQ(items[2].submenu.size(), 2u);
    EXPECT_FALSE(items[2].submenu[0].checked());
    EXPECT_TRUE(items[2].submenu[1].checked());
    EXPECT_EQ(items[2].submenu[1].text, "B");
    EXPECT_FALSE(items[3].enabled());
}

TEST(Menu, DestroyingAMenuTakesItsSubmenus) {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(sub, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "inner"));
    ASSERT_TRUE(AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "sub"));
    // A submenu has one parent, and no menu may open one of its ancestors.
    EXPECT_FALSE(AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "again"));
    // inner already hangs below menu. Accepting this would make a cycle, and a walk down the
    // submenus would have no end.
    EXPECT_FALSE(AppendMenu(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "loop"));
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_EQ(GetMenuItemCount(sub), -1);
    EXPECT_EQ(GetMenuItemCount(inner), -1);
    // sub went with its parent, so its handle is refused instead of being destroyed twice.
    EXPECT_FALSE(DestroyMenu(sub));
    EXPECT_FALSE(AppendMenu(menu, MF_STRING, 1, "gone"));
}

// The owner's WM_COMMAND ids, in order.
std::vector<WPARAM> gCommands;
LRESULT VELO_STDCALL CommandProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) gCommands.push_back(wParam);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class TrackPopup : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = CommandProc;
        wc.lpszClassName = "VeloMenuOwner";
        RegisterClass(&wc);
        owner_ = CreateWindowEx(0, "VeloMenuOwner", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
        gCommands.clear();
    }
    void TearDown() override {
        // The presenter captures this fixture and outlives it unless it is taken out here.
        SetMenuPresenter({});
        DestroyWindow(owner_);
    }
    // Installs a presenter that records the request and the items it saw, and answers.
    void Answer(UINT id) {
        // Runs inside TrackPopupMenu, so the menu is read while the popup would be open.
        SetMenuPresenter([this, id](const MenuRequest& r) {
            requests_.push_back(r);
            seen_ = ReadMenu(r.menu);
            return id;
        });
    }

    HWND owner_ = nullptr;
    SampleMenu m_;
    std::vector<MenuRequest> requests_;
    std::vector<MenuItem> seen_;
};

TEST_F(TrackPopup, TheChosenCommandGoesToTheOwnerAtOnce) {
    Answer(202);
    EXPECT_TRUE(
        TrackPopupMenu(m_.menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, 30, 40, 0, owner_, nullptr));
    // The command is there without any message loop having run, so it was sent and not posted. The
    // id sits in the low word, with 0 in the high word.
    EXPECT_EQ(gCommands, std::vector<WPARAM>{MAKEWPARAM(202, 0)});
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].owner, owner_);
    EXPECT_EQ(requests_[0].x, 30);
    EXPECT_EQ(requests_[0].y, 40);
    EXPECT_EQ(seen_.size(), 4u);
}

TEST_F(TrackPopup, ReturnCmdHandsTheIdBackWithoutACommand) {
    Answer(101);
    EXPECT_EQ(TrackPopupMenu(m_.menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 101);
    EXPECT_TRUE(gCommands.empty());
}

TEST_F(TrackPopup, NothingIsChosenWithoutAPresenterOrForAnswersThatAreNoEnabledCommand) {
    // No presenter is installed yet: SetUp sets none, and TearDown removes that of the test
    // before.
    EXPECT_FALSE(TrackPopupMenu(m_.menu, 0, 0, 0, 0, owner_, nullptr));
    // An answer of 0 stands for no choice. Each of the three is tried with and without
    // TPM_RETURNCMD, since both paths must refuse it.
    for (UINT answer : {0u, 102u /* grayed */, 555u /* not in the menu */}) {
        Answer(answer);
        EXPECT_FALSE(TrackPopupMenu(m_.menu, 0, 0, 0, 0, owner_, nullptr)) << answer;
        EXPECT_EQ(TrackPopupMenu(m_.menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0) << answer;
    }
    EXPECT_TRUE(gCommands.empty());
}

}  // namespace

// Check box 6000 of the lyric window: the smooth display, kept in the settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "engine/ui/lyric_dialog.h"
#include "engine/ui/lyric_window_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "testing/temp_dir.h"

namespace {

TEST(SmoothSetting, TheCheckBoxIsSavedAsGcSmoothOnlyOnceItWasClicked) {
    setenv("VELO_VIEW", "none", 1);
    const struct {
        int clicks;
        bool saveEach;     // a save after every click, else one at the end
        const char* line;  // what the file holds for the key; null: no key
        bool checked;      // the box in a window opened after the save
    } cases[] = {
        {0, false, nullptr, false},
        {1, false, "GC_SMOOTH=1\n", true},
        {2, false, nullptr, false},  // back to the default before any save
        {2, true, "GC_SMOOTH=0\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.clicks) +
                     (c.saveEach ? " clicks, saved after each" : " clicks"));
        velotest::TempDir dir;
        setenv("VELO_WINDIR", dir.path().c_str(), 1);
        settings::ResetState();
        LoadSettings();
        {
            CLyricDlg dialog;
            HWND window = dialog.Create();
            ASSERT_NE(window, nullptr);
            HWND box = win::GetDlgItem(window, kIdSmoothDisplay);
            ASSERT_NE(box, nullptr);
            for (int k = 0; k < c.clicks; ++k) {
                win::SendMessage(box, win::BM_CLICK, 0, 0);
                if (c.saveEach) SaveSettings();
            }
            EXPECT_EQ(settings::State().smoothDisplay, c.checked ? 1 : 0);
            SaveSettings();
        }
        const std::string ini = velotest::ReadFile(dir.File(kSettingsFile));
        ASSERT_NE(ini.find(std::string("[") + kSettingsSection + "]"), std::string::npos) << ini;
        if (c.line) {
            EXPECT_NE(ini.find(c.line), std::string::npos) << ini;
        } else {
            EXPECT_EQ(ini.find("GC_SMOOTH"), std::string::npos) << ini;
        }

        settings::ResetState();
        LoadSettings();
        CLyricDlg reopened;
        HWND window = reopened.Create();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(win::SendDlgItemMessage(window, kIdSmoothDisplay, win::BM_GETCHECK, 0, 0),
                  c.checked ? win::BST_CHECKED : win::BST_UNCHECKED);
    }
    settings::ResetState();
}

}  // namespace

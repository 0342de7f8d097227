// The settings panel's buttons: the download folder, lyric folders and packs in the
// search list, deleting entries, the help page; pickers and message boxes answered here.
#include "engine/ui/settings_panel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "engine/ui/lyric_dialog.h"
#include "engine/ui/lyric_window_ids.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/pickers.h"
#include "platform/win/window.h"
#include "testing/temp_dir.h"

namespace {

using List = std::vector<std::string>;

// At namespace scope because the hook lambda captures nothing; SetUp zeroes it, so no count
// carries over from one test to the next.
int gRebuilds = 0;

// Click drives the real dialog, and whatever picker or message box that raises ends up in the two
// presenters installed by SetUp. They log the request and answer at once, so a test queues its
// answers first, clicks, then compares the settings state with the list box.
class SettingsPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before LoadSettings, so that settings are read from and saved to this test's own
        // directory.
        setenv("VELO_WINDIR", dir.path().c_str(), 1);
        setenv("VELO_VIEW", "none", 1);
        // The settings state outlives a test; without the reset, entries added by an earlier one
        // would still be in the list.
        settings::ResetState();
        LoadSettings();
        gRebuilds = 0;
        SetPackListChangedHook([] { ++gRebuilds; });
        previousPicker = win::SetPickerPresenter([this](const win::PickerRequest& r) {
            requests.push_back(r);
            // An empty path is how a picker reports a cancel, so a test that queues nothing
            // cancels every picker.
            if (answers.empty()) return std::string();
            std::string answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        previousBox = win::SetMessageBoxPresenter([this](const win::MessageBoxRequest& r) {
            // Text and caption are joined so that one string comparison checks both.
            boxes.push_back(r.text + "|" + r.caption);
            return win::IDOK;
        });
        window = dialog.Create();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // The presenters hold this fixture's address, so they are taken out here, before its
        // members are destroyed.
        win::SetPickerPresenter(previousPicker);
        win::SetMessageBoxPresenter(previousBox);
        SetPackListChangedHook(nullptr);
    }

    // The bare id leaves the high word of wParam at 0, which is BN_CLICKED. SendMessage returns
    // after the handler has run, so results can be checked straight away.
    void Click(int id) { win::SendMessage(window, win::WM_COMMAND, id, 0); }
    // What the list box shows, in its (sorted) order.
    List Shown() const {
        List items;
        HWND list = win::GetDlgItem(window, kIdSearchList);
        for (int i = 0; auto item = win::GetListBoxText(list, i); ++i) items.push_back(*item);
        return items;
    }
    // The search starts at -1 to cover the whole list and gives a negative result when nothing
    // matches. A failed ASSERT leaves only this helper: the calling test goes on to its next click
    // with the old selection.
    void Select(const std::string& entry) {
        HWND list = win::GetDlgItem(window, kIdSearchList);
        const LRESULT at = win::SendMessage(list, win::LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(entry.c_str()));
        ASSERT_GE(at, 0) << entry;
        win::SendMessage(list, win::LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
    static const List& Entries() { return settings::State().searchList; }

    // Declared before the dialog so that it is destroyed after it.
    velotest::TempDir dir;
    CLyricDlg dialog;
    HWND window = nullptr;
    List answers;
    std::vector<win::PickerRequest> requests;
    List boxes;
    win::PickerPresenter previousPicker;
    win::MessageBoxPresenter previousBox;
};

TEST_F(SettingsPanel, ChoosingADownloadFolderKeepsTheOldOneAsALyricFolder) {
    answers = {"/music/dl", "/music/more"};
    Click(kIdChooseDownloadDir);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, win::PickerKind::Folder);
    EXPECT_EQ(requests[0].initialDir, std::filesystem::current_path().string())
        << "the first browse starts in the current folder";
    EXPECT_EQ(settings::State().downloadDir, "/music/dl");
    EXPECT_EQ(Entries(), (List{"000./", "000/music/dl"}));
    EXPECT_EQ(Shown(), (List{"000./", "000/music/dl"}));
    char edit[256] = {};
    win::GetDlgItemText(window, kIdDownloadDirEdit, edit, sizeof edit);
    EXPECT_STREQ(edit, "/music/dl");

    Click(kIdAddFolder);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].initialDir, "/music/dl") << "the next browse starts where it ended";
    // Unlike the first button, adding a folder leaves the download folder alone.
    EXPECT_EQ(settings::State().downloadDir, "/music/dl");
    EXPECT_EQ(Entries(), (List{"000./", "000/music/dl", "000/music/more"}));
    EXPECT_EQ(Shown().size(), 3u);
    EXPECT_EQ(gRebuilds, 0) << "folders are no packs";
}

TEST_F(SettingsPanel, PacksAreAddedByTheirExtensionAndOthersRefused) {
    // The extension is matched without regard to case and picks the entry's prefix: z00 for zip,
    // r00 for rar and exe. The cases share one panel, so the list grows from 1 entry to 4 and the
    // refused .7z leaves it at 4.
    const struct {
        const char* path;
        const char* entry;  // null: refused
    } cases[] = {
        {"C:/x.EXE", "r00C:/x.EXE"},
        {"/p/a.zip", "z00/p/a.zip"},
        {"/p/b.Rar", "r00/p/b.Rar"},
        {"/p/c.7z", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A copy, since Entries returns a reference to the live list.
        const List before = Entries();
        const int rebuilds = gRebuilds;
        boxes.clear();
        answers = {c.path};
        Click(kIdAddPack);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().kind, win::PickerKind::OpenFile);
        EXPECT_EQ(requests.back().filterLabel, "RAR/ZIP 歌词压缩包");
        EXPECT_EQ(requests.back().patterns, "*.rar;*.zip;*.exe");
        if (c.entry) {
            EXPECT_EQ(Entries().back(), c.entry);
            EXPECT_EQ(Entries().size(), before.size() + 1);
            EXPECT_EQ(gRebuilds, rebuilds + 1) << "the pack index is rebuilt";
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(Entries(), before);
            EXPECT_EQ(gRebuilds, rebuilds);
            EXPECT_EQ(boxes, (List{"请选择ZIP/RAR文件|提示"}));
        }
        // Only the counts are compared: new packs go at the end of the settings list, while the
        // list box sorts.
        EXPECT_EQ(Shown().size(), Entries().size());
    }
}

TEST_F(SettingsPanel, DeletingTheSelectedEntryRebuildsThePackIndexOnlyForPacks) {
    AddLyricFolder("/lrc");
    answers = {"/p/a.zip"};
    Click(kIdAddPack);
    // Drops the rebuild caused by adding the pack, leaving only those caused by deleting.
    gRebuilds = 0;
    ASSERT_EQ(Shown(), (List{"000./", "000/lrc", "z00/p/a.zip"}));

    Click(kIdDeleteEntry);
    EXPECT_EQ(Entries().size(), 3u) << "nothing selected, nothing deleted";

    Select("000/lrc");
    Click(kIdDeleteEntry);
    EXPECT_EQ(Entries(), (List{"000./", "z00/p/a.zip"}));
    EXPECT_EQ(gRebuilds, 0);

    Select("z00/p/a.zip");
    Click(kIdDeleteEntry);
    EXPECT_EQ(Entries(), (List{"000./"}));
    EXPECT_EQ(Shown(), (List{"000./"}));
    EXPECT_EQ(gRebuilds, 1);
}

TEST_F(SettingsPanel, CancelledPickersChangeNothing) {
    for (int id : {kIdChooseDownloadDir, kIdAddFolder, kIdAddPack}) Click(id);
    // Three requests prove that each button did open its picker; otherwise the unchanged state
    // below would show nothing.
    EXPECT_EQ(requests.size(), 3u);
    EXPECT_EQ(settings::State().downloadDir, "./");
    EXPECT_EQ(Entries(), (List{"000./"}));
    EXPECT_EQ(Shown(), (List{"000./"}));
    EXPECT_EQ(gRebuilds, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsPanel, TheSavedFileHoldsWhatThePanelChose) {
    answers = {"/music/dl", "/p/a.zip"};
    Click(kIdChooseDownloadDir);
    Click(kIdAddPack);
    SaveSettings();
    const std::string ini = velotest::ReadFile(dir.File("winamp.ini"));
    // The state holds three entries by now, but the file numbers only two: 000/music/dl is left
    // out of the GC_PATH keys and appears as DOWNLOAD_PATH.
    for (const char* line :
         {"DOWNLOAD_PATH=/music/dl", "GC_PATH1=000./", "GC_PATH2=z00/p/a.zip", "GC_PATH_NUM=2"}) {
        EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
    }
}

TEST_F(SettingsPanel, TheHelpButtonOpensTheHelpPageInTheBrowser) {
    // A stand-in opener first on PATH records its arguments.
    const std::string opener = dir.Write(
        "bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + dir.File("args") + ".tmp\"\nmv \"" +
                            dir.File("args") + ".tmp\" \"" + dir.File("args") + "\"\n");
    chmod(opener.c_str(), 0755);
    const std::string oldPath = getenv("PATH");
    // The old PATH stays behind the new directory because the script still has to find mv.
    setenv("PATH", (dir.File("bin") + ":" + oldPath).c_str(), 1);
    Click(kIdHelp);
    setenv("PATH", oldPath.c_str(), 1);
    // The opener is a separate process, so its file may appear after Click returns; the wait is at
    // most 200 x 25 ms, 5 seconds. The script renames a finished temporary file, so once args
    // exists it is complete.
    for (int i = 0; i < 200 && !std::filesystem::exists(dir.File("args")); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // The script prints a bar after each argument, so a single trailing bar means the address
    // arrived as one argument.
    EXPECT_EQ(velotest::ReadFile(dir.File("args")), settings::State().helpUrl + "|");
}

}  // namespace

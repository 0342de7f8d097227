// The online search dialog against the lyric-service simulator: the window it makes,
// a search listing what the services offer, a download loading and storing the lyric,
// and following the song.
#include "engine/ui/online_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/lyric_engine.h"
#include "engine/finder/finder_state_internal.h"
#include "engine/lyric/lyric_state.h"
#include "engine/online/online_search.h"
#include "engine/online/tests/online_fixture.h"
#include "engine/packs/pack_index.h"
#include "platform/win/list_view.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

using List = std::vector<std::string>;

// Control ids of the dialog, through which the tests reach its parts: Click sends kSearch or
// kDownload as a command, Text reads the two boxes and ToList addresses kResults. They are plain
// numbers repeated here, so a renumbered dialog needs the same change in this line.
constexpr int kArtistBox = 6002, kTitleBox = 6009, kResults = 6006, kSearch = 6007,
              kDownload = 6008;

// Each procedure answers a variable the test sets.
const std::string kScript =
    "sub: select_online\n"
    "return (mode)\n"
    "end;\n"
    "sub: my_processxml_to_array\n"
    "return (xmllines)\n"
    "end;\n"
    "sub: my_processxml51lrc_to_array\n"
    "return (querylines)\n"
    "end;\n";

// Eight lines at 0 to 7 seconds below two tags, 157 bytes in all. The time is built by putting one
// digit after "00:0", so the loop must stay below ten lines.
std::string TimedLyric() {
    std::string text = "[ti:Song]\n[ar:Alpha]\n";
    for (int i = 0; i < 8; ++i)
        text += "[00:0" + std::to_string(i) + ".00]line " + std::to_string(i) + "\n";
    return text;
}

class OnlineDialog : public velotest::OnlineTest {
  protected:
    // The base fixture comes up first and Start runs last, after results, lyric and song have been
    // cleared and the served file written, so that no test sees what an earlier one left behind.
    void SetUp() override {
        OnlineTest::SetUp();
        online::ClearResults();
        lyric::ResetState();
        finder::ResetState();
        FinderState& song = finder::Writable();
        // Path, artist and title agree on "Alpha - Song", the name under which the lyric is served
        // below and which Stored() looks for. Change one and the others have to follow.
        song.songPath = "/m/Alpha - Song.mp3";
        snprintf(song.artist, sizeof song.artist, "Alpha");
        snprintf(song.title, sizeof song.title, "Song");
        settings::Writable().downloadDir = downloads.path().string();
        lyrics.Write("Alpha - Song.lrc", TimedLyric());
        Start();
    }
    // The dialog outlives a single call, since OnlineDialogWindow() hands it out again, so it is
    // closed here before the state it shows is reset. The base fixture goes down last, the reverse
    // of SetUp.
    void TearDown() override {
        CloseOnlineDialog();
        finder::ResetState();
        lyric::ResetState();
        OnlineTest::TearDown();
    }

    // Asked anew on each use instead of being kept, because the answer is null until the first
    // ShowOnlineDialog().
    static HWND Dialog() { return OnlineDialogWindow(); }
    // The zero high word of wParam is the notification code of a button click. SendMessage returns
    // after the handler has run, so a test can check lists and message boxes on its next line.
    static void Click(int id) { win::SendMessage(Dialog(), win::WM_COMMAND, id, 0); }
    static LRESULT ToList(UINT msg, WPARAM wParam = 0, const void* lParam = nullptr) {
        return win::SendDlgItemMessage(Dialog(), kResults, msg, wParam,
                                       reinterpret_cast<LPARAM>(lParam));
    }
    // Each row is read with a fresh item: the row number travels in wParam, and the list writes
    // the text into the buffer that pszText points to, cut at 512 bytes with the terminator.
    static List Items() {
        List items;
        const auto count = static_cast<int>(ToList(win::LVM_GETITEMCOUNT));
        for (int i = 0; i < count; ++i) {
            char text[512] = {};
            win::LVITEM item{};
            item.pszText = text;
            item.cchTextMax = sizeof text;
            ToList(win::LVM_GETITEMTEXT, static_cast<WPARAM>(i), &item);
            items.emplace_back(text);
        }
        return items;
    }
    static void Select(int index) {
        win::LVITEM item{};
        // The mask tells the list which state bits to take over; with the mask left at zero the
        // new state would be ignored.
        item.state = item.stateMask = win::LVIS_SELECTED;
        ToList(win::LVM_SETITEMSTATE, static_cast<WPARAM>(index), &item);
    }
    static std::string Text(int id) {
        char text[256] = {};
        win::GetDlgItemText(Dialog(), id, text, sizeof text);
        return text;
    }
    // Reads from the download folder, not from the folder the simulator serves, so a match with
    // TimedLyric() shows that the text really went through a download.
    std::string Stored() const {
        return velotest::ReadFile((downloads.path() / "Alpha - Song.lrc").string());
    }

    // As a member it is destroyed after TearDown has run, so the folder named in the settings is
    // still there while the dialog closes.
    velotest::TempDir downloads;
};

TEST_F(OnlineDialog, ShowsAsACentredPopUpWithTheSongAndAnEmptyList) {
    RefreshOnlineDialog();
    EXPECT_EQ(Dialog(), nullptr) << "a song change does not make the dialog";
    ShowOnlineDialog();
    HWND dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(win::IsWindowVisible(dialog));
    EXPECT_EQ(win::InternalGetWindowText(dialog), "歌词在线查找/下载");
    const auto style = static_cast<DWORD>(win::GetWindowLongPtr(dialog, win::GWL_STYLE));
    // Compared with the whole value and not with zero, because WS_CAPTION is made of two bits and
    // one of them alone would pass a test for non-zero.
    for (DWORD bit : {DWORD{win::WS_POPUP}, DWORD{win::WS_CAPTION}, DWORD{win::WS_SYSMENU},
                      DWORD{win::DS_CENTER}}) {
        EXPECT_EQ(style & bit, bit) << std::hex << bit;
    }
    // The expected size is 1.5 pixels for each dialog unit: 290 x 1.5 = 435, and 167 x 1.5 = 250.5
    // with the half pixel dropped. GetWindowRect measures the whole window, caption included.
    RECT r{};
    win::GetWindowRect(dialog, &r);
    EXPECT_EQ(r.right - r.left, 435);  // 290 x 167 dialog units
    EXPECT_EQ(r.bottom - r.top, 250);
    EXPECT_EQ(Text(kArtistBox), "Alpha");
    EXPECT_EQ(Text(kTitleBox), "Song");
    for (int box : {kArtistBox, kTitleBox}) {
        EXPECT_EQ(
            win::GetWindowLongPtr(win::GetDlgItem(dialog, box), win::GWL_STYLE) & win::ES_READONLY,
            0)
            << "made editable when the dialog initialises";
    }
    EXPECT_EQ(win::InternalGetWindowText(win::GetDlgItem(dialog, kSearch)), "在线查找");
    EXPECT_EQ(win::InternalGetWindowText(win::GetDlgItem(dialog, kDownload)), "下  载");
    EXPECT_EQ(ToList(win::LVM_GETEXTENDEDLISTVIEWSTYLE),
              win::LVS_EX_GRIDLINES | win::LVS_EX_FULLROWSELECT | win::LVS_EX_ONECLICKACTIVATE |
                  win::LVS_EX_UNDERLINEHOT);
    EXPECT_EQ(Items(), List{});
    HWND list = win::GetDlgItem(dialog, kResults);
    const auto content = win::GetListViewContent(list);
    // Both assertions guard the reads of columns[0] below, which would be undefined without
    // content or without a column.
    ASSERT_TRUE(content);
    ASSERT_EQ(content->columns.size(), 1u);
    RECT client{};
    win::GetClientRect(list, &client);
    EXPECT_EQ(content->columns[0].text, "－－查找结果－－");
    EXPECT_EQ(content->columns[0].format, win::LVCFMT_CENTER);
    EXPECT_EQ(content->columns[0].width, client.right - client.left);
}

TEST_F(OnlineDialog, ASearchListsTheDisplayTextsAndADownloadStoresAndLoadsTheLyric) {
    // Runs the script from the source tree's data folder, so that script is covered too. The tests
    // of listings and refusals load kScript instead, whose procedures return what the test has
    // set.
    ASSERT_NE(LoadScriptFile(VELO_SOURCE_DIR "/data/SmartSearch.dat"), nullptr);
    ShowOnlineDialog();
    Click(kSearch);
    EXPECT_EQ(Items(), (List{"Alpha - Song"}));
    EXPECT_TRUE(boxes.empty());

    Click(kDownload);
    EXPECT_TRUE(boxes.empty()) << "nothing selected, nothing downloaded";
    Select(0);
    Click(kDownload);
    // The whole list is compared, so a second message would fail as well as a missing one.
    EXPECT_EQ(boxes, (List{"OK 歌词下载成功!"}));
    EXPECT_EQ(Stored(), TimedLyric());
    EXPECT_EQ(lyric::State().doc.loaded, 1);
    // unused
    EXPECT_EQ(lyric::State().doc.lineCount, 8);
}

TEST_F(OnlineDialog, FiveLinesShowThreeItemsAndTheFifthHasNoAddress) {
    ASSERT_NE(LoadScript(kScript), nullptr);
    SetVar("mode", "01");
    // Names and addresses alternate, and the last name has no address after it: five lines make (5
    // + 1) / 2 = 3 rows, the third being "C".
    SetVar("xmllines", "A\n" + sim->Url("/lrc/Alpha%20-%20Song.lrc") + "\nB\nhttp://x/b\nC\n");
    ShowOnlineDialog();
    Click(kSearch);
    ASSERT_EQ(Items(), (List{"A", "B", "C"}));
    // Taken after the search, so that requests made by the search itself do not count against the
    // download.
    const std::string before = Requests();
    Select(2);
    Click(kDownload);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Requests(), before) << "nothing was fetched";
    EXPECT_EQ(lyric::State().doc.loaded, 0);
}

TEST_F(OnlineDialog, DownloadsTooShortOrWithoutTimesAreRefused) {
    // The first text is 16 bytes with a proper time, so its length alone can refuse it. The
    // second, at 200 bytes, is longer than the 157 of TimedLyric(), which is accepted, so what it
    // lacks is a time. The third address, missing.lrc, is never written.
    lyrics.Write("short.lrc", "[00:01.00]short\n");
    lyrics.Write("untimed.lrc", std::string(200, 'x'));
    ASSERT_NE(LoadScript(kScript), nullptr);
    SetVar("mode", "01");
    SetVar("xmllines", "S\n" + sim->Url("/lrc/short.lrc") + "\nU\n" + sim->Url("/lrc/untimed.lrc") +
                           "\nM\n" + sim->Url("/lrc/missing.lrc"));
    ShowOnlineDialog();
    Click(kSearch);
    for (int i = 0; i < 3; ++i) {
        Select(i);
        Click(kDownload);
    }
    // Three downloads leave two messages, in the order of the rows: the short text, then the
    // untimed one.
    EXPECT_EQ(boxes, (List{"ERR 找不到所选歌词，请选择其它歌词!",
                           "ERR 此歌词可能有问题，请选择其它歌词!"}))
        << "a download that brings nothing says nothing";
}

TEST_F(OnlineDialog, ServicesThatCannotBeReachedShowTheNetworkError) {
    ASSERT_NE(LoadScript(kScript), nullptr);
    SetVar("mode", "11");
    SettingsState& s = settings::Writable();
    // Both ports lead to the same dead end, so neither service can fill the list. Just the last
    // message is compared, which leaves room for others before it.
    s.xmlPort = s.queryPort = velotest::DeadPort();
    ShowOnlineDialog();
    Click(kSearch);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "- X 在线下载歌词出现错误，可能是网络不通!");
    EXPECT_EQ(Items(), List{});
}

TEST_F(OnlineDialog, ClosingHidesItAndASongChangeRefreshesItsBoxesAndList) {
    ASSERT_NE(LoadScriptFile(VELO_SOURCE_DIR "/data/SmartSearch.dat"), nullptr);
    ShowOnlineDialog();
    // Kept in a variable so that the handle can be compared with Dialog() after the close, which
    // has to hide the window and not destroy it.
    HWND dialog = Dialog();
    Click(kSearch);
    ASSERT_EQ(Items().size(), 1u);
    win::SendMessage(dialog, win::WM_CLOSE, 0, 0);
    EXPECT_TRUE(win::IsWindow(dialog));
    EXPECT_FALSE(win::IsWindowVisible(dialog));

    // Changed while the dialog is hidden: the refresh must still replace the box's text and drop
    // the rows found for the previous song.
    snprintf(finder::Writable().artist, sizeof FinderState::artist, "Beta");
    RefreshOnlineDialog();
    EXPECT_FALSE(win::IsWindowVisible(dialog)) << "a refresh does not show it";
    EXPECT_EQ(Text(kArtistBox), "Beta");
    EXPECT_EQ(Items(), List{});

    ShowOnlineDialog();
    EXPECT_EQ(Dialog(), dialog) << "the same window again";
    EXPECT_TRUE(win::IsWindowVisible(dialog));
}

TEST_F(OnlineDialog, TheEnginesSongChangeShowsTheNewSongInTheOpenDialog) {
    ASSERT_TRUE(CreateEngine());
    // The index is started from an empty list, so no pack takes part in the song change below.
    StartPackIndexBuild(std::vector<std::string>{});
    ShowOnlineDialog();
    CLyricEngine* e = State().engine.get();
    // The title comes before the artist in this call. Nothing here calls RefreshOnlineDialog(), so
    // the boxes can only change if the engine's own handling of the song reaches the dialog.
    e->ops->OnSongChanged(e, "/m/Beta - Tune.mp3", "Tune", "Beta");
    EXPECT_EQ(Text(kArtistBox), "Beta");
    EXPECT_EQ(Text(kTitleBox), "Tune");
    DestroyEngine();
}

}  // namespace

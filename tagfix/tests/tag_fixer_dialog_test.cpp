// tagmend's dialog driven as a person drives it, through its controls' messages, on
// real files in temp folders; message boxes and pickers are answered by the test.
#include "tagfix/tag_fixer_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QTreeWidget>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/qt/window_backend_qt.h"
#include "platform/win/list_view.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/pickers.h"
#include "platform/win/window.h"
#include "tagfix/tests/tag_fixture.h"
#include "testing/temp_dir.h"

namespace tagfix {
namespace {

using velotest::Fields;
using velotest::ReadFile;
using velotest::RecordOf;
using velotest::SongBytes;

// Runs the dialog inside the test process and compares its controls, its message boxes and the
// song files with what is expected. SetUp answers boxes and pickers in code, so no test waits for
// a person: each box's text collects in boxes_, and a picker returns whatever pick_ holds. Open
// has to come before the helpers that reach controls, since they all go through dialog_. From
// there a test adds files, selects rows, types and clicks, then reads the result back from disk.
class TagFixerDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each box is answered with OK at once and kept as "caption: text", the form the tests
        // compare.
        win::SetMessageBoxPresenter([this](const win::MessageBoxRequest& box) {
            boxes_.push_back(box.caption + ": " + box.text);
            return win::IDOK;
        });
        // pick_ is read when the picker opens, not when this is set, so a test may change it
        // before each click.
        win::SetPickerPresenter([this](const win::PickerRequest&) { return pick_; });
    }
    void TearDown() override {
        // The dialog goes first, while boxes it might raise on closing are still caught. Both
        // presenters hold this fixture's address, so they must be taken away before it dies.
        if (dialog_) win::DestroyWindow(dialog_);
        win::SetMessageBoxPresenter({});
        win::SetPickerPresenter({});
    }

    void Open(const std::string& song = "") {
        TagFixerStart start;
        start.song = song;
        start.programFolder = VELO_BIN_DIR;
        start.settingsFolder = dir_.File("settings");
        start.quitOnClose = false;
        dialog_ = CreateTagFixerDialog(start);
        // A failed assertion here leaves only Open; the calling test runs on.
        ASSERT_NE(dialog_, nullptr);
    }
    // Adds files through the toolbar's open button, as chosen in the picker.
    void Add(const std::string& path) {
        // The path has to be in place before the click, because the picker is answered during it.
        pick_ = path;
        Click(kIdOpen);
    }
    void Click(int id) { win::SendDlgItemMessage(dialog_, id, win::BM_CLICK, 0, 0); }
    std::string Text(int id) {
        char text[512] = {};
        win::GetDlgItemText(dialog_, id, text, sizeof text);
        return text;
    }
    void Type(int id, const std::string& text) {
        win::SetWindowText(win::GetDlgItem(dialog_, id), text.c_str());
    }
    bool Checked(int id) {
        return win::SendDlgItemMessage(dialog_, id, win::BM_GETCHECK, 0, 0) == win::BST_CHECKED;
    }
    // The genre is not read from the dialog; 13 is filled in to match the default of Fields, so
    // that whole values can be compared.
    Fields Boxes() {
        return {Text(kIdTitle), Text(kIdArtist),  Text(kIdAlbum),
                Text(kIdYear),  Text(kIdComment), 13};
    }
    // A person's selection in the list: every row's state, then the queue runs.
    void Select(std::vector<int> rows) {
        const auto count = static_cast<int>(
            win::SendDlgItemMessage(dialog_, kIdFileList, win::LVM_GETITEMCOUNT, 0, 0));
        // Rows not asked for are cleared explicitly, so an earlier selection never lingers and
        // Select({}) leaves nothing selected.
        for (int r = 0; r < count; ++r) {
            win::LVITEM state{};
            // The mask limits the change to the selected bit; a state of 0 under it deselects the
            // row.
            state.stateMask = win::LVIS_SELECTED;
            const bool on = std::find(rows.begin(), rows.end(), r) != rows.end();
            state.state = on ? UINT{win::LVIS_SELECTED} : 0;
            win::SendDlgItemMessage(dialog_, kIdFileList, win::LVM_SETITEMSTATE,
                                    static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&state));
        }
        // Messages posted in answer to the new states are handled here, before the test looks at
        // the controls.
        MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    }
    std::string Item(int row) {
        char text[1024] = {};
        // The subitem stays 0, so the text is that of the first column, where the file's path
        // stands.
        win::LVITEM item{};
        item.pszText = text;
        item.cchTextMax = sizeof text;
        win::SendDlgItemMessage(dialog_, kIdFileList, win::LVM_GETITEMTEXT,
                                static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }

    velotest::TempDir dir_;
    HWND dialog_ = nullptr;
    std::string pick_;
    std::vector<std::string> boxes_;
};

TEST_F(TagFixerDialogTest, SelectingAFileWithoutARecordGivesItABlankOne) {
    const std::string tagged = dir_.Write("a.mp3", SongBytes({{"T", "A", "L", "1999", "C"}}));
    const std::string plain = dir_.Write("b.mp3", SongBytes());
    // A file given at the start is selected at once: the boxes are filled without a call to
    // Select.
    Open(tagged);
    EXPECT_EQ(Boxes(), (Fields{"T", "A", "L", "1999", "C"}));
    EXPECT_EQ(Text(kIdSingerText), "A");
    Add(plain);
    Select({1});
    EXPECT_EQ(Boxes(), Fields{});
    // Merely selecting the file has written a record of 128 bytes to it.
    EXPECT_EQ(std::filesystem::file_size(plain), SongBytes().size() + 128);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(TagFixerDialogTest, RecordSpinStepsThroughAStackOfThreeAndApplyRewritesOnlyThatRecord) {
    // The last record in the file is number 1, so the dialog opens on "R1" and stepping up moves
    // towards the start of the file.
    const std::string song = dir_.Write("three.mp3", SongBytes({{"R3"}, {"R2"}, {"R1"}}));
    const std::string other = dir_.Write("other.mp3", SongBytes({{"Other"}}));
    Open(song);
    EXPECT_EQ(Text(kIdRecordCount), "3");
    EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(dialog_, kIdRecordUp)));
    // Three clicks from record 1 of 3 show R2, R3 and R3 again: the number stops at the top and
    // does not wrap round.
    for (const char* expected : {"R2", "R3", "R3"}) {
        Click(kIdRecordUp);
        EXPECT_EQ(Text(kIdTitle), expected);
    }
    EXPECT_EQ(Text(kIdRecordNumber), "3");
    Click(kIdRecordDown);
    EXPECT_EQ(Text(kIdRecordNumber), "2");

    Type(kIdTitle, "New");
    Type(kIdYear, "2001");
    Click(kIdApply);
    // The write goes to record 2, the one on show, and its neighbours on both sides must keep
    // their titles.
    EXPECT_EQ(RecordOf(song, 2), (Fields{"New", "", "", "2001", "", 13}));
    EXPECT_EQ(RecordOf(song, 1).title, "R1");
    EXPECT_EQ(RecordOf(song, 3).title, "R3");
    // Apply is disabled again once the edit has been written.
    EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(dialog_, kIdApply)));

    // Another file starts again at its own record 1.
    Add(other);
    // The first file was left at record 2, so a number carried over would show here.
    Select({1});
    EXPECT_EQ(Text(kIdTitle), "Other");
    EXPECT_EQ(Text(kIdRecordNumber), "1");
    EXPECT_EQ(Text(kIdRecordCount), "1");
    EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(dialog_, kIdRecordUp)));
}

TEST_F(TagFixerDialogTest, BatchApplyWritesOnlyCheckedFieldsAndKeepsTheGenre) {
    // One file has a record with its own genre and the other has none, which covers both rewriting
    // a record and adding one.
    const std::string a =
        dir_.Write("01 Yesterday.mp3", SongBytes({{"t1", "a1", "l1", "", "", 7}}));
    const std::string b = dir_.Write("02 Today.mp3", SongBytes());
    Open();
    Add(a);
    Add(b);
    Click(kIdBatchMode);
    EXPECT_FALSE(Checked(kIdSingleMode));
    // Only the artist's check box is clicked. The album is typed but left unchecked, so "l1" has
    // to survive in the first file.
    Click(kIdUseArtist);
    Type(kIdArtist, "Band");
    Type(kIdAlbum, "not checked");
    Click(kIdTitleFromName);
    Select({0, 1});
    Click(kIdApply);
    // The title comes from the file name, the artist from the box, and album and genre from the
    // old record.
    EXPECT_EQ(RecordOf(a), (Fields{"01 Yesterday", "Band", "l1", "", "", 7}));
    EXPECT_EQ(RecordOf(b), (Fields{"02 Today", "Band", "", "", "", 13}));
    EXPECT_EQ(CountStackedRecords(a), 1);
}

TEST_F(TagFixerDialogTest, ReadOnlyFileIsWrittenOnlyWithTheOption) {
    const std::string song = dir_.Write("ro.mp3", SongBytes({{"Old"}}));
    velotest::MakeReadOnly(song);
    Open(song);
    Type(kIdTitle, "New");
    Click(kIdApply);
    EXPECT_EQ(RecordOf(song).title, "Old");
    // Exactly one box is expected, captioned with the path: the failure is told once.
    EXPECT_EQ(boxes_, std::vector<std::string>{song + ": Write Mp3 Info to File Fail!"});

    // Applying waits for the next selection of a file.
    Click(kIdClearReadOnly);
    // Row 0 is already selected, so it is let go first to make selecting it a change.
    Select({});
    Select({0});
    // Selecting the file filled the boxes from its record again, so the title has to be typed
    // anew.
    Type(kIdTitle, "New");
    Click(kIdApply);
    EXPECT_EQ(RecordOf(song).title, "New");
}

TEST_F(TagFixerDialogTest, RenameReplacesTheListItemOrSaysWhyNot) {
    const std::string song = dir_.Write("music/x.mp3", SongBytes({{"B", "A"}}));
    // Artist "C" and title "D" lead to "C - D.mp3", which the next line creates, so this rename
    // has to fail while the one before it succeeds.
    const std::string taken = dir_.Write("music/y.mp3", SongBytes({{"D", "C"}}));
    dir_.Write("music/C - D.mp3", "someone else's");
    Open();
    Add(song);
    Add(taken);
    Click(kIdBatchMode);  // single mode keeps the selection to one file
    Select({0, 1});
    Click(kIdRename);
    // The row keeps its place and takes the new path; the row whose rename failed keeps the old
    // one.
    EXPECT_EQ(Item(0), dir_.File("music/A - B.mp3"));
    EXPECT_EQ(Item(1), taken);
    ASSERT_EQ(boxes_.size(), 1u);
    // rfind from position 0 asks whether the text starts with this caption; the reason that
    // follows is left open.
    EXPECT_EQ(boxes_[0].rfind("更新文件名失败！: ", 0), 0u) << boxes_[0];
    EXPECT_EQ(ReadFile(dir_.File("music/C - D.mp3")), "someone else's");

    // A pattern of nothing but spaces counts as none, and the user is asked for one.
    Type(kIdPattern, "  ");
    Click(kIdRename);
    EXPECT_NE(boxes_.back().find("请输入文件名的格式"), std::string::npos);
}

TEST_F(TagFixerDialogTest, InfoFileAddsTheFilesItWrites) {
    const std::string song = dir_.Write("songs/x.mp3", SongBytes());
    // The headings are matched without regard to case. Name sets the title and memo the comment,
    // and the address comes down to x.mp3 in the info file's own folder.
    pick_ = dir_.Write("songs/info.txt", "FILE,Name,memo\nhttp://h/dir/x.mp3, Song, note\n");
    Open();
    Click(kIdMapFile);
    EXPECT_EQ(RecordOf(song), (Fields{"Song", "", "", "", "note", 13}));
    // The list was empty before, so this row was added by the run itself.
    EXPECT_EQ(Item(0), song);
}

TEST_F(TagFixerDialogTest, SingerListTakesANameOnceWhateverItsCase) {
    const std::string list = dir_.Write("settings/Singer.lst", "Alpha\n");
    const std::string song = dir_.Write("a.mp3", SongBytes({{"T", "ALPHA"}}));
    Open();
    Add(song);
    Select({0});
    // The name to add is the selected song's artist, "ALPHA". It differs from the listed "Alpha"
    // only in case, so the file stays as it was.
    Click(kIdAddSinger);
    EXPECT_EQ(ReadFile(list), "Alpha\n");

    // Typing into the singer box fills the artist; adding it stores it.
    Type(kIdSingerText, "Gamma");
    EXPECT_EQ(Text(kIdArtist), "Gamma");
    Click(kIdAddSinger);
    EXPECT_EQ(ReadFile(list), "Alpha\nGamma\n");

    // Picking a singer from the list makes it the artist.
    HWND singers = win::GetDlgItem(dialog_, kIdSingerList);
    // Gamma shows in the list at once, without the dialog being opened again.
    ASSERT_EQ(win::SendMessage(singers, win::LB_GETCOUNT, 0, 0), 2);
    // No notification is sent by hand: setting the selection has to be enough for the dialog to
    // take over the name.
    win::SendMessage(singers, win::LB_SETCURSEL, 0, 0);
    EXPECT_EQ(Text(kIdArtist), "Alpha");
}

TEST_F(TagFixerDialogTest, AFileThatIsNoMp3IsRefusedAndLeftAlone) {
    const std::string wav = dir_.Write("a.wav", SongBytes());
    // A file given at the start goes through the same check as any other, and the refusal does not
    // keep the dialog from opening.
    Open(wav);
    EXPECT_EQ(win::SendDlgItemMessage(dialog_, kIdFileList, win::LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(ReadFile(wav), SongBytes());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("not an MP3 file"), std::string::npos);
}

TEST_F(TagFixerDialogTest, TheWholeDialogDragsAsItsCaption) {
    Open();
    // HTCAPTION is the answer that lets a press on the window's body move it as its title bar
    // would.
    EXPECT_EQ(win::SendMessage(dialog_, win::WM_NCHITTEST, 0, 0), win::HTCAPTION);
}

TEST_F(TagFixerDialogTest, DoubleClickOnScreenOpensTheSongWithTheDesktopsProgram) {
    // A stand-in for the desktop's opener writes down what it was asked to open.
    const std::string opened = dir_.File("opened");
    // The path is written under another name and then moved into place, so the wait below cannot
    // find the file half written. printf adds no newline, which lets the content be compared
    // exactly.
    dir_.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + ".part' && mv '" +
                                   opened + ".part' '" + opened + "'\n");
    std::filesystem::permissions(dir_.File("bin/xdg-open"), std::filesystem::perms::owner_all);
    const std::string path = getenv("PATH");
    // The folder goes in front of the search path, so this xdg-open is found before the desktop's
    // own.
    setenv("PATH", (dir_.File("bin") + ":" + path).c_str(), 1);
    // The spaces and the apostrophe would break the path if it reached a shell without proper
    // quoting.
    const std::string song = dir_.Write("it's a song.mp3", SongBytes({{"T"}}));
    Open();
    Add(song);
    ASSERT_TRUE(win::PresentWithQt(dialog_));
    win::ShowWindow(dialog_, win::SW_SHOW);

    QTreeWidget* tree = nullptr;
    MSG msg;
    // The list widget may take several rounds to appear and fill, so the loop runs until it has
    // its one row, giving up after 500 tries.
    for (int i = 0; i < 500 && !(tree && tree->topLevelItemCount() == 1); ++i) {
        win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!tree) tree = top->findChild<QTreeWidget*>();
        }
    }
    ASSERT_TRUE(tree && tree->topLevelItemCount() == 1);
    tree->topLevelItem(0)->setSelected(true);
    // The signal is emitted by hand, as Qt would on a real double click, after the row has been
    // selected.
    emit tree->itemDoubleClicked(tree->topLevelItem(0), 0);
    // The opener is a process of its own, so its file is awaited for about 5 seconds, 500 times 10
    // ms.
    for (int i = 0; i < 500 && !std::filesystem::exists(opened); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(ReadFile(opened), song);
    // The selection made in the Qt widget has reached the dialog and filled its boxes.
    EXPECT_EQ(Text(kIdTitle), "T");
    // The Qt side ends here, before TearDown destroys the window it shows.
    win::EndQtPresentation(dialog_);
}

}  // namespace
}  // namespace tagfix

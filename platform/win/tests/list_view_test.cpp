/*
 * Drives the list view control through window messages, as a dialog would, and checks items, text,
 * selection, columns and styles. The fixture makes a dialog with one list view in it, and its
 * helpers wrap the messages that need an LVITEM. What a message changes is read back through other
 * messages or, for drawing, through GetListViewContent.
 */
#include "platform/win/list_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/window.h"

using namespace win;

namespace {

class ListViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dialog_ =
            CreateWindowEx(0, "#32770", "", 0, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        view_ = CreateWindowEx(0, WC_LISTVIEW, "", DWORD{WS_CHILD} | LVS_REPORT | LVS_SINGLESEL, 0,
                               0, 200, 100, dialog_, nullptr, nullptr, nullptr);
        ASSERT_NE(view_, nullptr);
    }
    // The list view is a child and goes with its dialog, so a test may also destroy it earlier.
    void TearDown() override { DestroyWindow(dialog_); }

    // Gives the index the item got, or -1 when it was refused. The cast is needed because one
    // structure serves for both setting and getting text, so its pointer is not const.
    LRESULT Insert(int at, const char* text) {
        LVITEM item{};
        item.mask = LVIF_TEXT;
        item.iItem = at;
        item.pszText = const_cast<char*>(text);
        return SendMessage(view_, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    void Select(int index, bool on) {
        LVITEM item{};
        // The mask names the bits to change and state gives their new values, so clearing the
        // selection needs the mask as well.
        item.stateMask = LVIS_SELECTED;
        item.state = on ? UINT{LVIS_SELECTED} : 0;
        SendMessage(view_, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                    reinterpret_cast<LPARAM>(&item));
    }
    // The search begins behind the given item; -1 starts it at the first one.
    int NextSelected(int after = -1) {
        return static_cast<int>(
            SendMessage(view_, LVM_GETNEXTITEM, static_cast<WPARAM>(after), LVNI_SELECTED));
    }
    std::string Text(int index, int size = 64) {
        // Filled, so that a missing terminator shows.
        std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
        // The control is told of size bytes, and the one extra byte stays zero. If the control
        // forgets its own terminator, the result ends in "x" but the read still stops inside the
        // buffer.
        std::fill_n(buffer.begin(), size, 'x');
        LVITEM item{};
        item.pszText = buffer.data();
        item.cchTextMax = size;
        SendMessage(view_, LVM_GETITEMTEXT, static_cast<WPARAM>(index),
                    reinterpret_cast<LPARAM>(&item));
        return buffer.data();
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (int i = 0; i < SendMessage(view_, LVM_GETITEMCOUNT, 0, 0); ++i) out.push_back(Text(i));
        return out;
    }

    HWND dialog_ = nullptr;
    HWND view_ = nullptr;
};

// "d" asks for 99 and lands at 2, the end of the list. "c" then takes 2 and moves "d" to 3. A
// negative index is refused and adds nothing.
TEST_F(ListViewTest, ItemsGoWhereInsertedAndPastTheEndAppends) {
    EXPECT_EQ(Insert(0, "b"), 0);
    EXPECT_EQ(Insert(0, "a"), 0);
    EXPECT_EQ(Insert(99, "d"), 2);
    EXPECT_EQ(Insert(2, "c"), 2);
    EXPECT_EQ(Insert(-1, "bad"), -1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b", "c", "d"}));

    EXPECT_TRUE(SendMessage(view_, LVM_DELETEITEM, 1, 0));
    EXPECT_FALSE(SendMessage(view_, LVM_DELETEITEM, 7, 0));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "c", "d"}));
    SendMessage(view_, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessage(view_, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, ItemTextIsCutToTheBufferWithoutSplittingACharacter) {
    Insert(0, "歌词");  // six bytes
    EXPECT_EQ(Text(0), "歌词");
    // One of the six bytes goes to the terminator. The second character would need bytes 4 to 6,
    // so only the first three are copied.
    EXPECT_EQ(Text(0, 6), "歌") << "five bytes left hold one character";
    EXPECT_EQ(Text(5), "") << "no such item";
}

TEST_F(ListViewTest, SingleSelectionMovesAndIsFoundFromAStartingPoint) {
    for (const char* text : {"a", "b", "c"}) Insert(99, text);
    EXPECT_EQ(NextSelected(), -1);
    Select(0, true);
    Select(2, true);
    EXPECT_EQ(NextSelected(), 2) << "selecting one clears the other";
    EXPECT_EQ(NextSelected(2), -1);
    // Without the selection flag the next item counts whatever its state, so 0 leads to 1 although
    // only 2 is selected.
    EXPECT_EQ(SendMessage(view_, LVM_GETNEXTITEM, 0, LVNI_ALL), 1);
    // Index -1 applies the change to all items.
    Select(-1, false);
    EXPECT_EQ(NextSelected(), -1);
    // A deleted selected item takes its selection along.
    Select(1, true);
    // "c" moves up to index 1 and must not inherit the selection that "b" had there.
    SendMessage(view_, LVM_DELETEITEM, 1, 0);
    EXPECT_EQ(NextSelected(), -1);
}

TEST_F(ListViewTest, ColumnsAndExtendedStylesAreKeptForThePresentation) {
    char title[] = "－－查找结果－－";
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = LVCFMT_CENTER;
    column.cx = 180;
    column.pszText = title;
    EXPECT_EQ(SendMessage(view_, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column)), 0);
    // A mask of 0 sets the whole style word, and the answer is the earlier styles, here none.
    EXPECT_EQ(SendMessage(view_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                          LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT),
              0);
    // With a mask only the named bits change: the grid lines go and full row selection stays, as
    // the content shows below.
    EXPECT_EQ(SendMessage(view_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, 0),
              LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT)
        << "answers the styles before";
    Insert(0, "one");

    auto content = GetListViewContent(view_);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->columns.size(), 1u);
    EXPECT_EQ(content->columns[0].text, title);
    EXPECT_EQ(content->columns[0].width, 180);
    EXPECT_EQ(content->columns[0].format, LVCFMT_CENTER);
    EXPECT_EQ(content->exStyle, static_cast<DWORD>(LVS_EX_FULLROWSELECT));
    ASSERT_EQ(content->rows.size(), 1u);
    EXPECT_EQ(content->rows[0].texts, std::vector<std::string>{"one"});

    EXPECT_FALSE(GetListViewContent(nullptr));
    // The old handle is kept to check that a destroyed window gives no content, just as null does.
    HWND gone = view_;
    DestroyWindow(view_);
    EXPECT_FALSE(GetListViewContent(gone));
}

}  // namespace

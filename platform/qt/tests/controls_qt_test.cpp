// The controls of a window of the table as Qt widgets: the table's state shows, and a
// person's input comes back as the messages a dialog expects.
#include "platform/qt/controls_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QWindow>

#include <string>
#include <vector>

#include "platform/qt/gdi.h"
#include "platform/qt/window_backend_qt.h"
#include "platform/win/list_view.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

using win::RGB;

// Checks both directions between a window's controls and the Qt widgets that present them. The
// fixture builds a dialog with one control of each kind, presents it with Qt and finds the
// resulting top-level widget. The tests then either change the table and look at the widgets, or
// send Qt input and look at the table. DialogProc() plays the program's side: it records
// notifications in Commands and answers the drawing and colour messages. The ids here link a
// control, its messages and the checks.
enum : int { kLabel = 10, kPush, kCheck, kOwner, kEdit, kList, kView };

// What DialogProc() has received, and the brushes it answers with. The brushes live here because
// the procedure returns bare handles, which must stay valid while the dialog may still paint.
struct Commands {
    std::vector<std::pair<int, int>> seen;  // id, notification
    // Copies, since lParam points to the structure only while the message is handled.
    std::vector<win::DRAWITEMSTRUCT> drawn;
    win::UniqueBrush labelBrush{win::CreateSolidBrush(RGB(0, 0, 255))};
    win::UniqueBrush dialogBrush{win::CreateSolidBrush(RGB(0, 128, 0))};
};
// A window procedure gets no fixture pointer, so the running test's record is reached through this
// global.
Commands* gCommands = nullptr;

LRESULT VELO_STDCALL DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case win::WM_COMMAND:
            // The low word of wParam is the control's id and the high word the notification code.
            gCommands->seen.emplace_back(win::LOWORD(wParam), win::HIWORD(wParam));
            return 0;
        case win::WM_DRAWITEM: {
            auto* item = reinterpret_cast<win::DRAWITEMSTRUCT*>(lParam);
            gCommands->drawn.push_back(*item);
            // Pressed red, else yellow.
            win::UniqueBrush brush(win::CreateSolidBrush(
                (item->itemState & win::ODS_SELECTED) ? RGB(255, 0, 0) : RGB(255, 255, 0)));
            win::FillRect(item->hDC, &item->rcItem, brush.get());
            return TRUE;
        }
        case win::WM_CTLCOLORSTATIC:
            // Zero leaves a control's colours to Qt; only the label gets red text on the blue
            // brush. ColoursComeFromTheParentsAnswers checks both outcomes.
            if (win::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != kLabel) return 0;
            win::SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 0, 0));
            return reinterpret_cast<LRESULT>(gCommands->labelBrush.get());
        case win::WM_CTLCOLORDLG:
            return reinterpret_cast<LRESULT>(gCommands->dialogBrush.get());
    }
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

class QtControls : public ::testing::Test {
  protected:
    void SetUp() override {
        // A window class can be registered only once under a name, while SetUp() runs for each
        // test, so the result is kept in a static.
        static const bool registered = [] {
            win::WNDCLASS dialog{};
            dialog.lpfnWndProc = DialogProc;
            dialog.lpszClassName = "ControlsTestDialog";
            return win::RegisterClass(&dialog) != 0;
        }();
        ASSERT_TRUE(registered);
        // Set before the window exists, because its procedure may be called while it is being
        // created.
        gCommands = &commands_;
        dialog_ = win::CreateWindowEx(0, "ControlsTestDialog", "controls", win::WS_VISIBLE, 0, 0,
                                      400, 300, nullptr, nullptr, nullptr, nullptr);
        const DWORD child = win::WS_CHILD | win::WS_VISIBLE;
        Make("Static", "标签", child, 0, 0, 100, 20, kLabel);
        Make("Button", "Push", child, 0, 30, 80, 24, kPush);
        Make("Button", "Check", child | win::BS_AUTOCHECKBOX, 100, 30, 80, 24, kCheck);
        Make("Button", "", child | win::BS_OWNERDRAW, 200, 30, 40, 20, kOwner);
        Make("Edit", "start", child | win::ES_READONLY, 0, 60, 150, 24, kEdit);
        Make("ListBox", "", child | win::LBS_SORT, 0, 90, 150, 100, kList);
        Make(win::WC_LISTVIEW, "", child | win::LVS_REPORT | win::LVS_SINGLESEL, 160, 90, 200, 100,
             kView);
        // The controls are made first, so this presents a dialog that is already complete; tests
        // that add rows or change text later rely on the widgets following.
        ASSERT_TRUE(win::PresentWithQt(dialog_));
        top_ = Shown();
        ASSERT_NE(top_, nullptr);
    }
    void TearDown() override {
        // The window goes before the pointer is cleared, since its procedure may still be called
        // during destruction.
        win::DestroyWindow(dialog_);
        gCommands = nullptr;
    }

    void Make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
        // For a child window the menu argument carries the control's id, which Item() looks up
        // later.
        win::CreateWindowEx(0, cls, text, style, x, y, w, h, dialog_,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
    HWND Item(int id) { return win::GetDlgItem(dialog_, id); }
    LRESULT Send(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return win::SendMessage(Item(id), msg, wParam, lParam);
    }

    // Handles pending events first so the widget has a chance to show, then picks it by the title
    // given in SetUp(). Null means that nothing was presented.
    QWidget* Shown() {
        QCoreApplication::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowTitle() == "controls") return widget;
        }
        return nullptr;
    }
    // Handles pending events before looking, so tests call it again after a change instead of
    // relying on an old pointer. It returns the first child of the type, or null.
    template <typename W>
    W* Find() {
        QCoreApplication::processEvents();
        return top_->findChild<W*>();
    }

    // Through the Qt window, so Qt finds the widget under the point as for a person.
    void Mouse(QEvent::Type type, QWidget* on, QPoint at) {
        const QPoint inWindow = on->mapTo(top_, at);
        // Qt's buttons are those held after the event, so a release of the only button reports
        // none.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, inWindow, top_->mapToGlobal(inWindow), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        // Sent to the QWindow, not the widget, so that Qt's own hit testing and mouse grabbing
        // take part.
        QApplication::sendEvent(top_->windowHandle(), &event);
    }
    void Click(QWidget* on, QPoint at) {
        Mouse(QEvent::MouseButtonPress, on, at);
        Mouse(QEvent::MouseButtonRelease, on, at);
    }
    void Click(QWidget* on) { Click(on, on->rect().center()); }

    Commands commands_;
    HWND dialog_ = nullptr;
    QWidget* top_ = nullptr;
};

void AddRow(HWND view, const char* text) {
    win::LVITEM item{};
    item.mask = win::LVIF_TEXT;
    // An index past the end appends the row, so rows keep the order in which they are added.
    item.iItem = 99;
    item.pszText = const_cast<char*>(text);
    win::SendMessage(view, win::LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
}

// Goes through the controls one by one, changing each through the table's own calls and reading
// the widget afterwards.
TEST_F(QtControls, WidgetsShowTheTablesState) {
    auto* label = Find<QLabel>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8("标签"));
    EXPECT_EQ(label->geometry(), QRect(0, 0, 100, 20));
    win::SetWindowText(Item(kLabel), "changed");
    win::MoveWindow(Item(kLabel), 5, 5, 90, 18, TRUE);
    EXPECT_EQ(Find<QLabel>()->text(), "changed");
    // Read through the pointer from before the move: the same widget was updated, not replaced.
    EXPECT_EQ(label->geometry(), QRect(5, 5, 90, 18));

    auto* check = Find<QCheckBox>();
    EXPECT_FALSE(check->isChecked());
    Send(kCheck, win::BM_SETCHECK, win::BST_CHECKED);
    EXPECT_TRUE(Find<QCheckBox>()->isChecked());

    auto* edit = Find<QLineEdit>();
    EXPECT_EQ(edit->text(), "start");
    EXPECT_TRUE(edit->isReadOnly());
    Send(kEdit, win::EM_SETREADONLY, FALSE);
    EXPECT_FALSE(Find<QLineEdit>()->isReadOnly());
    // Text the program sets shows from its start, however long.
    win::SetWindowText(Item(kEdit), std::string(200, 'x').append("end").c_str());
    EXPECT_EQ(Find<QLineEdit>()->cursorPosition(), 0);

    auto* push = Find<QPushButton>();
    win::EnableWindow(Item(kPush), FALSE);
    // No events are handled between the call and the check, so the change must reach the widget at
    // once. The same holds for hiding it below.
    EXPECT_FALSE(push->isEnabled());
    win::ShowWindow(Item(kPush), win::SW_HIDE);
    EXPECT_FALSE(push->isVisible());

    // The mixed case matters: the expected order is a, b, C, while a sort by byte value would put
    // C first.
    for (const char* text : {"b", "C", "a"}) {
        win::SendMessage(Item(kList), win::LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // Row 1 after sorting is "b", though it was added first.
    Send(kList, win::LB_SETCURSEL, 1);
    auto* list = Find<QListWidget>();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "a");
    EXPECT_EQ(list->item(2)->text(), "C") << "sorted as the table keeps them";
    EXPECT_EQ(list->currentRow(), 1);

    char title[] = "结果";
    win::LVCOLUMN column{};
    column.mask = win::LVCF_TEXT | win::LVCF_WIDTH;
    column.cx = 150;
    column.pszText = title;
    Send(kView, win::LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    for (const char* text : {"one", "two", "three"}) AddRow(Item(kView), text);
    win::LVITEM selected{};
    // The mask names the bits to change and the state gives their values, so both need the
    // selected bit.
    selected.state = selected.stateMask = win::LVIS_SELECTED;
    Send(kView, win::LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&selected));
    auto* tree = Find<QTreeWidget>();
    EXPECT_EQ(tree->headerItem()->text(0), QString::fromUtf8("结果"));
    EXPECT_EQ(tree->columnWidth(0), 150);
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "two");
    EXPECT_TRUE(tree->topLevelItem(2)->isSelected());
    Send(kView, win::LVM_DELETEALLITEMS);
    EXPECT_EQ(Find<QTreeWidget>()->topLevelItemCount(), 0);

    win::SetFocus(Item(kEdit));
    EXPECT_TRUE(Find<QLineEdit>()->hasFocus());
}

// The column is exactly as wide as the control, so a frame or margin that took even one pixel from
// the viewport would bring up the scroll bar.
TEST_F(QtControls, AColumnAsWideAsTheListViewNeedsNoScrollBar) {
    char title[] = "wide";
    win::LVCOLUMN column{};
    column.mask = win::LVCF_TEXT | win::LVCF_WIDTH;
    column.cx = 200;  // the control's width: its whole rectangle is its client area
    column.pszText = title;
    Send(kView, win::LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    AddRow(Item(kView), "row");
    auto* tree = Find<QTreeWidget>();
    // Style and layout are settled before the check, as the scroll bar's visibility depends on
    // both.
    tree->ensurePolished();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
}

// Input goes in on the Qt side, and each result is read back from the table with its own messages.
TEST_F(QtControls, APersonsInputReachesTheTableAsMessages) {
    Click(Find<QPushButton>());
    Click(Find<QCheckBox>());
    // DialogProc() does not touch the check state, so the toggle comes from the control itself.
    // Table and widget must agree, which they would not if one click toggled twice.
    EXPECT_EQ(Send(kCheck, win::BM_GETCHECK), win::BST_CHECKED);
    EXPECT_TRUE(Find<QCheckBox>()->isChecked());
    EXPECT_EQ(commands_.seen, (std::vector<std::pair<int, int>>{{kPush, win::BN_CLICKED},
                                                                {kCheck, win::BN_CLICKED}}));
    Click(Find<QCheckBox>());
    EXPECT_EQ(Send(kCheck, win::BM_GETCHECK), win::BST_UNCHECKED);

    // SetUp() makes the edit control read-only, and typing would have no effect on it.
    Send(kEdit, win::EM_SETREADONLY, FALSE);
    auto* edit = Find<QLineEdit>();
    edit->setFocus();
    EXPECT_EQ(win::GetFocus(), Item(kEdit)) << "the table's focus follows";
    // Puts the caret after "start" without selecting it; the typed character would otherwise go in
    // wherever the caret stood.
    edit->end(false);
    // The character travels in the event's text, so no key code is needed for it.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("词"));
    QApplication::sendEvent(edit, &key);
    char text[32] = {};
    win::GetWindowText(Item(kEdit), text, sizeof text);
    EXPECT_STREQ(text, "start词");

    for (const char* item : {"x", "y"}) {
        win::SendMessage(Item(kList), win::LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    auto* list = Find<QListWidget>();
    // Item rectangles are in the viewport's coordinates, so the click is aimed at the viewport and
    // not at the list around it.
    Click(list->viewport(), list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(Send(kList, win::LB_GETCURSEL), 1);

    for (const char* row : {"one", "two"}) AddRow(Item(kView), row);
    auto* tree = Find<QTreeWidget>();
    Click(tree->viewport(), tree->visualItemRect(tree->topLevelItem(1)).center());
    // Starting from -1 searches from the first row on, so the answer is the first selected row: 1,
    // the clicked one.
    EXPECT_EQ(Send(kView, win::LVM_GETNEXTITEM, static_cast<WPARAM>(-1), win::LVNI_SELECTED), 1);
}

// Follows one button through press, release inside and release outside, checking both the pixels
// its parent paints and the notifications sent.
TEST_F(QtControls, OwnerDrawnButtonShowsWhatItsParentPaints) {
    QWidget* owner = nullptr;
    for (QWidget* child : top_->findChildren<QWidget*>()) {
        // Found by the rectangle SetUp() gave it, which no other control shares, so the test does
        // not depend on the widget's class.
        if (child->geometry() == QRect(200, 30, 40, 20)) owner = child;
    }
    ASSERT_NE(owner, nullptr);
    // Grabbing makes the widget paint, which sends the draw message; the record is therefore
    // looked at only afterwards.
    EXPECT_EQ(owner->grab().toImage().pixel(20, 10), qRgb(255, 255, 0));
    ASSERT_FALSE(commands_.drawn.empty());
    const win::DRAWITEMSTRUCT& item = commands_.drawn.back();
    EXPECT_EQ(item.CtlType, static_cast<UINT>(win::ODT_BUTTON));
    EXPECT_EQ(item.CtlID, static_cast<UINT>(kOwner));
    EXPECT_EQ(item.hwndItem, Item(kOwner));
    // The item's rectangle starts at the button's own corner: right is the width 40, not 240 as it
    // would be in the dialog's coordinates.
    EXPECT_EQ(item.rcItem.right, 40);
    EXPECT_EQ(item.rcItem.bottom, 20);

    Mouse(QEvent::MouseButtonPress, owner, QPoint(20, 10));
    EXPECT_EQ(owner->grab().toImage().pixel(20, 10), qRgb(255, 0, 0)) << "pressed";
    EXPECT_TRUE(commands_.seen.empty()) << "a press alone is no click";
    Mouse(QEvent::MouseButtonRelease, owner, QPoint(20, 10));
    EXPECT_EQ(owner->grab().toImage().pixel(20, 10), qRgb(255, 255, 0));
    EXPECT_EQ(commands_.seen, (std::vector<std::pair<int, int>>{{kOwner, win::BN_CLICKED}}));

    // Released outside, it is no click either.
    Mouse(QEvent::MouseButtonPress, owner, QPoint(20, 10));
    // The button is 40 wide, so x = 60 lies 20 pixels past its edge. The count stays at the one
    // click from before.
    Mouse(QEvent::MouseButtonRelease, owner, QPoint(60, 10));
    EXPECT_EQ(commands_.seen.size(), 1u);
}

TEST_F(QtControls, ColoursComeFromTheParentsAnswers) {
    const QImage picture = top_->grab().toImage();
    // In the 400 by 300 dialog this point lies right of and below all the controls, so only the
    // dialog's background can show there.
    EXPECT_EQ(picture.pixel(395, 295), qRgb(0, 128, 0)) << "the dialog's own brush";
    // Near the label's right edge, clear of the short text at its left, so the pixel shows the
    // brush and not a glyph.
    EXPECT_EQ(picture.pixel(98, 2), qRgb(0, 0, 255)) << "the label's brush";
    auto* label = Find<QLabel>();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // A control whose colours its parent leaves alone keeps Qt's look, whatever the
    // dialog's own background.
    const QColor editBase = Find<QLineEdit>()->palette().color(QPalette::Base);
    // Blue would mean that the label's brush had leaked into the edit control, green that the
    // dialog's had.
    EXPECT_NE(editBase, QColor(0, 0, 255));
    EXPECT_NE(editBase, QColor(0, 128, 0));
}

}  // namespace

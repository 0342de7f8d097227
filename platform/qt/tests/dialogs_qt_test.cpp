// Qt's dialogs as the platform's menus, message boxes and pickers.
#include "platform/qt/dialogs_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/pickers.h"
#include "testing/temp_dir.h"

namespace {

// The dialogs under test block their caller in an event loop of their own, so a test can't act on
// one after opening it. It arms WhenShown first and then makes the blocking call. The timer fires
// inside the dialog's loop, acts on the dialog, and so lets the call return an answer.
class QtDialogs : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The last argument, 0, keeps a platform already set in the environment. This has to come
        // before QApplication is made, since it picks its platform while being constructed.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (!QCoreApplication::instance()) {
            // QApplication keeps references to argc and argv, so they are static and outlive this
            // function.
            static int argc = 1;
            static char name[] = "dialogs_qt_test";
            static char* argv[] = {name, nullptr};
            // Never destroyed: Qt's own statics go first at exit.
            std::make_unique<QApplication>(argc, argv).release();
        }
        win::InstallQtDialogs();
    }
    static void TearDownTestSuite() {
        // Empty presenters, so that what this suite installed does not carry over into a later
        // suite of the same process.
        win::SetMenuPresenter({});
        win::SetMessageBoxPresenter({});
        win::SetPickerPresenter({});
    }
    // Once the dialog a call opens is up, acts on it; the call then returns.
    template <typename Widget>
    void WhenShown(std::function<Widget*()> find, std::function<void(Widget*)> act) {
        // The timer is reused within a test, so the earlier connection goes first. Otherwise, in
        // the pickers test, the accept armed for the second dialog would run before the reject
        // armed for the third.
        QObject::disconnect(&poll_, &QTimer::timeout, nullptr, nullptr);
        QObject::connect(&poll_, &QTimer::timeout, [this, find, act] {
            if (Widget* w = find(); w && w->isVisible()) {
                // Stopped before acting, because act may close the dialog or run events, and
                // another tick must not act a second time.
                poll_.stop();
                act(w);
            }
        });
        poll_.start(10);
    }
    // Null while no dialog is open. A qobject_cast of null, or of a modal widget of another class,
    // is null too, so the poll just waits for the next tick.
    static QWidget* Modal() { return QApplication::activeModalWidget(); }

    QTimer poll_;
};

// "Open", a separator, a checked "Fonts" submenu holding "A" (checked) and grayed "B".
HMENU SampleMenu() {
    // The submenu comes first because its handle is passed as the id argument of the parent's last
    // item. The caller destroys the menu returned.
    HMENU fonts = win::CreatePopupMenu();
    win::AppendMenu(fonts, win::MF_STRING | win::MF_CHECKED, 201, "A");
    win::AppendMenu(fonts, win::MF_STRING | win::MF_GRAYED, 202, "B");
    HMENU menu = win::CreatePopupMenu();
    win::AppendMenu(menu, win::MF_STRING, 101, "Open");
    win::AppendMenu(menu, win::MF_SEPARATOR, 0, nullptr);
    win::AppendMenu(menu, win::MF_POPUP, reinterpret_cast<UINT_PTR>(fonts), "歌词显示字体");
    return menu;
}

TEST_F(QtDialogs, MenuHasTheItemsChecksSeparatorsAndSubmenus) {
    HMENU menu = SampleMenu();
    std::unique_ptr<QMenu> built = win::BuildQtMenu(menu);
    // Destroyed before anything is checked, so the Qt menu has to hold its own texts, ids and
    // states rather than look them up in the handle.
    win::DestroyMenu(menu);
    const QList<QAction*> actions = built->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Open");
    // The command id travels in the action's data, which is how a chosen action can be turned back
    // into a number.
    EXPECT_EQ(actions[0]->data().toUInt(), 101u);
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_TRUE(actions[1]->isSeparator());
    QMenu* fonts = actions[2]->menu();
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->title(), QString::fromUtf8("歌词显示字体"));
    const QList<QAction*> inner = fonts->actions();
    ASSERT_EQ(inner.size(), 2);
    EXPECT_EQ(inner[0]->data().toUInt(), 201u);
    EXPECT_TRUE(inner[0]->isChecked());
    EXPECT_FALSE(inner[1]->isChecked());
    EXPECT_FALSE(inner[1]->isEnabled());
}

TEST_F(QtDialogs, MenuShownByTrackPopupMenuReturnsTheActionChosen) {
    HMENU menu = SampleMenu();
    // A menu is a popup and not a modal dialog, so Modal() would not find it.
    WhenShown<QWidget>(QApplication::activePopupWidget, [](QWidget* popup) {
        // The first item, as a person choosing it with the keyboard.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        // Nothing is highlighted when the menu opens: Down moves to "Open" and Return triggers it.
        // The events go straight to the popup, so no keyboard focus is needed.
        QApplication::sendEvent(popup, &down);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(popup, &enter);
    });
    // With TPM_RETURNCMD the call returns the id of the item chosen, here 101 for "Open".
    EXPECT_EQ(win::TrackPopupMenu(menu, win::TPM_RETURNCMD, 20, 30, 0, nullptr, nullptr), 101);
    win::DestroyMenu(menu);
}

TEST_F(QtDialogs, MessageBoxHasTheButtonsIconAndCaptionOfItsStyle) {
    // A style joins a button set and an icon by OR, so MB_YESNO with MB_ICONQUESTION must give
    // both the Yes and No buttons and the question icon.
    struct Case {
        UINT style;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
    } cases[] = {
        {win::MB_OK, QMessageBox::Ok, QMessageBox::NoIcon},
        {win::MB_OKCANCEL | win::MB_ICONERROR, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Critical},
        {win::MB_YESNO | win::MB_ICONQUESTION, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Question},
        {win::MB_YESNOCANCEL | win::MB_ICONWARNING,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Warning},
        {win::MB_OK | win::MB_ICONINFORMATION, QMessageBox::Ok, QMessageBox::Information},
    };
    for (const Case& c : cases) {
        // The box is only built and inspected, never run, so nothing has to be armed to close it.
        auto box = win::BuildQtMessageBox({nullptr, "歌词下载成功!", "Velo", c.style});
        EXPECT_EQ(box->standardButtons(), c.buttons) << c.style;
        EXPECT_EQ(box->icon(), c.icon) << c.style;
        EXPECT_EQ(box->windowTitle(), "Velo");
        EXPECT_EQ(box->text(), QString::fromUtf8("歌词下载成功!"));
    }
}

TEST_F(QtDialogs, MessageBoxAnswersWithTheButtonPressed) {
    struct Case {
        UINT style;
        QMessageBox::StandardButton press;
        int answer;
    } cases[] = {
        {win::MB_YESNOCANCEL, QMessageBox::No, win::IDNO},
        {win::MB_OKCANCEL, QMessageBox::Cancel, win::IDCANCEL},
        {win::MB_OK, QMessageBox::Ok, win::IDOK},
    };
    for (const Case& c : cases) {
        // Armed again on each turn, since the timer stops after acting once. The button pressed
        // must be one that the style provides: button() returns null for others.
        WhenShown<QMessageBox>([] { return qobject_cast<QMessageBox*>(Modal()); },
                               [&c](QMessageBox* box) { box->button(c.press)->click(); });
        EXPECT_EQ(win::MessageBox(nullptr, "text", "caption", c.style), c.answer) << c.style;
    }
}

TEST_F(QtDialogs, PickersOpenInTheFolderWithTheFilterAndGiveThePathChosen) {
    velotest::TempDir dir;
    const std::string pack = dir.Write("songs.zip", "PK");
    // Filled while the dialog is open and compared after the call has returned, when the dialog
    // may be gone.
    QStringList filters;
    WhenShown<QFileDialog>([] { return qobject_cast<QFileDialog*>(Modal()); },
                           [&](QFileDialog* dialog) {
                               filters = dialog->nameFilters();
                               dialog->selectFile(QString::fromStdString(pack));
                               // QFileDialog makes accept() protected while QDialog has it public.
                               // The call is virtual, so QFileDialog's own version still runs.
                               static_cast<QDialog*>(dialog)->accept();
                           });
    EXPECT_EQ(win::ChooseFileToOpen(nullptr, "RAR/ZIP 歌词压缩包", "*.rar;*.zip;*.exe"), pack);
    // The semicolons between the patterns become spaces, and the description goes in front of the
    // parentheses, as Qt's filter syntax wants.
    EXPECT_EQ(filters, QStringList{QString::fromUtf8("RAR/ZIP 歌词压缩包 (*.rar *.zip *.exe)")});

    QString opened;
    WhenShown<QFileDialog>([] { return qobject_cast<QFileDialog*>(Modal()); },
                           [&](QFileDialog* dialog) {
                               opened = dialog->directory().absolutePath();
                               // Accepted without choosing anything, so the answer is the folder
                               // the dialog opened in.
                               static_cast<QDialog*>(dialog)->accept();
                           });
    EXPECT_EQ(win::BrowseForFolder(nullptr, dir.path().string()), dir.path().string());
    EXPECT_EQ(opened.toStdString(), dir.path().string());

    WhenShown<QFileDialog>([] { return qobject_cast<QFileDialog*>(Modal()); },
                           [](QFileDialog* dialog) { dialog->reject(); });
    // A cancelled dialog gives an empty string, not the folder it started from.
    EXPECT_EQ(win::BrowseForFolder(nullptr, dir.path().string()), "");
}

}  // namespace

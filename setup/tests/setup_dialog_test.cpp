// setupvelo's dialog driven through its controls' messages, installing from a package
// folder in a temp folder; message boxes and the folder picker are answered by the test,
// and the dialog drawn off screen is read pixel by pixel.
#include "setup/setup_dialog.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/window_backend_qt.h"
#include "platform/win/dialog_template.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/pickers.h"
#include "platform/win/window.h"
#include "setup/tests/package_fixture.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
using velotest::ReadFile;

// Answers the version request alone, by writing the NUL-terminated "v9.9" at the version offset of
// the caller's buffer and returning 1. Other requests get 0 and leave out as it was. The titles
// and result texts expected below carry this "v9.9".
int VELO_STDCALL TestEngine(const char* request, void* out) {
    if (strcmp(request, VELO_REQUEST_VERSION) != 0) return 0;
    strcpy(static_cast<char*>(out) + VELO_VERSION_VERSION_OFFSET, "v9.9");
    return 1;
}

// Googletest builds a new fixture object for each test, so a test may delete or replace files of
// package_ without changing what the next one installs from.
class SetupDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to be set before the plug-in is loaded: its "load" note is written by a static
        // constructor, which reads this variable at that moment.
        setenv("VELO_TEST_PLUGIN_LOG", package_.Log().c_str(), 1);
        // A value inherited from the environment would make the plug-in answer something other
        // than S_OK. A test that wants a refusal sets it after this point.
        unsetenv("VELO_TEST_REGISTER_RESULT");
        // Answers at once with OK, so no box waits for a user, and keeps "caption: text" for
        // comparison.
        win::SetMessageBoxPresenter([this](const win::MessageBoxRequest& box) {
            boxes_.push_back(box.caption + ": " + box.text);
            return win::IDOK;
        });
        // Returns whatever pick_ holds when the picker opens, so a test sets pick_ before it
        // clicks the folder button.
        win::SetPickerPresenter([this](const win::PickerRequest& request) {
            pickerStarts_.push_back(request.initialDir);
            return pick_;
        });
    }
    // Both presenters capture this fixture, so they are taken out before it is gone. The dialog
    // goes first, while they can still answer it.
    void TearDown() override {
        if (dialog_) win::DestroyWindow(dialog_);
        win::SetMessageBoxPresenter({});
        win::SetPickerPresenter({});
        unsetenv("VELO_TEST_PLUGIN_LOG");
        unsetenv("VELO_TEST_REGISTER_RESULT");
    }

    // The fatal assertion leaves this function at once, so ShowWindow is not reached with a null
    // dialog.
    void Open(VevErozuProc engine = TestEngine) {
        SetupStart start;
        start.packageFolder = package_.Package();
        start.engine = engine;
        start.quitOnClose = false;
        dialog_ = CreateSetupDialog(start);
        ASSERT_NE(dialog_, nullptr);
        // Under Win32 rules a control counts as visible only while its parents are shown too, so
        // without this call the Visible checks would be false throughout.
        win::ShowWindow(dialog_, win::SW_SHOW);
    }
    // SendDlgItemMessage returns after the message has been handled, so a test can check the
    // outcome on the next line without pumping messages.
    void Click(int id) { win::SendDlgItemMessage(dialog_, id, win::BM_CLICK, 0, 0); }
    // The OK command, which still arrives while button 1 is hidden.
    void Ok() { win::SendMessage(dialog_, win::WM_COMMAND, kIdInstall, 0); }
    // Text beyond 1023 bytes is cut off, room being kept for the closing NUL.
    std::string Text(int id) const {
        char text[1024] = {};
        win::GetDlgItemText(dialog_, id, text, sizeof text);
        return text;
    }
    std::string Title() const {
        char text[512] = {};
        win::GetWindowText(dialog_, text, sizeof text);
        return text;
    }
    bool Visible(int id) const { return win::IsWindowVisible(win::GetDlgItem(dialog_, id)); }
    // Ready: button 1 shown, the result line hidden.
    void ExpectReady(const std::string& title) const {
        EXPECT_EQ(Title(), title);
        EXPECT_TRUE(Visible(kIdInstall));
        EXPECT_FALSE(Visible(kIdResult));
    }
    // Done means that the attempt has ended, not that it succeeded: a refused registration ends
    // here too, with its own title and text.
    void ExpectDone(const std::string& title, const std::string& text) const {
        EXPECT_EQ(Title(), title);
        EXPECT_FALSE(Visible(kIdInstall));
        EXPECT_TRUE(Visible(kIdResult));
        EXPECT_EQ(Text(kIdResult), text);
    }

    velotest::PackageFolder package_;
    HWND dialog_ = nullptr;
    std::string pick_;
    std::vector<std::string> boxes_;
    std::vector<std::string> pickerStarts_;
};

// The table holds template positions in dialog units, and Dlu turns them into the pixels the
// windows are measured in. A null text marks a control whose text is checked separately after the
// loop.
TEST_F(SetupDialogTest, OpensWithItsControlsWhereTheTemplatePutsThem) {
    Open();
    struct Control {
        int id, x, y, width, height;
        bool visible;
        const char* text;
    };
    const Control controls[] = {
        {kIdInstall, 55, 132, 57, 15, true, "安　装"},
        {kIdPicture, 17, 20, 32, 32, true, ""},
        {kIdChooseFolder, 225, 100, 26, 11, false, "选择"},
        {kIdWinampFolder, 15, 100, 201, 12, false, nullptr},
        {kIdSupportWinamp, 15, 89, 190, 8, true, "支持 Winamp 请选择 Winamp 的安装目录"},
        {kIdDescription, 63, 13, 183, 68, true, nullptr},
        {kIdSeparator, 6, 120, 254, 9, false, ""},
        {kIdResult, 14, 131, 144, 21, false, "Velo 恭喜您安装成功！"},
    };
    // Window rectangles share one coordinate system, so subtracting the dialog's corner gives a
    // control's place inside it. This matches the template only as long as no frame or caption
    // shifts the client area from that corner.
    RECT client{}, dialog{};
    win::GetClientRect(dialog_, &client);
    win::GetWindowRect(dialog_, &dialog);
    EXPECT_EQ(client.right - client.left, win::Dlu(267));
    EXPECT_EQ(client.bottom - client.top, win::Dlu(159));
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        RECT r{};
        win::GetWindowRect(win::GetDlgItem(dialog_, c.id), &r);
        EXPECT_EQ(r.left - dialog.left, win::Dlu(c.x));
        EXPECT_EQ(r.top - dialog.top, win::Dlu(c.y));
        EXPECT_EQ(r.right - r.left, win::Dlu(c.width));
        EXPECT_EQ(r.bottom - r.top, win::Dlu(c.height));
        // Hidden controls are checked like the others: the result line already holds its template
        // text while it is out of sight.
        EXPECT_EQ(Visible(c.id), c.visible);
        if (c.text) {
            EXPECT_EQ(Text(c.id), c.text);
        }
    }
    // A search that may start only at position 0 is a test for the beginning of the text.
    EXPECT_EQ(Text(kIdDescription).rfind("  霁川歌词是一款功能超强的同步歌词播放插件", 0), 0u);
    EXPECT_EQ(Text(kIdWinampFolder), package_.Package());
    EXPECT_EQ(win::SendDlgItemMessage(dialog_, kIdSupportWinamp, win::BM_GETCHECK, 0, 0),
              win::BST_UNCHECKED);
    EXPECT_EQ(Title(), "Velo v9.9 霁川歌词安装...");
}

// With a null engine the version stays empty. The opening title is then left as it is, and the
// final texts show two spaces where the version would stand between them.
TEST_F(SetupDialogTest, AnEngineWithoutAVersionLeavesTheFirstTitleAndAnEmptyVersion) {
    Open(nullptr);
    EXPECT_EQ(Title(), "Velo 霁川歌词安装向导。。。");
    Ok();
    ExpectDone("Velo  霁川歌词安装成功!", "恭喜您！Velo  已成功安装！");
}

TEST_F(SetupDialogTest, TheCheckBoxShowsAndHidesTheFolderControls) {
    Open();
    HWND edit = win::GetDlgItem(dialog_, kIdWinampFolder);
    // The box starts unchecked, so the three clicks check, clear and check it again. The last
    // round shows that hiding the controls can be undone.
    for (bool checked : {true, false, true}) {
        Click(kIdSupportWinamp);
        EXPECT_EQ(Visible(kIdWinampFolder), checked);
        // IsWindowEnabled may report true as a nonzero number other than 1, so it is turned into a
        // bool before the comparison.
        EXPECT_EQ(static_cast<bool>(win::IsWindowEnabled(edit)), checked);
        EXPECT_EQ(Visible(kIdChooseFolder), checked);
    }
}

// The second opening comes after "/chosen/winamp" was accepted, yet has to start at the package
// folder again. The empty answer must leave the chosen path in the edit field.
TEST_F(SetupDialogTest, ThePickerOpensAtTheDefaultFolderEveryTime) {
    Open();
    Click(kIdSupportWinamp);
    pick_ = "/chosen/winamp";
    Click(kIdChooseFolder);
    EXPECT_EQ(Text(kIdWinampFolder), "/chosen/winamp");
    pick_ = "";  // cancelled
    Click(kIdChooseFolder);
    EXPECT_EQ(Text(kIdWinampFolder), "/chosen/winamp");
    EXPECT_EQ(pickerStarts_, std::vector<std::string>(2, package_.Package()));
}

TEST_F(SetupDialogTest, InstallingCopiesIntoThePickedFolderAndASecondOkDoesItAgain) {
    package_.AddFinishingScript();
    Open();
    const std::string winamp = package_.Winamp(true);
    Click(kIdSupportWinamp);
    // The trailing slash checks that the plug-in still arrives in the folder's Plugins when the
    // picked path ends in one.
    pick_ = winamp + "/";
    Click(kIdChooseFolder);
    Click(kIdInstall);
    ExpectDone("Velo v9.9 霁川歌词安装成功!", "恭喜您！Velo v9.9 已成功安装！");
    EXPECT_EQ(ReadFile(winamp + "/Plugins/gen_velo.so"), velotest::kPluginBytes);

    // With the first copy gone, finding the file again proves that the second OK really copied.
    // The command is sent directly because button 1 is hidden by now.
    fs::remove(winamp + "/Plugins/gen_velo.so");
    Ok();
    ExpectDone("Velo v9.9 霁川歌词安装成功!", "恭喜您！Velo v9.9 已成功安装！");
    EXPECT_EQ(ReadFile(winamp + "/Plugins/gen_velo.so"), velotest::kPluginBytes);
    // Loaded once, registered twice.
    EXPECT_EQ(ReadFile(package_.Log()), "load\nregister\nregister\n");
    EXPECT_TRUE(boxes_.empty());

    // The finishing script runs on its own; the dialog does not wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls until the marker has content, for ten seconds at most, so a script that does not run
    // fails the check below instead of hanging the test.
    while (ReadFile(package_.Marker()).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The script writes its argument count first, so "0 " at the start means it was run without
    // arguments. The folder after it is not compared.
    EXPECT_EQ(ReadFile(package_.Marker()).rfind("0 ", 0), 0u);
}

// A missing Plugins folder is a partial success: the title names the Winamp part as failed while
// the result line still reports success. The folder must not be created on the way.
TEST_F(SetupDialogTest, TheTitleTellsOfAWinampFolderWithoutPlugins) {
    Open();
    const std::string winamp = package_.Winamp(false);
    Click(kIdSupportWinamp);
    win::SetDlgItemText(dialog_, kIdWinampFolder, winamp.c_str());
    Ok();
    ExpectDone("Velo v9.9 霁川歌词安装 Winamp安装失败,WMP成功!", "恭喜您！Velo v9.9 已成功安装！");
    EXPECT_FALSE(fs::exists(winamp + "/Plugins"));
}

TEST_F(SetupDialogTest, ARefusedRegistrationFailsWithoutCopying) {
    // As an HRESULT, 1 has no failure bit and would pass the usual SUCCEEDED test. The dialog must
    // still treat it as a refusal, so the sign alone can't decide.
    setenv("VELO_TEST_REGISTER_RESULT", "1", 1);
    Open();
    const std::string winamp = package_.Winamp(true);
    Click(kIdSupportWinamp);
    win::SetDlgItemText(dialog_, kIdWinampFolder, winamp.c_str());
    Ok();
    ExpectDone("Velo v9.9 霁川歌词安装错误退出!", "ERROR 安装中出现错误!");
    // The Plugins folder exists here, so the absent file shows that a refused registration stops
    // the install before the copy.
    EXPECT_FALSE(fs::exists(winamp + "/Plugins/gen_velo.so"));
}

// The same dialog is used for both tries, so the first failure must not be remembered. Comparing
// the whole list also requires that exactly one box was shown.
TEST_F(SetupDialogTest, AMissingPlugInIsToldAndTheDialogStaysReadyForAnotherTry) {
    fs::remove(package_.Package() + "/veloVis0.so");
    Open();
    Ok();
    EXPECT_EQ(boxes_,
              std::vector<std::string>{"setupvelo: ＥＲＲＯＲ安装错误!\n找不到安装源文件!"});
    ExpectReady("Velo v9.9 霁川歌词安装...");

    fs::copy_file(VELO_TEST_PLUGIN, package_.Package() + "/veloVis0.so");
    Ok();
    ExpectDone("Velo v9.9 霁川歌词安装成功!", "恭喜您！Velo v9.9 已成功安装！");
}

// The dialog as the Qt back end draws it off screen.
class SetupDialogPicture : public SetupDialogTest {
  protected:
    QImage Picture() {
        // Dispatches what is still queued, repaints included, so that the picture shows the state
        // after the latest click.
        MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
        const std::string path = package_.dir().File("dialog.png");
        // A fatal assertion can't be used in a function that returns a value. If saving fails, the
        // image loaded below is null.
        EXPECT_TRUE(win::SaveWindowPicture(dialog_, path.c_str()));
        // RGB32 pixels read back as fully opaque, which makes them equal to qRgb values whatever
        // format the file was stored in.
        return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(SetupDialogPicture, ABlueDialogWithALimeLineAndYellowButtons) {
    Open();
    ASSERT_TRUE(win::PresentWithQt(dialog_));
    const QRgb panel = qRgb(81, 126, 220), line = qRgb(204, 255, 0), face = qRgb(220, 192, 0);
    QImage before = Picture();
    // Fatal, because the pixel positions below are valid only in a picture of this size.
    ASSERT_EQ(before.size(), QSize(win::Dlu(267), win::Dlu(159)));
    const int lineTop = win::Dlu(120);
    // Columns 0 and width - 1 lie outside the separator control, which starts at 6 units and is
    // hidden. The line must therefore be drawn by the dialog itself, edge to edge and two pixels
    // high.
    for (int x : {0, 5, 200, before.width() - 1}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(before.pixel(x, 3), panel);
        EXPECT_EQ(before.pixel(x, lineTop - 1), panel);
        EXPECT_EQ(before.pixel(x, lineTop), line);
        EXPECT_EQ(before.pixel(x, lineTop + 1), line);
        EXPECT_EQ(before.pixel(x, lineTop + 2), panel);
    }
    // Inside button 1's raised edge; the folder button is hidden and shows the panel.
    EXPECT_EQ(before.pixel(win::Dlu(55) + 2, win::Dlu(132) + 2), face);
    // One point inside the folder button tells its state: the panel colour while it is hidden, the
    // button face once the check box shows it.
    const QPoint chooser(win::Dlu(225) + 2, win::Dlu(100) + 2);
    EXPECT_EQ(before.pixel(chooser), panel);

    Click(kIdSupportWinamp);
    EXPECT_EQ(Picture().pixel(chooser), face);
    Click(kIdSupportWinamp);
    EXPECT_EQ(Picture().pixel(chooser), panel);
    // Ended here, while the window still exists; TearDown destroys it afterwards.
    win::EndQtPresentation(dialog_);
}

}  // namespace
}  // namespace setup

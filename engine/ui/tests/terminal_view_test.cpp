#include "engine/ui/terminal_view.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/window.h"

namespace {

// A visible caption window with a lyric view inside, drawn into a temporary file.
class TerminalViewTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(out_, nullptr); }
    void TearDown() override {
        if (out_) fclose(out_);
        win::DestroyWindow(dialog_);
    }
    std::string Output() {
        fflush(out_);
        rewind(out_);
        std::string text;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, out_)) > 0;) text.append(buf, n);
        return text;
    }

    HWND dialog_ = win::CreateWindowEx(0, "Static", "cap", win::WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                       nullptr, nullptr, nullptr);
    HWND view_ = win::CreateWindowEx(0, "Static", "", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 10, 10,
                                     dialog_, nullptr, nullptr, nullptr);
    FILE* out_ = tmpfile();
};

TEST(TerminalViewText, CurrentLineIsTheMarkedOne) {
    EXPECT_EQ(CurrentLineOf("a\n*> b   \nc"), "b");
    EXPECT_EQ(CurrentLineOf("\n*> a   "), "a");
    EXPECT_EQ(CurrentLineOf(""), "");
}

TEST_F(TerminalViewTest, PlainOutputPrintsCaptionAndEachNewLineOnce) {
    TerminalView tv(dialog_, view_, out_, false);
    tv.Refresh();
    win::SetWindowText(view_, "\n*> a   \nb");
    tv.Refresh();
    tv.Refresh();
    win::SetWindowText(dialog_, "other");
    tv.Refresh();
    win::SetWindowText(view_, "a\n*> b   ");
    tv.Refresh();
    EXPECT_EQ(Output(), "== cap\na\n== other\nb\n");
}

// ESC, a CSI that clears the screen, BEL, a raw CR, DEL, a C1 CSI (C2 9B) and SOH each
// show as U+FFFD, a tab as a space; the no-break space C2 A0 is text and stays.
constexpr const char* kHostile =
    "a\x1b[2Jb\x07"
    "c\rd\x7f"
    "e\xc2\x9b"
    "31mf\x01g\th\xc2\xa0i";
constexpr const char* kShown = "a\uFFFD[2Jb\uFFFDc\uFFFDd\uFFFDe\uFFFD31mf\uFFFDg h\u00A0i";

TEST_F(TerminalViewTest, PlainOutputShowsControlCharactersAsReplacements) {
    win::SetWindowText(dialog_, kHostile);
    win::SetWindowText(view_, (std::string("x\n*> ") + kHostile + "   \ny").c_str());
    TerminalView(dialog_, view_, out_, false).Refresh();
    EXPECT_EQ(Output(), std::string("== ") + kShown + "\n" + kShown + "\n");
}

TEST_F(TerminalViewTest, InPlaceOutputShowsControlCharactersAsReplacementsInEveryRow) {
    win::SetWindowText(dialog_, kHostile);
    win::SetWindowText(view_,
                       (kHostile + std::string("\n*> ") + kHostile + "   \n" + kHostile).c_str());
    TerminalView tv(dialog_, view_, out_, true);
    tv.Refresh();
    std::string row = std::string(kShown) + "\x1b[0m\n";
    std::string first = Output();
    EXPECT_EQ(first,
              "\x1b[1m" + row + "  \x1b[2m" + row + "  \x1b[1;33m" + row + "  \x1b[2m" + row);

    // Redrawing goes back up over the four rows drawn: the only cursor movement.
    win::SetWindowText(view_, "\n*> \x1b[H");
    tv.Refresh();
    EXPECT_EQ(Output().substr(first.size()), "\x1b[4A\r\x1b[J\x1b[1m" + row +
                                                 "  \x1b[2m\x1b[0m\n  \x1b[1;33m\uFFFD[H\x1b[0m\n" +
                                                 "  \x1b[2m\x1b[0m\n");
}

// On a terminal 8 columns wide a caption row keeps 7 bytes: the cut falls inside the
// second replacement, which goes whole.
TEST_F(TerminalViewTest, WidthCutKeepsReplacementsWhole) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    FILE* terminal = fopen(ptsname(master), "w");
    ASSERT_NE(terminal, nullptr);
    termios raw{};
    tcgetattr(fileno(terminal), &raw);
    cfmakeraw(&raw);
    tcsetattr(fileno(terminal), TCSANOW, &raw);
    winsize size{};
    size.ws_col = 8;
    ioctl(fileno(terminal), TIOCSWINSZ, &size);

    win::SetWindowText(dialog_, "ab\x1b\x1b");
    TerminalView(dialog_, view_, terminal, true).Refresh();
    fclose(terminal);
    char buf[256];
    ssize_t n = read(master, buf, sizeof buf);
    close(master);
    ASSERT_GT(n, 0);
    std::string shown(buf, static_cast<size_t>(n));
    EXPECT_EQ(shown.substr(0, shown.find('\n')), "\x1b[1mab\uFFFD\x1b[0m");
}

}  // namespace

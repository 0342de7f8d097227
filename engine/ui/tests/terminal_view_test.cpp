#include "engine/ui/terminal_view.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/text_field.h"
#include "engine/lyric/sync.h"
#include "platform/win/window.h"

namespace {

// A document of the given lines.
std::unique_ptr<LrcDocument> Document(const std::vector<std::string>& lines) {
    auto doc = std::make_unique<LrcDocument>();
    for (const std::string& line : lines) {
        LrcLine& l = doc->lines[doc->lineCount++];
        CopyField(l.text, sizeof l.text, line);
    }
    doc->loaded = !lines.empty();
    return doc;
}

// A visible caption window with a lyric view inside, drawn into a temporary file.
class TerminalViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(out_, nullptr);
        view_.Create(dialog_, 0, 0, 10, 10);
    }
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

    // The view shows line of lines, as the engine shows a position.
    void Show(const std::vector<std::string>& lines, int line) {
        *doc_ = *Document(lines);  // in place: a terminal view may hold the document
        view_.SetLyric(BuildViewText(*doc_, line), line);
    }

    HWND dialog_ = win::CreateWindowEx(0, "Static", "cap", win::WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                       nullptr, nullptr, nullptr);
    CLyricView view_;
    std::unique_ptr<LrcDocument> doc_ = Document({});
    FILE* out_ = tmpfile();
};

TEST(TerminalViewText, TheShownLinesAreTheCurrentOneAndItsNeighbours) {
    auto doc = Document({"a", "b  ", "c"});
    const struct {
        int line;
        ShownLines expect;
    } cases[] = {
        {0, {true, "", "a", "b  "}},
        {1, {true, "a", "b", "c"}},  // the current line loses its trailing blanks
        {2, {true, "b  ", "c", ""}},
        {-1, {}},
        {3, {}},
    };
    for (const auto& c : cases) EXPECT_TRUE(LinesAround(*doc, c.line) == c.expect) << c.line;
}

TEST_F(TerminalViewTest, PlainOutputPrintsCaptionAndEachNewLineOnce) {
    TerminalView tv(dialog_, view_, *doc_, out_, false);
    tv.Refresh();
    Show({"a", "b"}, 0);
    tv.Refresh();
    tv.Refresh();
    win::SetWindowText(dialog_, "other");
    tv.Refresh();
    view_.SetLyric(BuildViewText(*doc_, 1), 1);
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
    Show({"x", kHostile, "y"}, 1);
    TerminalView(dialog_, view_, *doc_, out_, false).Refresh();
    EXPECT_EQ(Output(), std::string("== ") + kShown + "\n" + kShown + "\n");
}

TEST_F(TerminalViewTest, InPlaceOutputShowsControlCharactersAsReplacementsInEveryRow) {
    win::SetWindowText(dialog_, kHostile);
    Show({kHostile, kHostile, kHostile}, 1);
    TerminalView tv(dialog_, view_, *doc_, out_, true);
    tv.Refresh();
    std::string row = std::string(kShown) + "\x1b[0m\n";
    std::string first = Output();
    EXPECT_EQ(first,
              "\x1b[1m" + row + "  \x1b[2m" + row + "  \x1b[1;33m" + row + "  \x1b[2m" + row);

    // Redrawing goes back up over the four rows drawn: the only cursor movement.
    Show({"\x1b[H"}, 0);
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
    TerminalView(dialog_, view_, *doc_, terminal, true).Refresh();
    fclose(terminal);
    char buf[256];
    ssize_t n = read(master, buf, sizeof buf);
    close(master);
    ASSERT_GT(n, 0);
    std::string shown(buf, static_cast<size_t>(n));
    EXPECT_EQ(shown.substr(0, shown.find('\n')), "\x1b[1mab\uFFFD\x1b[0m");
}

}  // namespace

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
#include "engine/settings/settings.h"
#include "engine/settings/settings_state.h"
#include "platform/win/window.h"
#include "testing/pseudo_terminal.h"

namespace {

// A document of the given lines, a second apart (lines at one time would pair up as
// an original and its translation).
std::unique_ptr<LrcDocument> Document(const std::vector<std::string>& lines) {
    auto doc = std::make_unique<LrcDocument>();
    for (const std::string& line : lines) {
        LrcLine& l = doc->lines[doc->lineCount];
        l.timeMs = 1000 * doc->lineCount++;
        CopyField(l.text, sizeof l.text, line);
    }
    doc->loaded = !lines.empty();
    return doc;
}

std::unique_ptr<LrcDocument> Parse(const std::string& lrc) {
    auto doc = std::make_unique<LrcDocument>();
    ParseLrc(*doc, lrc.data(), static_cast<int>(lrc.size()));
    doc->loaded = doc->lineCount > 0;
    return doc;
}

// Word times on the first line, which has a translation; the others sing whole.
constexpr const char* kKaraoke =
    "[00:01.00]<00:01.00>one <00:02.00>two<00:03.00>\n"
    "[00:01.00]un deux\n"
    "[00:03.00]three\n"
    "[00:05.00]four\n";

// A visible caption window with a lyric view inside, drawn into a temporary file.
class TerminalViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings::ResetState();
        ASSERT_NE(out_, nullptr);
        view_.Create(dialog_, 0, 0, 10, 10);
    }
    void TearDown() override {
        settings::ResetState();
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
    // The view shows lrc at positionMs, as the engine does.
    void Play(const std::string& lrc, int positionMs) {
        *doc_ = *Parse(lrc);
        const int line = LineAt(*doc_, positionMs);
        view_.SetLyric(BuildViewText(*doc_, line), line, positionMs);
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

// A line and its translation are one entry, whichever of the two the position picked;
// the fill of the entry's line is word by word with word times, else over the line.
TEST(TerminalViewText, TheShownEntriesAndTheSungPartOfTheCurrentLine) {
    auto doc = Parse(kKaraoke);
    const struct {
        int line, positionMs;
        ShownLines expect;
    } cases[] = {
        {1, -1, {true, "", "one two", "three", "un deux", true, -1}},
        {0, 500, {true, "", "one two", "three", "un deux", true, 0}},
        {0, 1500, {true, "", "one two", "three", "un deux", true, 2}},  // half of "one "
        {1, 2500, {true, "", "one two", "three", "un deux", true, 5}},  // "one " and half "two"
        {2, 4000, {true, "one two", "three", "four", "", true, 2}},     // half its time
        {3, 5000 + kLastLineFillMs / 2, {true, "three", "four", "", "", true, 2}},
        {3, 5000 + kLastLineFillMs, {true, "three", "four", "", "", true, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(LinesAround(*doc, c.line, c.positionMs) == c.expect)
            << c.line << " at " << c.positionMs;
    }
}

// The rows under the caption for each setting: the sung part bold, the rest in the
// current line's colour; a row for translations whenever the lyric has one.
TEST_F(TerminalViewTest, InPlaceRowsShowTheSungPartBoldAndTheTranslationUnderItsLine) {
    const std::string none = "  \x1b[2m\x1b[0m\n";
    const std::string translated = "    \x1b[2mun deux\x1b[0m\n";
    const struct {
        const char* what;
        int smooth, translation, positionMs;
        std::string rows;
    } cases[] = {
        {"word by word, half of the second word", 1, 1, 2500,
         none + "  \x1b[1;33mone t\x1b[0;33mwo\x1b[0m\n" + translated + "  \x1b[2mthree\x1b[0m\n"},
        {"no word begun yet", 1, 1, 500,
         none + "  \x1b[0;33mone two\x1b[0m\n" + translated + "  \x1b[2mthree\x1b[0m\n"},
        {"a line without word times, half its time", 1, 1, 4000,
         "  \x1b[2mone two\x1b[0m\n  \x1b[1;33mth\x1b[0;33mree\x1b[0m\n    \x1b[2m\x1b[0m\n"
         "  \x1b[2mfour\x1b[0m\n"},
        {"the last line sung through", 1, 1, 5000 + kLastLineFillMs,
         "  \x1b[2mthree\x1b[0m\n  \x1b[1;33mfour\x1b[0m\n    \x1b[2m\x1b[0m\n" + none},
        {"smooth display off", 0, 1, 2500,
         none + "  \x1b[1;33mone two\x1b[0m\n" + translated + "  \x1b[2mthree\x1b[0m\n"},
        {"translations hidden", 1, 0, 2500,
         none + "  \x1b[1;33mone t\x1b[0;33mwo\x1b[0m\n  \x1b[2mthree\x1b[0m\n"},
    };
    for (const auto& c : cases) {
        SetSmoothDisplay(c.smooth);
        SetShowTranslation(c.translation);
        Play(kKaraoke, c.positionMs);
        const size_t before = Output().size();
        TerminalView(dialog_, view_, *doc_, out_, true).Refresh();
        EXPECT_EQ(Output().substr(before), "\x1b[1mcap\x1b[0m\n" + c.rows) << c.what;
    }
}

// A report that only moves the fill redraws the block in place; one that leaves the
// sung bytes as they were draws nothing.
TEST_F(TerminalViewTest, InPlaceBlockIsRedrawnWhenTheFillMoves) {
    SetSmoothDisplay(1);
    TerminalView tv(dialog_, view_, *doc_, out_, true);
    Play(kKaraoke, 2500);
    tv.Refresh();
    const size_t first = Output().size();
    Play(kKaraoke, 2550);  // still five bytes sung
    tv.Refresh();
    EXPECT_EQ(Output().size(), first);
    Play(kKaraoke, 2700);
    tv.Refresh();
    EXPECT_EQ(Output().substr(first),
              "\x1b[5A\r\x1b[J\x1b[1mcap\x1b[0m\n  \x1b[2m\x1b[0m\n"
              "  \x1b[1;33mone tw\x1b[0;33mo\x1b[0m\n    \x1b[2mun deux\x1b[0m\n"
              "  \x1b[2mthree\x1b[0m\n");
}

// Plain output takes no notice of the fill: each entry once, its translation indented
// on the next line, and none printed while translations are hidden.
TEST_F(TerminalViewTest, PlainOutputPrintsEachEntryOnceWithItsTranslationIndented) {
    SetSmoothDisplay(1);
    TerminalView tv(dialog_, view_, *doc_, out_, false);
    for (int at : {1500, 2500, 2700, 4000, 4500}) {
        Play(kKaraoke, at);
        tv.Refresh();
    }
    EXPECT_EQ(Output(), "== cap\none two\n  un deux\nthree\n");

    SetShowTranslation(0);
    const size_t before = Output().size();
    TerminalView hidden(dialog_, view_, *doc_, out_, false);
    Play(kKaraoke, 1500);
    hidden.Refresh();
    EXPECT_EQ(Output().substr(before), "== cap\none two\n");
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

// Escape sequences and C1 controls inside the words of a half-sung line still show as
// replacements, on both sides of the split; the split (mid "\xc2\x9b") goes back to
// the character's start.
TEST_F(TerminalViewTest, InPlaceSungRowShowsControlCharactersAsReplacements) {
    SetSmoothDisplay(1);
    Play(
        "[00:01.00]<00:01.00>a\x1b[2J<00:02.00>b\x07"
        "c\xc2\x9b"
        "31m<00:03.00>\n",
        2500);
    TerminalView(dialog_, view_, *doc_, out_, true).Refresh();
    const std::string out = Output();
    EXPECT_NE(out.find("  \x1b[1;33ma\uFFFD[2Jb\uFFFDc\x1b[0;33m\uFFFD31m\x1b[0m\n"),
              std::string::npos)
        << out;
}

// Cut to the terminal's width, the current row loses whole characters only, and the
// split's sequences stay whole: 8 columns keep 5 bytes after the indent, one "日".
TEST_F(TerminalViewTest, WidthCutOfASungRowKeepsCharactersAndSequencesWhole) {
    SetSmoothDisplay(1);
    Play("[00:01.00]<00:01.00>日本<00:02.00>語<00:03.00>\n[00:05.00]x\n", 2500);
    const struct {
        unsigned short columns;
        std::string row;
    } cases[] = {
        {8, "  \x1b[1;33m日\x1b[0m"},
        {12, "  \x1b[1;33m日本\x1b[0;33m語\x1b[0m"},
    };
    for (const auto& c : cases) {
        velotest::PseudoTerminal terminal;
        ASSERT_TRUE(terminal);
        winsize size{};
        size.ws_col = c.columns;
        ioctl(fileno(terminal.stream()), TIOCSWINSZ, &size);
        TerminalView(dialog_, view_, *doc_, terminal.stream(), true).Refresh();
        fflush(terminal.stream());
        const std::string shown = terminal.Written();
        EXPECT_NE(shown.find("\n" + c.row + "\n"), std::string::npos) << c.columns << shown;
    }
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

#include "engine/ui/terminal_view.h"

#include <sys/ioctl.h>

#include <string_view>

#include "engine/base/text_field.h"
#include "platform/win/window.h"

namespace {
constexpr const char* kBold = "\x1b[1m";
constexpr const char* kHighlight = "\x1b[1;33m";
constexpr const char* kDim = "\x1b[2m";
constexpr const char* kReset = "\x1b[0m";

// Captions and lyrics come from files and the network; a control character in them
// would drive the terminal (clear it, move the cursor, recolour), so it shows as U+FFFD.
// A tab is spacing in a lyric and becomes a space.
std::string Printable(std::string_view text) {
    constexpr std::string_view kReplacement = "\uFFFD";
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == '\t') {
            shown += ' ';
        } else if (c < 0x20 || c == 0x7f) {
            shown += kReplacement;
        } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {  // C1: U+0080..U+009F
            shown += kReplacement;
            ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

// A row longer than the terminal wraps and spoils the count of rows to go back up;
// a cut by bytes is safe since no character is wider than its bytes.
std::string PrintableRow(FILE* out, std::string_view text, size_t indent) {
    std::string row = Printable(text);
    winsize size{};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) != 0 || size.ws_col <= indent + 1) return row;
    return std::string(CutText(row, size.ws_col - indent - 1));
}

std::string TrimTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
}  // namespace

ShownLines LinesAround(const LrcDocument& doc, int line) {
    ShownLines shown;
    if (line < 0 || line >= doc.lineCount) return shown;
    shown.any = true;
    if (line > 0) shown.previous = doc.lines[line - 1].text;
    shown.current = TrimTrailingBlanks(doc.lines[line].text);
    if (line + 1 < doc.lineCount) shown.next = doc.lines[line + 1].text;
    return shown;
}

TerminalView::TerminalView(HWND dialog, const CLyricView& view, const LrcDocument& doc, FILE* out,
                           bool inPlace)
    : dialog_(dialog), view_(view), doc_(doc), out_(out), inPlace_(inPlace) {}

void TerminalView::Refresh() {
    if (!win::IsWindow(dialog_) || !win::IsWindowVisible(dialog_)) return;
    std::string caption = win::InternalGetWindowText(dialog_);
    ShownLines shown = LinesAround(doc_, view_.line());
    if (caption == lastCaption_ && shown == lastShown_) return;
    if (inPlace_) {
        DrawInPlace(caption, shown);
    } else {
        DrawPlain(caption, shown);
    }
    lastCaption_ = caption;
    lastShown_ = shown;
    fflush(out_);
}

void TerminalView::DrawInPlace(const std::string& caption, const ShownLines& shown) {
    // Back to the top of what was drawn last, and clear it.
    if (linesDrawn_ > 0) fprintf(out_, "\x1b[%dA\r\x1b[J", linesDrawn_);
    fprintf(out_, "%s%s%s\n", kBold, PrintableRow(out_, caption, 0).c_str(), kReset);
    // Always three lyric rows, so the block keeps its height.
    fprintf(out_, "  %s%s%s\n", kDim, PrintableRow(out_, shown.previous, 2).c_str(), kReset);
    const char* colour = shown.any ? kHighlight : kDim;
    fprintf(out_, "  %s%s%s\n", colour, PrintableRow(out_, shown.current, 2).c_str(), kReset);
    fprintf(out_, "  %s%s%s\n", kDim, PrintableRow(out_, shown.next, 2).c_str(), kReset);
    linesDrawn_ = 4;
}

void TerminalView::DrawPlain(const std::string& caption, const ShownLines& shown) {
    if (caption != lastCaption_) fprintf(out_, "== %s\n", Printable(caption).c_str());
    if (shown != lastShown_ && shown.any && shown.current != lastLine_) {
        fprintf(out_, "%s\n", Printable(shown.current).c_str());
        lastLine_ = shown.current;
    }
}

#include "engine/ui/terminal_view.h"

#include <sys/ioctl.h>

#include <sstream>
#include <string_view>
#include <vector>

#include "engine/base/text_field.h"
#include "platform/win/window.h"

namespace {
constexpr const char* kMark = "*> ";
constexpr const char* kBold = "\x1b[1m";
constexpr const char* kHighlight = "\x1b[1;33m";
constexpr const char* kDim = "\x1b[2m";
constexpr const char* kReset = "\x1b[0m";

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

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

std::string CurrentLineOf(const std::string& viewText) {
    for (const std::string& line : SplitLines(viewText)) {
        if (line.rfind(kMark, 0) == 0) return TrimTrailingBlanks(line.substr(3));
    }
    return {};
}

TerminalView::TerminalView(HWND dialog, HWND view, FILE* out, bool inPlace)
    : dialog_(dialog), view_(view), out_(out), inPlace_(inPlace) {}

void TerminalView::Refresh() {
    if (!win::IsWindow(dialog_) || !win::IsWindowVisible(dialog_)) return;
    std::string caption = win::InternalGetWindowText(dialog_);
    std::string text = view_ ? win::InternalGetWindowText(view_) : std::string();
    if (caption == lastCaption_ && text == lastText_) return;
    if (inPlace_) {
        DrawInPlace(caption, text);
    } else {
        DrawPlain(caption, text);
    }
    lastCaption_ = caption;
    lastText_ = text;
    fflush(out_);
}

void TerminalView::DrawInPlace(const std::string& caption, const std::string& text) {
    // Back to the top of what was drawn last, and clear it.
    if (linesDrawn_ > 0) fprintf(out_, "\x1b[%dA\r\x1b[J", linesDrawn_);
    fprintf(out_, "%s%s%s\n", kBold, PrintableRow(out_, caption, 0).c_str(), kReset);
    std::vector<std::string> lines = SplitLines(text);
    // Always three lyric rows, so the block keeps its height.
    while (lines.size() < 3) lines.emplace_back();
    for (const std::string& line : lines) {
        if (line.rfind(kMark, 0) == 0) {
            std::string row = PrintableRow(out_, TrimTrailingBlanks(line.substr(3)), 2);
            fprintf(out_, "  %s%s%s\n", kHighlight, row.c_str(), kReset);
        } else {
            fprintf(out_, "  %s%s%s\n", kDim, PrintableRow(out_, line, 2).c_str(), kReset);
        }
    }
    linesDrawn_ = 1 + static_cast<int>(lines.size());
}

void TerminalView::DrawPlain(const std::string& caption, const std::string& text) {
    if (caption != lastCaption_) fprintf(out_, "== %s\n", Printable(caption).c_str());
    std::string line = CurrentLineOf(text);
    if (text != lastText_ && !text.empty() && line != lastLine_) {
        fprintf(out_, "%s\n", Printable(line).c_str());
        lastLine_ = line;
    }
}

#include "engine/ui/terminal_view.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/base/text_field.h"
#include "engine/lyric/karaoke.h"
#include "engine/settings/settings_state.h"
#include "platform/win/window.h"

namespace {
constexpr const char* kBold = "\x1b[1m";
constexpr const char* kHighlight = "\x1b[1;33m";
constexpr const char* kUnsung = "\x1b[0;33m";  // the highlight's colour without bold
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

// The current row: the sung part bold, the rest in the same colour without bold.
// Both the split and the cut fall on characters of the printable text, so neither
// parts a character nor cuts into an escape sequence.
std::string CurrentRow(FILE* out, const ShownLines& shown) {
    const std::string row = PrintableRow(out, shown.current, 2);
    if (!shown.any || shown.sung < 0) return (shown.any ? kHighlight : kDim) + row + kReset;
    const std::string_view sungText = CutText(shown.current, static_cast<size_t>(shown.sung));
    const size_t sung = std::min(Printable(sungText).size(), row.size());
    std::string drawn;
    if (sung > 0) drawn += kHighlight + row.substr(0, sung);
    if (sung < row.size()) drawn += kUnsung + row.substr(sung);
    return drawn + kReset;
}

std::string TrimTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
}  // namespace

ShownLines LinesAround(const LrcDocument& doc, int line, int positionMs) {
    ShownLines shown;
    if (line < 0 || line >= doc.lineCount) return shown;
    const std::vector<LyricEntry> entries = LyricEntries(doc);
    const int at = EntryOf(entries, line);
    if (at < 0) return shown;
    const LyricEntry& entry = entries[static_cast<size_t>(at)];
    shown.any = true;
    if (at > 0) shown.previous = doc.lines[entries[static_cast<size_t>(at) - 1].line].text;
    shown.current = TrimTrailingBlanks(doc.lines[entry.line].text);
    if (static_cast<size_t>(at) + 1 < entries.size())
        shown.next = doc.lines[entries[static_cast<size_t>(at) + 1].line].text;
    if (entry.translation >= 0)
        shown.translation = TrimTrailingBlanks(doc.lines[entry.translation].text);
    shown.translationRow = std::any_of(entries.begin(), entries.end(),
                                       [](const LyricEntry& e) { return e.translation >= 0; });
    if (positionMs >= 0) {
        const int sung = SungBytes(doc.lines[entry.line].text, FillAt(doc, entry.line, positionMs));
        shown.sung = std::min(sung, static_cast<int>(shown.current.size()));
    }
    return shown;
}

TerminalView::TerminalView(HWND dialog, const CLyricView& view, const LrcDocument& doc, FILE* out,
                           bool inPlace)
    : dialog_(dialog), view_(view), doc_(doc), out_(out), inPlace_(inPlace) {}

void TerminalView::Refresh() {
    if (!win::IsWindow(dialog_) || !win::IsWindowVisible(dialog_)) return;
    std::string caption = win::InternalGetWindowText(dialog_);
    const SettingsState& settings = settings::State();
    ShownLines shown =
        LinesAround(doc_, view_.line(), settings.smoothDisplay ? view_.position() : -1);
    if (!settings.showTranslation) {
        shown.translation.clear();
        shown.translationRow = false;
    }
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
    // Always the same rows for a lyric (three, and one for translations when it has
    // any), so the block keeps its height and the count of rows to go back up holds.
    fprintf(out_, "  %s%s%s\n", kDim, PrintableRow(out_, shown.previous, 2).c_str(), kReset);
    fprintf(out_, "  %s\n", CurrentRow(out_, shown).c_str());
    if (shown.translationRow) {
        fprintf(out_, "    %s%s%s\n", kDim, PrintableRow(out_, shown.translation, 4).c_str(),
                kReset);
    }
    fprintf(out_, "  %s%s%s\n", kDim, PrintableRow(out_, shown.next, 2).c_str(), kReset);
    linesDrawn_ = shown.translationRow ? 5 : 4;
}

void TerminalView::DrawPlain(const std::string& caption, const ShownLines& shown) {
    if (caption != lastCaption_) fprintf(out_, "== %s\n", Printable(caption).c_str());
    if (shown != lastShown_ && shown.any && shown.current != lastLine_) {
        fprintf(out_, "%s\n", Printable(shown.current).c_str());
        if (!shown.translation.empty())
            fprintf(out_, "  %s\n", Printable(shown.translation).c_str());
        lastLine_ = shown.current;
    }
}

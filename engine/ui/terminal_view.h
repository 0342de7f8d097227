// The lyric window in a terminal: its caption and the view text, redrawn in place
// with the current line highlighted (its sung part bold with the smooth display on)
// when standard output is a terminal, and as plain lines (the caption and each new
// current line with its translation) otherwise.
#pragma once

#include <cstdio>
#include <string>

#include "engine/lyric/lrc_document.h"
#include "engine/ui/lyric_view.h"
#include "platform/win/types.h"

// The lines the lyric view shows: none, or the current entry's line (without trailing
// blanks) with the entries' lines before and after it (empty at the ends of the lyric).
struct ShownLines {
    bool any = false;
    std::string previous;
    std::string current;
    std::string next;
    // The current entry's translation. translationRow keeps a row for it whenever the
    // lyric has any translation, so the block's height holds from line to line.
    std::string translation = {};
    bool translationRow = false;
    // The bytes of current sung; -1 when no fill is shown.
    int sung = -1;
    bool operator==(const ShownLines&) const = default;
};

// The entries around line of doc, which may be an original or its translation; none
// when line lies outside the document. With positionMs >= 0, the fill at that play
// position too.
ShownLines LinesAround(const LrcDocument& doc, int line, int positionMs = -1);

class TerminalView {
  public:
    // The view's current line is looked up in doc, the lyric it was chosen from.
    TerminalView(HWND dialog, const CLyricView& view, const LrcDocument& doc, FILE* out,
                 bool inPlace);
    // Called when the caption or the view may have changed.
    void Refresh();

  private:
    void DrawInPlace(const std::string& caption, const ShownLines& shown);
    void DrawPlain(const std::string& caption, const ShownLines& shown);

    HWND dialog_;
    const CLyricView& view_;
    const LrcDocument& doc_;
    FILE* out_;
    bool inPlace_;
    std::string lastCaption_;
    ShownLines lastShown_;
    std::string lastLine_;
    int linesDrawn_ = 0;
};

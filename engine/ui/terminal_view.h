// The lyric window in a terminal: its caption and the view text, redrawn in place
// with the current line highlighted when standard output is a terminal, and as plain
// lines (the caption and each new current line) otherwise.
#pragma once

#include <cstdio>
#include <string>

#include "engine/lyric/lrc_document.h"
#include "engine/ui/lyric_view.h"
#include "platform/win/types.h"

// The lines the lyric view shows: none, or the current one (without trailing blanks)
// with the lines before and after it (empty at the ends of the lyric).
struct ShownLines {
    bool any = false;
    std::string previous;
    std::string current;
    std::string next;
    bool operator==(const ShownLines&) const = default;
};

// The lines around line of doc; none when line lies outside the document.
ShownLines LinesAround(const LrcDocument& doc, int line);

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

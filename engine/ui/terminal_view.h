// The lyric window in a terminal: its caption and the view text, redrawn in place
// with the current line highlighted when standard output is a terminal, and as plain
// lines (the caption and each new current line) otherwise.
#pragma once

#include <cstdio>
#include <string>

#include "platform/win/types.h"

class TerminalView {
  public:
    TerminalView(HWND dialog, HWND view, FILE* out, bool inPlace);
    // Called when the caption or the view text may have changed.
    void Refresh();

  private:
    void DrawInPlace(const std::string& caption, const std::string& text);
    void DrawPlain(const std::string& caption, const std::string& text);

    HWND dialog_;
    HWND view_;
    FILE* out_;
    bool inPlace_;
    std::string lastCaption_;
    std::string lastText_;
    std::string lastLine_;
    int linesDrawn_ = 0;
};

// The current line of a view text: the one marked "*> ", without mark and padding.
std::string CurrentLineOf(const std::string& viewText);

// The lyric view (child 1019 of the lyric window): it holds the view text and the
// current line, and makes the text its window text so that any presentation (and
// any automation tool) reads what it shows.
#pragma once

#include <string>

#include "platform/win/types.h"

class CLyricView {
  public:
    static void RegisterWindowClass();

    HWND Create(HWND parent, int x, int y, int width, int height);
    HWND hwnd() const { return hwnd_; }
    void Detach() { hwnd_ = nullptr; }

    // Stores both and repaints at once.
    void SetLyric(const std::string& text, int line);
    const std::string& text() const { return text_; }
    int line() const { return line_; }

  private:
    HWND hwnd_ = nullptr;
    std::string text_;
    int line_ = -1;
};

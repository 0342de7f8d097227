// The lyric view (child 1019 of the lyric window): it holds the view text and the
// current line, and makes the text its window text so that any automation tool reads
// what it shows. It answers VELO_VM_GETCURRENTLINE and VELO_VM_GETLINECOUNT, so that
// presentations learn the line without parsing that text.
#pragma once

#include <string>

#include "engine/ui/render.h"
#include "platform/win/types.h"

class CLyricView {
  public:
    static void RegisterWindowClass();

    HWND Create(HWND parent, int x, int y, int width, int height);
    HWND hwnd() const { return hwnd_; }
    // Lets go of the window, which no longer reaches this object.
    void Detach();

    // Stores both and repaints at once, unless nothing it shows changed since it last
    // did; the view draws while its background is erased, wherever a presentation
    // gives it a surface.
    // positionMs is the play position the line was chosen at (-1: unknown), for the
    // fill of the current line. With the smooth display on, a move to another entry
    // glides: a timer repaints the view until the column stands still, and only then.
    void SetLyric(const std::string& text, int line, int positionMs = -1);
    const std::string& text() const { return text_; }
    int line() const { return line_; }
    int position() const { return position_; }

  private:
    static LRESULT VELO_STDCALL WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Repaint();
    // A frame of the glide; the timer goes once the column stands still.
    void GlideStep();

    HWND hwnd_ = nullptr;
    std::string text_;
    int line_ = -1;
    int position_ = -1;
    RenderInputs shown_;
    GlideClock glide_;
    bool shownOnce_ = false;  // in this window
};

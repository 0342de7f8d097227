// Reads and drives the engine's lyric window through the window table, as an
// automation tool does: the engine's interface is not involved.
#pragma once

#include <string>

#include "hosts/common/script_steps.h"
#include "platform/win/types.h"

struct LyricWindowProbe {
    HWND window = nullptr;
    HWND view = nullptr;

    // Finds the window and its view; false when the engine has made none.
    bool Find();
    std::string Caption() const;
    std::string ViewText() const;
    // What the view answers: the index of its current line (-1: none shown) and the
    // line count of the lyric it shows (0: none loaded).
    int CurrentLine() const;
    int LineCount() const;
    // Prints what the window shows after a report of positionMs, as one block on
    // standard output: "@MS", "caption: CAPTION", the view text, the lines of more
    // (each ending in a newline), "--".
    void PrintBlock(int positionMs, const std::string& more = {}) const;
    // Writes the window as shown on screen to a PNG file and returns the block's line
    // "snapshot: PATH"; empty, with the failure on standard error, when it can't.
    std::string Snapshot(const std::string& pngPath) const;
    // The window's part of a scripted step, once the host has done its own: a
    // position's block (with its picture) printed, a key or a command sent. False when
    // the picture could not be written.
    bool RunStep(const ScriptStep& step);
    void SendKey(int character) const;
    void SendCommand(int id) const;
};

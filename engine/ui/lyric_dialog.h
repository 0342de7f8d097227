// The lyric window: the lyric view on top and, when expanded, the settings panel
// below it. Its logic runs on the platform's windows and messages; a presentation
// back end (terminal, Qt) shows it.
#pragma once

#include "engine/ui/lyric_view.h"
#include "platform/win/types.h"

// Told with true when the window opens (its dialog initialises) and with false when it
// closes or goes: the roof keeps the handle of the open lyric window.
using LyricWindowOpenHook = void (*)(HWND window, bool open);

class CLyricDlg {
  public:
    CLyricDlg() = default;
    // Destroys the window on its owner thread; called on another thread, it asks the
    // owner to (the window no longer reaches this object either way).
    ~CLyricDlg();
    CLyricDlg(const CLyricDlg&) = delete;
    CLyricDlg& operator=(const CLyricDlg&) = delete;

    void SetOpenHook(LyricWindowOpenHook hook) { openHook_ = hook; }
    // Creates the window (hidden, collapsed) with its controls, telling the open hook.
    // Returns the window, null when it could not be made.
    HWND Create();
    HWND hwnd() const { return hwnd_; }
    CLyricView& view() { return view_; }

    void Collapse();
    void Expand();
    // Empties the search-list box and adds every entry of the search list.
    void FillSearchListBox();

  private:
    static LRESULT VELO_STDCALL WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    void InitDialog();
    void OnCommand(int id);
    void OnClose();
    void ResizeToBottomOf(int controlId);
    // Lets go of the window: presentation, open hook and view no longer name it.
    void Forget();

    HWND hwnd_ = nullptr;
    CLyricView view_;
    LyricWindowOpenHook openHook_ = nullptr;
};

/*
 * Looks up the lyric window and its view, then reads and drives them through window calls. RunStep
 * looks both up again before it acts; the const methods use the handles the last Find left, so
 * direct callers must call Find first. Without a window, texts are empty, the line count is 0, and
 * keys and commands are dropped.
 */
#include "hosts/common/lyric_window_probe.h"

#include <cerrno>
#include <cstdio>

#include "platform/qt/window_backend_qt.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "velo/lyric_window.h"

namespace {
std::string TextOf(HWND hwnd) {
    if (!hwnd) return {};
    int length = win::GetWindowTextLength(hwnd);
    // The extra byte holds the terminating NUL: a length of 5 gives a 6-byte buffer. The string is
    // then cut to the count really copied, so a shorter or failed read leaves no padding.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int n = win::GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    return text;
}
}  // namespace

bool LyricWindowProbe::Find() {
    window = win::FindWindow(VELO_LYRIC_WINDOW_CLASS, nullptr);
    // Set on each call, so a window that has gone leaves no stale view handle behind.
    view = window ? win::GetDlgItem(window, VELO_ID_LYRIC_VIEW) : nullptr;
    return window != nullptr;
}

std::string LyricWindowProbe::Caption() const {
    return TextOf(window);
}
std::string LyricWindowProbe::ViewText() const {
    return TextOf(view);
}
int LyricWindowProbe::CurrentLine() const {
    return view ? static_cast<int>(win::SendMessage(view, VELO_VM_GETCURRENTLINE, 0, 0)) : -1;
}
int LyricWindowProbe::LineCount() const {
    return view ? static_cast<int>(win::SendMessage(view, VELO_VM_GETLINECOUNT, 0, 0)) : 0;
}

void LyricWindowProbe::PrintBlock(int positionMs, const std::string& more) const {
    // One write per block, so diagnostics can only come between blocks.
    std::string block = "@" + std::to_string(positionMs) + "\ncaption: " + Caption() + "\n" +
                        ViewText() + "\n" + more + "--\n";
    // Flushing standard error first puts earlier diagnostics ahead of the block when both streams
    // share one destination.
    fflush(stderr);
    fwrite(block.data(), 1, block.size(), stdout);
    fflush(stdout);
}

std::string LyricWindowProbe::Snapshot(const std::string& pngPath) const {
    if (win::SaveWindowPicture(window, pngPath.c_str())) return "snapshot: " + pngPath + "\n";
    fprintf(stderr, "%s: the picture of the lyric window could not be written to %s\n",
            program_invocation_short_name, pngPath.c_str());
    return {};
}

bool LyricWindowProbe::RunStep(const ScriptStep& step) {
    Find();
    switch (step.kind) {
        case ScriptStep::Position: {
            // The picture is taken before printing because its line belongs inside the block. If
            // it fails, more stays empty: the block is still printed, but the step returns false.
            const std::string more =
                step.snapshot.empty() ? std::string() : Snapshot(step.snapshot);
            PrintBlock(step.value, more);
            return step.snapshot.empty() || !more.empty();
        }
        case ScriptStep::Key:
            SendKey(step.value);
            break;
        case ScriptStep::Command:
            SendCommand(step.value);
            break;
        case ScriptStep::Next:
            break;
    }
    return true;
}

void LyricWindowProbe::SendKey(int character) const {
    if (window) win::SendMessage(window, win::WM_CHAR, static_cast<WPARAM>(character), 0);
}

void LyricWindowProbe::SendCommand(int id) const {
    if (window) win::SendMessage(window, win::WM_COMMAND, static_cast<WPARAM>(id), 0);
}

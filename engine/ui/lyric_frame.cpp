/*
 * Answers the messages that let a window be dragged by its surface and expanded from one corner.
 * Hit-testing and button release work as a pair: a point in the view's corner is reported as
 * client area, so its release arrives as WM_LBUTTONUP and can become the expand command, while
 * other client points pass for caption and start a move. Nothing is stored between messages; the
 * view is looked up by its control id each time.
 */
#include "engine/ui/lyric_frame.h"

#include "engine/ui/hand_painted_button.h"
#include "engine/ui/lyric_window_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace {

// The corner a person grabs to expand the window, at the bottom right.
constexpr int kCornerWidth = 40;
constexpr int kCornerHeight = 20;
constexpr const char* kButtonFontFace = "新宋体";

// The right and bottom edges are exclusive: in a 300 by 200 area the corner covers x 260 to 299
// and y 180 to 199.
bool InCorner(const RECT& area, int x, int y) {
    return x >= area.right - kCornerWidth && x < area.right && y >= area.bottom - kCornerHeight &&
           y < area.bottom;
}

// Dragging from anywhere moves the window, except from the view's corner, which
// stays client area so that releasing there can expand.
LRESULT HitTest(HWND window, WPARAM wParam, LPARAM lParam) {
    const LRESULT hit = win::DefWindowProc(window, win::WM_NCHITTEST, wParam, lParam);
    if (hit != win::HTCLIENT) return hit;
    HWND view = win::GetDlgItem(window, kIdLyricView);
    if (!view) return win::HTCAPTION;
    // WM_NCHITTEST carries screen coordinates, so the point is converted before it is compared
    // with the view's client rectangle.
    POINT p{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
    win::ScreenToClient(view, &p);
    RECT area{};
    win::GetClientRect(view, &area);
    return InCorner(area, p.x, p.y) ? win::HTCLIENT : win::HTCAPTION;
}

void FollowSize(HWND window, int clientWidth) {
    HWND view = win::GetDlgItem(window, kIdLyricView);
    if (!view) return;
    RECT r{};
    win::GetWindowRect(view, &r);
    // Only the width follows the window; the view keeps its height and its place at the top left.
    win::MoveWindow(view, 0, 0, clientWidth, r.bottom - r.top, TRUE);
}

}  // namespace

bool HandleFrameMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (IsColourRequest(msg)) {
        *result = AnswerColourRequest(msg, wParam, lParam, win::RGB(255, 255, 255));
        return true;
    }
    switch (msg) {
        case win::WM_NCHITTEST:
            *result = HitTest(window, wParam, lParam);
            return true;
        case win::WM_LBUTTONUP: {
            RECT client{};
            win::GetClientRect(window, &client);
            if (InCorner(client, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam))) {
                win::SendMessage(window, win::WM_COMMAND, kIdExpand, 0);
            }
            *result = 0;
            return true;
        }
        case win::WM_SIZE:
            FollowSize(window, win::LOWORD(lParam));
            *result = 0;
            return true;
        case win::WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const win::DRAWITEMSTRUCT*>(lParam);
            // Returning before result is written keeps the promise that unhandled messages leave
            // it untouched.
            if (!item || item->CtlType != win::ODT_BUTTON) return false;
            PaintHandPaintedButton(*item, kButtonFontFace);
            *result = TRUE;
            return true;
        }
        default:
            return false;
    }
}

/*
 * Packs a window message and the current cursor position into an MSG, hands it to the engine under
 * a code chosen by the kind of message, and answers whether the message was taken. That answer is
 * the same with or without an engine.
 */
#include "hosts/wmp/effect/mouse_forwarding.h"

#include "hosts/wmp/effect/engine_load.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace effect {

namespace {

constexpr int kCornerWidth = 40;
constexpr int kCornerHeight = 20;

void Tell(int code, const MSG& record) {
    if (ILyricEngine* engine = Engine()) engine->lpVtbl->HandleMouse(engine, code, &record);
}

bool InCorner(HWND playerWindow, LPARAM lParam) {
    // Read without a sign: a coordinate of -1 becomes 65535, which lies past the client edge and
    // so outside the corner.
    const int x = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF);
    const int y = static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
    RECT client{};
    win::GetClientRect(playerWindow, &client);
    const int dx = client.right - x;
    const int dy = client.bottom - y;
    return dx > 0 && dx < kCornerWidth && dy > 0 && dy < kCornerHeight;
}

}  // namespace

HRESULT ForwardMouse(HWND playerWindow, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG record{playerWindow, message, wParam, lParam, 0, {}};
    win::GetCursorPos(&record.pt);
    switch (message) {
        case win::WM_LBUTTONUP:
            // A left release elsewhere is not passed to the engine at all.
            if (!InCorner(playerWindow, lParam)) return S_FALSE;
            Tell(VELO_MOUSE_CONFIGURE, record);
            return S_OK;
        case win::WM_RBUTTONUP:
            Tell(VELO_MOUSE_MENU, record);
            return S_OK;
        default:
            Tell(VELO_MOUSE_OTHER, record);
            return S_FALSE;
    }
}

}  // namespace effect

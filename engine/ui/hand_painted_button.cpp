/*
 * Answers the colour requests controls send to their parent window, and draws owner-drawn push
 * buttons from filled rectangles and text. A button is painted from back to front: the face covers
 * the whole item, then come the edge, the focus dots and the caption, so an earlier step moved
 * later would cover the others. The pressed state picks the colours and shifts the caption, but
 * not the edge or the dots.
 */
#include "engine/ui/hand_painted_button.h"

#include "platform/win/window.h"

namespace {

// The dialogs' font: 10 points on a 96-dpi screen.
constexpr int kCaptionHeight = -13;
constexpr int kFocusInset = 3;

void Fill(HDC dc, RECT rect, win::COLORREF colour) {
    win::UniqueBrush brush(win::CreateSolidBrush(colour));
    win::FillRect(dc, &rect, brush.get());
}

// Lit top and left edges, shaded bottom and right ones, one pixel wide.
void Draw3dFrame(HDC dc, const RECT& r, win::COLORREF topLeft, win::COLORREF bottomRight) {
    // FillRect leaves out the right and bottom border, hence the ones added and subtracted. On a
    // button from 0 to 10 the lit row covers x 0 to 8; the shaded column takes x 9, so the top
    // right corner is shaded.
    Fill(dc, {r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    Fill(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    Fill(dc, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    Fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

// Every other pixel of the rectangle's outline, as a focus rectangle is dotted.
void DrawFocusFrame(HDC dc, const RECT& r) {
    const win::UniqueBrush black(win::CreateSolidBrush(win::RGB(0, 0, 0)));
    auto dot = [&](int x, int y) {
        RECT pixel{x, y, x + 1, y + 1};
        win::FillRect(dc, &pixel, black.get());
    };
    for (int x = r.left; x < r.right; x += 2) {
        dot(x, r.top);
        dot(x, r.bottom - 1);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        dot(r.left, y);
        dot(r.right - 1, y);
    }
}

}  // namespace

// The colour requests have consecutive message numbers, so a range check is enough.
bool IsColourRequest(UINT msg) {
    return msg >= win::WM_CTLCOLORMSGBOX && msg <= win::WM_CTLCOLORSTATIC;
}

LRESULT AnswerColourRequest(UINT msg, WPARAM wParam, LPARAM lParam, win::COLORREF textColour) {
    // Static because the receiver paints with the returned brush after this call has ended.
    static const win::UniqueBrush panel(win::CreateSolidBrush(kPanelColour));
    auto dc = reinterpret_cast<HDC>(wParam);
    if (dc) {
        win::SetBkMode(dc, win::TRANSPARENT);
        win::SetTextColor(dc, textColour);
        win::SetBkColor(dc, kPanelColour);
        if (msg == win::WM_CTLCOLOREDIT) {
            RECT area{};
            win::GetClientRect(reinterpret_cast<HWND>(lParam), &area);
            win::FillRect(dc, &area, panel.get());
        }
    }
    return reinterpret_cast<LRESULT>(panel.get());
}

void PaintHandPaintedButton(const win::DRAWITEMSTRUCT& item, const char* fontFace) {
    HDC dc = item.hDC;
    if (!dc) return;
    const bool pressed = (item.itemState & win::ODS_SELECTED) != 0;
    const RECT& r = item.rcItem;
    Fill(dc, r, pressed ? kButtonFacePressed : kButtonFace);
    if (pressed) {
        Draw3dFrame(dc, r, kButtonShadow, kButtonLight);
    } else {
        Draw3dFrame(dc, r, kButtonLight, kButtonShadow);
    }
    RECT face = r;
    if (pressed) {
        ++face.left;
        ++face.top;
        ++face.right;
        ++face.bottom;
    }
    if (item.itemState & win::ODS_FOCUS) {
        DrawFocusFrame(dc, {r.left + kFocusInset, r.top + kFocusInset, r.right - kFocusInset,
                            r.bottom - kFocusInset});
    }
    char caption[256] = {};
    win::GetWindowText(item.hwndItem, caption, sizeof caption);
    const win::UniqueFont font(win::CreateFont(kCaptionHeight, 0, 0, 0, win::FW_NORMAL, 0, 0, 0,
                                               win::DEFAULT_CHARSET, 0, 0, 0, win::FF_DONTCARE,
                                               fontFace));
    // Declared after the font and so destroyed before it: the selection ends while the font still
    // exists.
    const win::ScopedSelect<HFONT> select(dc, font.get());
    win::SetBkMode(dc, win::TRANSPARENT);
    constexpr UINT kFormat = win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE;
    win::SetTextColor(dc, win::RGB(0, 0, 0));
    win::DrawText(dc, caption, -1, &face, kFormat);
    // Drawn second, the white copy covers the black one where they overlap, leaving black as a
    // thin shadow at the upper left of the letters.
    RECT lit{face.left + 1, face.top + 1, face.right + 1, face.bottom + 1};
    win::SetTextColor(dc, win::RGB(255, 255, 255));
    win::DrawText(dc, caption, -1, &lit, kFormat);
}

// The look the lyric window and the online search dialog share: a blue ground with
// light text on it, and push buttons painted by hand in yellow.
#pragma once

#include "platform/qt/gdi.h"
#include "platform/win/messages.h"

inline constexpr win::COLORREF kPanelColour = win::RGB(81, 126, 220);
inline constexpr win::COLORREF kButtonFace = win::RGB(220, 192, 0);
inline constexpr win::COLORREF kButtonFacePressed = win::RGB(250, 128, 0);
inline constexpr win::COLORREF kButtonLight = win::RGB(255, 255, 255);
inline constexpr win::COLORREF kButtonShadow = win::RGB(128, 128, 128);

// True for the WM_CTLCOLOR* requests.
bool IsColourRequest(UINT msg);

// Answers a colour request (dc in wParam, the control in lParam): text in textColour
// on a transparent background, an edit control's area filled with the panel colour.
// Returns the panel brush, made once for the process.
LRESULT AnswerColourRequest(UINT msg, WPARAM wParam, LPARAM lParam, win::COLORREF textColour);

// Paints an owner-drawn button as WM_DRAWITEM asks: face, three-dimensional edge
// (sunken while pressed, the face then one pixel down and right), a focus rectangle
// and the caption in fontFace, black with a white copy one pixel down and right.
void PaintHandPaintedButton(const win::DRAWITEMSTRUCT& item, const char* fontFace);

// The Qt side of the device contexts, for presentation back ends, snapshots and tests:
// DCs over a caller's QImage or QPainter, the pixels of a window's surface, and the
// application object Qt's fonts need.
#pragma once

#include <QImage>
#include <QString>

#include "platform/qt/gdi.h"

class QPainter;

namespace win {

// Makes a QGuiApplication when the process has no Qt application yet (the offscreen
// platform when there is no display), so that fonts work in a host without a window.
// A host that wants its own QApplication makes it before anything is drawn. False
// when the process's application is a QCoreApplication, which cannot draw text.
bool EnsureGuiApplication();

// A DC drawing on image, which must outlive it (RGB32 keeps raster operations exact).
HDC CreateDCForImage(QImage* image);
// A DC drawing through a painter that is active and outlives it, such as a widget's in
// its paint event; blits read from it only when it paints on a QImage.
HDC CreateDCForPainter(QPainter* painter);

// A copy of the window's surface; a null image when it has none. A layered window's
// (SetLayeredWindowAttributes) has an alpha channel: its colour key at alpha 0.
QImage WindowSurfaceImage(HWND hwnd);

// The installed family a face is drawn in: the face itself when installed, otherwise
// one with Chinese glyphs, a Song (serif) one first.
QString ResolveFontFace(const QString& face);

}  // namespace win

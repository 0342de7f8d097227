// Fonts and text, and the application object Qt's fonts need.
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/gdi_qt.h"

namespace win {
namespace {

// Creates fonts, draws and measures text on device contexts, and makes the Qt application that
// fonts need. The functions that touch fonts first call EnsureGuiApplication(), which runs
// MakeApplication() at most once. A face name goes through ResolveFontFace(), which keeps
// FindFace()'s answers in gFaces under gFaceMutex. CreateFont() turns the answer into a font,
// SelectObject() hangs it on a DC, and DrawText() and GetTextExtentPoint32() read it back through
// FontOf(), which falls back to the stock font.
void MakeApplication() {
    if (QCoreApplication::instance()) return;
    // Static because QGuiApplication keeps references to argc and argv, which must stay valid as
    // long as it lives.
    static char name[] = "velo";
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platformOption, offscreen, nullptr};
    // Without a display Qt would abort; text still draws on the offscreen platform.
    const bool headless =
        !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("QT_QPA_PLATFORM");
    // The count decides whether Qt sees the option: 3 passes "-platform offscreen", 1 ends the
    // arguments after the name, so Qt picks its platform as usual.
    static int argc = headless ? 3 : 1;
    // Never destroyed: at exit Qt's own statics go first, and its destructor would crash.
    static QGuiApplication* const application =
        std::make_unique<QGuiApplication>(argc, argv).release();
    (void)application;
}

// Installed families looked up once per face: the font database is slow to ask.
std::mutex gFaceMutex;
std::map<QString, QString> gFaces;

// Tries the face itself, then the preferred list in order, then the first family the database
// lists for Simplified Chinese. With none of these the name comes back unchanged and Qt does its
// own matching.
QString FindFace(const QString& face) {
    if (!face.isEmpty() && QFontDatabase::hasFamily(face)) return face;
    // Song faces stand in best for the serif faces the suite names; any face with
    // Chinese glyphs keeps the text readable.
    static const char* const kPreferred[] = {
        "Noto Serif CJK SC", "Source Han Serif SC", "AR PL UMing CN",      "AR PL SungtiL GB",
        "WenQuanYi Zen Hei", "Noto Sans CJK SC",    "WenQuanYi Micro Hei", "Droid Sans Fallback",
    };
    for (const char* candidate : kPreferred) {
        if (QFontDatabase::hasFamily(QString::fromUtf8(candidate))) {
            return QString::fromUtf8(candidate);
        }
    }
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    return chinese.isEmpty() ? face : chinese.front();
}

// Only the family bits count; the mask drops the low four bits, so a pitch given there does not
// change the hint.
QFont::StyleHint HintOf(DWORD pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
        case FF_ROMAN:
            return QFont::Serif;
        case FF_SWISS:
            return QFont::SansSerif;
        case FF_MODERN:
            return QFont::TypeWriter;
        case FF_SCRIPT:
            return QFont::Cursive;
        case FF_DECORATIVE:
            return QFont::Decorative;
        default:
            return QFont::AnyStyle;
    }
}

const QFont& FontOf(HDC dc) {
    return (dc->font ? dc->font : detail::StockFont())->font;
}

// The length counts UTF-8 bytes, not characters; a negative one means the text runs to its
// terminating null.
QString Utf8(const char* text, int length) {
    return QString::fromUtf8(text, length < 0 ? static_cast<qsizetype>(strlen(text)) : length);
}

}  // namespace

bool EnsureGuiApplication() {
    static std::once_flag once;
    std::call_once(once, MakeApplication);
    // Checked on each call, not remembered: an application the host made may be a plain
    // QCoreApplication, and then the cast gives null.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QString ResolveFontFace(const QString& face) {
    std::lock_guard lock(gFaceMutex);
    auto found = gFaces.find(face);
    // The lock is held during the lookup too, so two threads cannot ask for the same face at once.
    // FindFace() must therefore not call back into this function.
    if (found == gFaces.end()) found = gFaces.emplace(face, FindFace(face)).first;
    return found->second;
}

namespace detail {

// Built at the first call and shared by the DCs that have no font of their own. Without a GUI
// application the font stays as default-constructed, and later calls do not try again.
HFONT StockFont() {
    static HFONT__ stock = [] {
        HFONT__ font;
        if (EnsureGuiApplication()) {
            font.font = QFont(ResolveFontFace(QString()));
            font.font.setPixelSize(16);
        }
        font.stock = true;
        return font;
    }();
    return &stock;
}

}  // namespace detail

// Returns a font the caller owns, or null when there is no GUI application. A negative height is a
// character height in pixels, a positive one a cell height to fit within, and zero gives 16
// pixels.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face) {
    if (!EnsureGuiApplication()) return nullptr;
    auto made = std::make_unique<HFONT__>();
    QFont& font = made->font;
    font.setFamily(ResolveFontFace(QString::fromUtf8(face ? face : "")));
    font.setStyleHint(HintOf(pitchAndFamily));
    // Grey edges look the same on every screen and keep the glyphs' colours pure.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    // QFont accepts weights from 1 to 1000; zero or less leaves its default weight.
    if (weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setItalic(italic != 0);
    font.setUnderline(underline != 0);
    font.setStrikeOut(strikeOut != 0);
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // A cell height: the largest character height whose cell fits in it, as the
        // font mapper chooses.
        font.setPixelSize(height);
        const int cell = QFontMetrics(font).height();
        // Scales by the measured ratio, and adds one so that rounding down does not skip a size
        // that fits. For a height of 20 whose cell measures 27, 400 / 27 + 1 gives 15 as the first
        // size to try.
        int size = cell > height ? std::max(1, height * height / cell + 1) : height;
        // Steps down until the cell fits, for at most 16 sizes, since each step costs a font
        // measurement.
        for (int step = 0; step < 16 && size > 1; ++step, --size) {
            font.setPixelSize(size);
            if (QFontMetrics(font).height() <= height) break;
        }
    } else {
        font.setPixelSize(16);
    }
    return made.release();
}

HFONT SelectObject(HDC dc, HFONT font) {
    if (!dc || !font) return nullptr;
    HFONT old = dc->font;
    // The count follows the font: the old one loses a selection and the new one gains it, so
    // selecting the same font again leaves its count as it was.
    if (old) --old->selections;
    dc->font = font;
    ++font->selections;
    return old;
}

// Returns the height of the text as laid out, or 0 when an argument is null or nothing can be
// painted on.
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
    if (!dc || !text || !rect || !EnsureGuiApplication()) return 0;
    QPainter* p = dc->Painter();
    if (!p) return 0;
    QString s = Utf8(text, length);
    int flags = (format & DT_CENTER)  ? Qt::AlignHCenter
                : (format & DT_RIGHT) ? Qt::AlignRight
                                      : Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        // Qt would break the line at a newline, so a single line gets spaces instead. Only this
        // branch honours vertical centring and bottom alignment.
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        flags |= (format & DT_VCENTER)  ? Qt::AlignVCenter
                 : (format & DT_BOTTOM) ? Qt::AlignBottom
                                        : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        // Both flags together let a long run without spaces break too, instead of running past the
        // width.
        if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap | Qt::TextWrapAnywhere;
    }
    if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
    // RECT's right and bottom lie just outside the area, so the differences are the width and
    // height QRect takes.
    const QRect area(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    p->setFont(FontOf(dc));
    QRect drawn;
    if (dc->bkMode == OPAQUE) {
        // The text is measured before it is drawn, because the background must be down before the
        // glyphs. The fill stays inside the rectangle even with DT_NOCLIP.
        drawn = p->boundingRect(area, flags, s);
        p->fillRect(drawn & area, detail::ToQColor(dc->bkColor));
    }
    p->setPen(detail::ToQColor(dc->textColor));
    p->drawText(area, flags, s, &drawn);
    return drawn.height();
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size) {
    if (!dc || !text || !size || !EnsureGuiApplication()) return FALSE;
    const QFontMetrics metrics(FontOf(dc));
    // Measured as one line: the height is the font's line height whatever the text holds.
    size->cx = metrics.horizontalAdvance(Utf8(text, length));
    size->cy = metrics.height();
    return TRUE;
}

}  // namespace win

// Windows of the table as Qt widgets. All widget state lives on the Qt thread; the
// observer, called on any thread, hands changes made elsewhere to it.
#include "platform/qt/window_backend_qt.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/qt/controls_qt.h"
#include "platform/qt/dialogs_qt.h"
#include "platform/qt/gdi_qt.h"
#include "platform/qt/message_pump_qt.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_backend.h"

namespace win {
namespace {

bool IsVisibleStyle(HWND hwnd) {
    return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool Resizable(HWND hwnd) {
    return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_THICKFRAME) != 0;
}

DWORD ExStyle(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
}

bool Layered(HWND hwnd) {
    return (ExStyle(hwnd) & WS_EX_LAYERED) != 0;
}

// A window that lets the pointer through takes it while a person holds these, so that
// it can be moved like any other.
constexpr Qt::KeyboardModifiers kTakeInputModifiers = Qt::ControlModifier | Qt::AltModifier;
// How often the modifiers are asked while such a window shows: Qt hears of no key
// pressed for another program's window, and each question is one round trip to the
// display server.
constexpr int kModifierPollMs = 150;
// How close to a colour key, in each of red, green and blue, a pixel is left out of a
// window's shape.
constexpr int kNearKey = 80;

QRect TableRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Qt's key as the virtual key Windows would report; 0 for keys with none.
UINT VirtualKey(const QKeyEvent& event) {
    const int key = event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return static_cast<UINT>(key);
    }
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (key) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Plus:
            return keypad ? VK_ADD : VK_OEM_PLUS;
        case Qt::Key_Minus:
            return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Slash:
            return VK_DIVIDE;
    }
    return 0;
}

LPARAM PointParam(QPoint point) {
    return MAKELPARAM(static_cast<WORD>(point.x()), static_cast<WORD>(point.y()));
}

// A top-level window of the table. A person's input becomes its messages; moving and
// resizing go through the table (MoveWindow), which the widget then follows.
class TopLevelWidget : public QWidget {
  public:
    explicit TopLevelWidget(HWND hwnd) : hwnd_(hwnd) {}

    // Called while the widget is changed from the table: its events are no input.
    void FromTable(const std::function<void()>& change) {
        const bool was = syncing_;
        syncing_ = true;
        change();
        syncing_ = was;
    }

  protected:
    void closeEvent(QCloseEvent* event) override {
        // The window decides: the lyric window hides itself and lives on.
        event->ignore();
        SendMessage(hwnd_, WM_CLOSE, 0, 0);
        // A window that never ends the program and hid itself is closed for Qt too,
        // or it would hold up the closing of every window that quitting begins with.
        if (!testAttribute(Qt::WA_QuitOnClose) && IsWindow(hwnd_) && !IsVisibleStyle(hwnd_)) {
            event->accept();
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (const UINT key = VirtualKey(*event)) SendMessage(hwnd_, WM_KEYDOWN, key, 0);
        // The characters TranslateMessage would have made.
        for (const char32_t c : event->text().toUcs4()) {
            if (c != 0x7F) SendMessage(hwnd_, WM_CHAR, c, 0);
        }
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (const UINT key = VirtualKey(*event)) SendMessage(hwnd_, WM_KEYUP, key, 0);
    }

    void mousePressEvent(QMouseEvent* event) override {
        const QPoint client = event->position().toPoint();
        const QPoint screen = TableRect(hwnd_).topLeft() + client;
        SetCursorPos(screen.x(), screen.y());
        const LRESULT hit = SendMessage(hwnd_, WM_NCHITTEST, 0, PointParam(screen));
        const bool left = event->button() == Qt::LeftButton;
        if (hit == HTCAPTION) {
            if (left) {
                SendMessage(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, PointParam(screen));
                Track(Tracking::Move, event);
            } else if (event->button() == Qt::RightButton) {
                SendMessage(hwnd_, WM_NCRBUTTONDOWN, HTCAPTION, PointParam(screen));
            }
            return;
        }
        if (hit == HTBOTTOMRIGHT && left && Resizable(hwnd_)) {
            Track(Tracking::Resize, event);
            return;
        }
        if (left) SendMessage(hwnd_, WM_LBUTTONDOWN, 0, PointParam(client));
        if (event->button() == Qt::RightButton) {
            SendMessage(hwnd_, WM_RBUTTONDOWN, 0, PointParam(client));
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint client = event->position().toPoint();
        if (tracking_ == Tracking::None) {
            SendMessage(hwnd_, WM_MOUSEMOVE, 0, PointParam(client));
            return;
        }
        const QPoint moved = event->globalPosition().toPoint() - trackFrom_;
        QRect r = trackStart_;
        if (tracking_ == Tracking::Move) {
            r.moveTo(r.topLeft() + moved);
        } else {
            r.setSize((r.size() + QSize(moved.x(), moved.y())).expandedTo(QSize(1, 1)));
        }
        MoveWindow(hwnd_, r.x(), r.y(), r.width(), r.height(), TRUE);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (tracking_ != Tracking::None) {
            tracking_ = Tracking::None;
            return;
        }
        const QPoint client = event->position().toPoint();
        if (event->button() == Qt::LeftButton) {
            SendMessage(hwnd_, WM_LBUTTONUP, 0, PointParam(client));
        }
        if (event->button() == Qt::RightButton) {
            SendMessage(hwnd_, WM_RBUTTONUP, 0, PointParam(client));
        }
    }

    // A layered window draws itself on its surface; around what it draws, what lies
    // below shows.
    void paintEvent(QPaintEvent* event) override {
        if (!Layered(hwnd_)) return QWidget::paintEvent(event);
        // A repaint still due is drawn now, so the picture is never a stale one.
        if (OnOwnerThread(hwnd_)) UpdateWindow(hwnd_);
        const QImage image = WindowSurfaceImage(hwnd_);
        COLORREF key = 0;
        DWORD flags = 0;
        if (GetLayeredWindowAttributes(hwnd_, &key, nullptr, &flags) && (flags & LWA_COLORKEY)) {
            CutHoles(image, key);
        }
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.drawImage(0, 0, image);
    }

    // A window manager moving or sizing the window tells the table.
    void moveEvent(QMoveEvent*) override { TellGeometry(); }
    void resizeEvent(QResizeEvent*) override { TellGeometry(); }

  public:
    // The colour key's holes are cut out of the window's shape too: without a
    // compositor an X server shows no alpha, but every one shapes windows. A shape has
    // no partial pixels, so the smoothed edges of what was drawn over the key, close
    // to it, are left out of it rather than shown as a dark rim.
    void CutHoles(const QImage& image, COLORREF key) {
        QImage solid = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < solid.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(solid.scanLine(y));
            for (int x = 0; x < solid.width(); ++x) {
                const QRgb p = row[x];
                if (std::abs(qRed(p) - GetRValue(key)) < kNearKey &&
                    std::abs(qGreen(p) - GetGValue(key)) < kNearKey &&
                    std::abs(qBlue(p) - GetBValue(key)) < kNearKey) {
                    row[x] = 0;
                }
            }
        }
        QRegion shape(QBitmap::fromImage(solid.createAlphaMask()));
        // An empty mask would be none at all: one pixel stands in for nothing.
        if (shape.isEmpty()) shape = QRegion(0, 0, 1, 1);
        if (mask() == shape) return;
        setMask(shape);
        // This paint is clipped to the shape it began with: what the new one adds
        // is painted next time round.
        update();
    }

    // For a window that lets the pointer through: whether it takes the pointer now. The
    // native window changes in place; a widget's flags would make it anew.
    void TakeInput(bool take) {
        QWindow* window = windowHandle();
        const bool through = !take && tracking_ == Tracking::None;
        if (window && window->flags().testFlag(Qt::WindowTransparentForInput) != through) {
            window->setFlag(Qt::WindowTransparentForInput, through);
        }
    }

  private:
    enum class Tracking { None, Move, Resize };

    // The system moves or sizes the window where it can; otherwise the pointer does.
    void Track(Tracking what, QMouseEvent* event) {
        QWindow* window = windowHandle();
        const bool bySystem =
            window &&
            (what == Tracking::Move ? window->startSystemMove()
                                    : window->startSystemResize(Qt::BottomEdge | Qt::RightEdge));
        if (bySystem) return;
        tracking_ = what;
        trackFrom_ = event->globalPosition().toPoint();
        trackStart_ = TableRect(hwnd_);
    }

    void TellGeometry() {
        if (syncing_ || !isVisible()) return;
        const QRect table = TableRect(hwnd_);
        QRect shown = geometry();
        if (!Resizable(hwnd_)) shown.setSize(table.size());
        if (shown != table) {
            MoveWindow(hwnd_, shown.x(), shown.y(), shown.width(), shown.height(), TRUE);
        }
    }

    HWND hwnd_;
    bool syncing_ = false;
    Tracking tracking_ = Tracking::None;
    QPoint trackFrom_;
    QRect trackStart_;
};

// A layered window's surface, which it draws on, for as long as it is presented.
class SurfaceHold {
  public:
    SurfaceHold() = default;
    SurfaceHold(const SurfaceHold&) = delete;
    SurfaceHold& operator=(const SurfaceHold&) = delete;
    ~SurfaceHold() {
        if (hwnd_) DetachWindowSurface(hwnd_);
    }
    void Attach(HWND hwnd) {
        if (AttachWindowSurface(hwnd)) hwnd_ = hwnd;
    }

  private:
    HWND hwnd_ = nullptr;
};

struct Presented {
    SurfaceHold surface;  // after the widget, which paints from it, goes
    std::unique_ptr<TopLevelWidget> widget;
    std::map<HWND, std::unique_ptr<ControlView>> children;  // before widget goes
};

// Qt thread only.
std::map<HWND, Presented> gPresented;
std::optional<QtMessagePumpHold> gPump;
QPointer<QTimer> gModifierPoll;  // owned by the application

// What a top-level window's styles ask of the window system, before it first shows:
// a popup without a caption has no frame, a tool window no task bar entry, a layered
// one a see-through background.
void ApplyWindowKind(HWND hwnd, QWidget& widget) {
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    const DWORD ex = ExStyle(hwnd);
    Qt::WindowFlags flags = widget.windowFlags();
    if ((style & WS_POPUP) && !(style & WS_CAPTION)) flags |= Qt::FramelessWindowHint;
    if (ex & WS_EX_TOOLWINDOW) {
        flags |= Qt::Tool;
        // As on Windows, closing a tool window never ends the program.
        widget.setAttribute(Qt::WA_QuitOnClose, false);
    }
    if (ex & WS_EX_TRANSPARENT) flags |= Qt::WindowTransparentForInput;
    if (ex & WS_EX_NOACTIVATE) {
        flags |= Qt::WindowDoesNotAcceptFocus;
        widget.setAttribute(Qt::WA_ShowWithoutActivating);
    }
    if (ex & WS_EX_LAYERED) widget.setAttribute(Qt::WA_TranslucentBackground);
    if (flags != widget.windowFlags()) widget.setWindowFlags(flags);
}

// The modifiers are asked only while a window that lets the pointer through shows.
void PollModifiers() {
    const bool held =
        (QGuiApplication::queryKeyboardModifiers() & kTakeInputModifiers) == kTakeInputModifiers;
    for (auto& [hwnd, shown] : gPresented) {
        if (ExStyle(hwnd) & WS_EX_TRANSPARENT) shown.widget->TakeInput(held);
    }
}

void WatchModifiersWhileNeeded() {
    const bool needed = std::any_of(gPresented.begin(), gPresented.end(), [](const auto& entry) {
        return (ExStyle(entry.first) & WS_EX_TRANSPARENT) && entry.second.widget->isVisible();
    });
    if (needed && !gModifierPoll) {
        gModifierPoll = new QTimer(QCoreApplication::instance());
        QObject::connect(gModifierPoll, &QTimer::timeout, PollModifiers);
        gModifierPoll->start(kModifierPollMs);
    } else if (!needed && gModifierPoll) {
        delete gModifierPoll.data();
    }
}

void SyncTopLevel(HWND hwnd, Presented& shown) {
    TopLevelWidget& widget = *shown.widget;
    widget.FromTable([&] {
        const QString caption = QString::fromStdString(InternalGetWindowText(hwnd));
        if (widget.windowTitle() != caption) widget.setWindowTitle(caption);
        const QRect table = TableRect(hwnd);
        if (Resizable(hwnd)) {
            widget.setMinimumSize(1, 1);
            widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            if (widget.size() != table.size()) widget.resize(table.size());
        } else if (widget.size() != table.size()) {
            widget.setFixedSize(table.size());
        }
        // The table's rectangle is the client area; Qt moves a window by its frame.
        const QPoint client = widget.geometry().topLeft();
        if (client != table.topLeft()) widget.move(table.topLeft() - (client - widget.pos()));
        const bool topmost = (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        if (widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topmost) {
            widget.setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
        }
        widget.setEnabled((GetWindowLongPtr(hwnd, GWL_STYLE) & WS_DISABLED) == 0);
        widget.setVisible(IsVisibleStyle(hwnd));
    });
    ApplyRequestedColors(&widget, hwnd, WM_CTLCOLORDLG);
    if (Layered(hwnd)) widget.update();
    WatchModifiersWhileNeeded();
}

void AddChild(Presented& shown, HWND child) {
    if (shown.children.count(child)) return;
    std::unique_ptr<ControlView> view = MakeControlView(child, shown.widget.get());
    if (!view) return;
    view->Sync();
    shown.children[child] = std::move(view);
}

BOOL VELO_STDCALL AddEachChild(HWND child, LPARAM context) {
    AddChild(*reinterpret_cast<Presented*>(context), child);
    return TRUE;
}

void End(std::map<HWND, Presented>::iterator found) {
    gPresented.erase(found);
    WatchModifiersWhileNeeded();
    if (gPresented.empty()) {
        gPump.reset();
        SetWindowObserver(nullptr, nullptr);
    }
}

bool Present(HWND window);

// A top-level window the presenting thread makes is shown as well.
bool PresentedAlongside(HWND hwnd) {
    return !(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) && OnOwnerThread(hwnd);
}

void Apply(HWND hwnd, WindowChange change) {
    auto top = gPresented.find(hwnd);
    if (top != gPresented.end()) {
        if (change == WindowChange::Destroying) {
            End(top);
            return;
        }
        SyncTopLevel(hwnd, top->second);
        // A dialog repainted asks its controls' colours again.
        if (change == WindowChange::Invalidated) {
            for (auto& [child, view] : top->second.children) view->Sync();
        }
        return;
    }
    // The parent of a child being destroyed may already be gone from the table.
    for (auto& [parent, shown] : gPresented) {
        auto child = shown.children.find(hwnd);
        if (child != shown.children.end()) {
            if (change == WindowChange::Destroying) {
                shown.children.erase(child);
            } else {
                child->second->Sync();
            }
            return;
        }
    }
    if (change != WindowChange::Created) return;
    auto parent = gPresented.find(GetParent(hwnd));
    if (parent != gPresented.end() && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) {
        AddChild(parent->second, hwnd);
    } else if (PresentedAlongside(hwnd)) {
        Present(hwnd);
    }
}

void OnWindowChange(void*, HWND hwnd, WindowChange change) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread()) {
        Apply(hwnd, change);
        return;
    }
    // Destroying comes before the window goes, but the handle means nothing once the
    // queued call runs; the table is asked again there.
    QMetaObject::invokeMethod(
        app,
        [hwnd, change] {
            if (change == WindowChange::Destroying || IsWindow(hwnd)) Apply(hwnd, change);
        },
        Qt::QueuedConnection);
}

// The first window presented brings the observer and the pump; End takes them away.
void Begin() {
    if (!gPresented.empty()) return;
    // Windows that place themselves on the screen learn where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        SetWorkArea(
            {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
    }
    SetWindowObserver(OnWindowChange, nullptr);
    gPump.emplace();
    InstallQtDialogs();
}

// The table knows no screen, so a window that asks to be centred is placed here.
void CentreOnScreen(HWND window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || (GetWindowLongPtr(window, GWL_STYLE) & DS_CENTER) == 0) return;
    const QRect table = TableRect(window);
    QRect centred(QPoint(), table.size());
    centred.moveCenter(screen->availableGeometry().center());
    MoveWindow(window, centred.left(), centred.top(), centred.width(), centred.height(), TRUE);
}

bool Present(HWND window) {
    if (gPresented.count(window)) return true;
    Begin();
    CentreOnScreen(window);
    Presented& shown = gPresented[window];
    shown.widget = std::make_unique<TopLevelWidget>(window);
    ApplyWindowKind(window, *shown.widget);
    EnumChildWindows(window, AddEachChild, reinterpret_cast<LPARAM>(&shown));
    if (Layered(window)) {
        shown.surface.Attach(window);
        InvalidateRect(window, nullptr, TRUE);
    }
    SyncTopLevel(window, shown);
    return true;
}

bool EnsureWidgetsApplication() {
    if (!QCoreApplication::instance()) {
        // Without a display Qt would abort: the host chooses the offscreen platform.
        if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("QT_QPA_PLATFORM")) {
            return false;
        }
        static char name[] = "velo";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        // Never destroyed: at exit Qt's own statics go first, and its destructor would crash.
        static QApplication* const application =
            std::make_unique<QApplication>(argc, argv).release();
        (void)application;
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

bool PresentWithQt(HWND window) {
    if (!IsWindow(window) || !OnOwnerThread(window) || !EnsureWidgetsApplication()) return false;
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return false;
    return Present(window);
}

void EndQtPresentation(HWND window) {
    auto found = gPresented.find(window);
    if (found != gPresented.end()) End(found);
}

bool SaveWindowPicture(HWND window, const char* pngPath) {
    if (!pngPath || !gPresented.count(window)) return false;
    // Changes other threads made reach the widgets first.
    QCoreApplication::processEvents();
    auto found = gPresented.find(window);
    if (found == gPresented.end()) return false;
    SyncTopLevel(window, found->second);
    for (const auto& [child, view] : found->second.children) view->Sync();
    // The controls' contents arrive through Qt's loop.
    QCoreApplication::processEvents();
    found = gPresented.find(window);
    if (found == gPresented.end()) return false;
    return found->second.widget->grab().save(QString::fromUtf8(pngPath), "PNG");
}

}  // namespace win

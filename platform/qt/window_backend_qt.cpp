// Windows of the table as Qt widgets. All widget state lives on the Qt thread; the
// observer, called on any thread, hands changes made elsewhere to it.
#include "platform/qt/window_backend_qt.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/qt/dialogs_qt.h"
#include "platform/qt/gdi_qt.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_backend.h"
#include "velo/lyric_window.h"

namespace win {
namespace {

bool IsVisibleStyle(HWND hwnd) {
    return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool OnOwnerThread(HWND hwnd) {
    return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

bool DrawsItself(HWND hwnd) {
    char name[64] = {};
    GetClassName(hwnd, name, sizeof name);
    return strcasecmp(name, VELO_LYRIC_VIEW_CLASS) == 0;
}

// A child that draws itself: shows the pixels of its surface.
class SurfaceWidget : public QWidget {
  public:
    SurfaceWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // A repaint still due is drawn now, so the picture is never a stale one.
        if (OnOwnerThread(hwnd_)) UpdateWindow(hwnd_);
        QPainter painter(this);
        const QImage pixels = WindowSurfaceImage(hwnd_);
        if (pixels.isNull()) {
            painter.fillRect(rect(), Qt::black);
        } else {
            painter.drawImage(0, 0, pixels);
        }
    }

  private:
    HWND hwnd_;
};

class TopLevelWidget : public QWidget {
  public:
    explicit TopLevelWidget(HWND hwnd) : hwnd_(hwnd) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        // The window decides: the lyric window hides itself and lives on.
        event->ignore();
        SendMessage(hwnd_, WM_CLOSE, 0, 0);
    }

  private:
    HWND hwnd_;
};

struct Presented {
    std::unique_ptr<TopLevelWidget> widget;
    std::map<HWND, SurfaceWidget*> children;  // owned by widget
};

// Qt thread only.
std::map<HWND, Presented> gPresented;
std::atomic<bool> gWoken{false};

QRect ChildGeometry(HWND child) {
    RECT own{}, parent{};
    GetWindowRect(child, &own);
    GetWindowRect(GetParent(child), &parent);
    return QRect(own.left - parent.left, own.top - parent.top, own.right - own.left,
                 own.bottom - own.top);
}

void SyncChild(SurfaceWidget* widget, HWND child) {
    const QRect geometry = ChildGeometry(child);
    if (widget->geometry() != geometry) widget->setGeometry(geometry);
    widget->setVisible(IsVisibleStyle(child));
    widget->update();
}

void SyncTopLevel(HWND hwnd, Presented& shown) {
    QWidget& widget = *shown.widget;
    const QString caption = QString::fromStdString(InternalGetWindowText(hwnd));
    if (widget.windowTitle() != caption) widget.setWindowTitle(caption);
    RECT client{};
    GetClientRect(hwnd, &client);
    // The window sizes itself (collapsed, expanded); a person does not, for now.
    const QSize size(client.right - client.left, client.bottom - client.top);
    if (widget.size() != size) widget.setFixedSize(size);
    widget.setVisible(IsVisibleStyle(hwnd));
}

void AddChild(Presented& shown, HWND child) {
    if (shown.children.count(child) || !DrawsItself(child) || !AttachWindowSurface(child)) return;
    auto* widget = new SurfaceWidget(child, shown.widget.get());  // owned by its parent
    shown.children[child] = widget;
    InvalidateRect(child, nullptr, TRUE);
    SyncChild(widget, child);
}

BOOL VELO_STDCALL AddEachChild(HWND child, LPARAM context) {
    AddChild(*reinterpret_cast<Presented*>(context), child);
    return TRUE;
}

void End(std::map<HWND, Presented>::iterator found) {
    for (const auto& [child, widget] : found->second.children) DetachWindowSurface(child);
    gPresented.erase(found);
    if (gPresented.empty()) {
        SetThreadMessagePump(nullptr);
        SetWindowObserver(nullptr, nullptr);
    }
}

void Apply(HWND hwnd, WindowChange change) {
    auto top = gPresented.find(hwnd);
    if (top != gPresented.end()) {
        if (change == WindowChange::Destroying) {
            End(top);
        } else {
            SyncTopLevel(hwnd, top->second);
        }
        return;
    }
    // The parent of a child being destroyed may already be gone from the table.
    for (auto& [parent, shown] : gPresented) {
        auto child = shown.children.find(hwnd);
        if (child != shown.children.end()) {
            if (change == WindowChange::Destroying) {
                DetachWindowSurface(hwnd);
                delete child->second;
                shown.children.erase(child);
            } else {
                SyncChild(child->second, hwnd);
            }
            return;
        }
    }
    if (change == WindowChange::Created) {
        auto parent = gPresented.find(GetParent(hwnd));
        if (parent != gPresented.end()) AddChild(parent->second, hwnd);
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

void Pump(void*, int maxWaitMs) {
    if (maxWaitMs <= 0 || gWoken.exchange(false)) {
        QCoreApplication::processEvents();
        return;
    }
    // The timer ends the wait; a wake or any event of Qt's ends it sooner.
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(maxWaitMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void Wake(void*) {
    gWoken = true;
    // The dispatcher remembers a wake that comes before it waits.
    if (QAbstractEventDispatcher* dispatcher =
            QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())) {
        dispatcher->wakeUp();
    }
}

// The first window presented brings the observer and the pump; End takes them away.
void Begin() {
    if (!gPresented.empty()) return;
    SetWindowObserver(OnWindowChange, nullptr);
    static const MessagePump pump{Pump, Wake, nullptr};
    SetThreadMessagePump(&pump);
    InstallQtDialogs();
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
    if (gPresented.count(window)) return true;
    Begin();
    Presented& shown = gPresented[window];
    shown.widget = std::make_unique<TopLevelWidget>(window);
    EnumChildWindows(window, AddEachChild, reinterpret_cast<LPARAM>(&shown));
    SyncTopLevel(window, shown);
    return true;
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
    for (const auto& [child, widget] : found->second.children) SyncChild(widget, child);
    return found->second.widget->grab().save(QString::fromUtf8(pngPath), "PNG");
}

}  // namespace win

/*
 * Shows Win32-style child windows as Qt widgets, with the window's own state as the reference.
 * MakeControlView picks a view by window class and button style, and the view's Sync copies
 * geometry, visibility, enabled state and focus before queuing one Flush. Flush pulls the content
 * through SyncContent and then asks for colours with the message ColorMessage names. Input runs
 * the other way: widget signals and mouse events become messages or calls on the window. While
 * content is being copied, syncing_ is set so that list and tree selection signals caused by the
 * copy are not sent back as input.
 */
#include "platform/qt/controls_qt.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>
#include <string>
#include <vector>

#include "platform/qt/gdi_objects.h"
#include "platform/qt/gdi_qt.h"
#include "platform/win/list_view.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "velo/lyric_window.h"

namespace win {
namespace {

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}

QString TextOf(HWND hwnd) {
    return QString::fromStdString(InternalGetWindowText(hwnd));
}

// Both rectangles share one coordinate space, so subtracting the parent's corner gives a position
// relative to it. A child spanning 130 to 210 in a parent starting at 100 gets x 30 and width 80.
QRect ChildGeometry(HWND child) {
    RECT own{}, parent{};
    GetWindowRect(child, &own);
    GetWindowRect(GetParent(child), &parent);
    return QRect(own.left - parent.left, own.top - parent.top, own.right - own.left,
                 own.bottom - own.top);
}

// What a person's click does to a button: the table flips a check box and tells the parent.
void Click(HWND button) {
    // SendMessage returns only after the button has handled the click, so a caller may read the
    // new state straight away, as CheckBoxView does.
    SendMessage(button, BM_CLICK, 0, 0);
}

// The lyric view draws itself: the widget shows the pixels of its surface.
class SurfaceView : public ControlView {
  public:
    SurfaceView(HWND hwnd, QWidget* parent) : ControlView(hwnd, new Pixels(hwnd, parent)) {
        AttachWindowSurface(hwnd);
        // Comes after the attach, so that the whole view is redrawn once there is a surface to
        // hold the picture.
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    // Runs before the base destructor deletes the widget, and pairs with the attach in the
    // constructor.
    ~SurfaceView() override { DetachWindowSurface(Handle()); }

  protected:
    void SyncContent() override { Widget()->update(); }

  private:
    class Pixels : public QWidget {
      public:
        Pixels(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
            setAttribute(Qt::WA_OpaquePaintEvent);
            // Statics let presses through to the window, which decides by hit testing.
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

      protected:
        void paintEvent(QPaintEvent*) override {
            // A repaint still due is drawn now, so the picture is never a stale one.
            if (OnOwnerThread(hwnd_)) UpdateWindow(hwnd_);
            QPainter painter(this);
            // Fetched only after UpdateWindow, so what a pending repaint draws is already in it. A
            // null image is covered with black because the opaque paint attribute stops Qt from
            // erasing the area first.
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
};

class LabelView : public ControlView {
  public:
    LabelView(HWND hwnd, QWidget* parent) : ControlView(hwnd, new QLabel(parent)) {
        label()->setTextFormat(Qt::PlainText);
        label()->setWordWrap(true);
        label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label()->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void SyncContent() override {
        const QString text = TextOf(Handle());
        if (label()->text() != text) label()->setText(text);
    }
    UINT ColorMessage() const override { return WM_CTLCOLORSTATIC; }

  private:
    QLabel* label() const { return static_cast<QLabel*>(Widget()); }
};

class PushButtonView : public ControlView {
  public:
    PushButtonView(HWND hwnd, QWidget* parent) : ControlView(hwnd, new QPushButton(parent)) {
        // Passing this as the context object ends the connection with the view, so the lambda
        // cannot run on a destroyed one.
        connect(button(), &QPushButton::clicked, this, [this] { Click(Handle()); });
    }

  protected:
    void SyncContent() override {
        const QString text = TextOf(Handle());
        if (button()->text() != text) button()->setText(text);
    }
    UINT ColorMessage() const override { return WM_CTLCOLORBTN; }

  private:
    QPushButton* button() const { return static_cast<QPushButton*>(Widget()); }
};

class CheckBoxView : public ControlView {
  public:
    CheckBoxView(HWND hwnd, QWidget* parent) : ControlView(hwnd, new TableCheckBox(parent)) {
        connect(box(), &QCheckBox::clicked, this, [this] {
            // The order matters: the click changes the check in the table, then Sync queues the
            // refresh that reads it back. As the box never flips itself, it would keep its old
            // mark without the second call.
            Click(Handle());
            Sync();
        });
    }

  protected:
    void SyncContent() override {
        const QString text = TextOf(Handle());
        if (box()->text() != text) box()->setText(text);
        // setChecked does not emit clicked, so this cannot start another click. Any state other
        // than BST_CHECKED shows as unchecked.
        box()->setChecked(SendMessage(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED);
    }
    UINT ColorMessage() const override { return WM_CTLCOLORSTATIC; }

  private:
    // The table decides the check: a click only asks it.
    class TableCheckBox : public QCheckBox {
      public:
        using QCheckBox::QCheckBox;

      protected:
        // Qt calls this on a click before it emits clicked. The empty body leaves the mark as it
        // was until SyncContent sets it.
        void nextCheckState() override {}
    };
    QCheckBox* box() const { return static_cast<QCheckBox*>(Widget()); }
};

// Painted by the parent on WM_DRAWITEM into an image of the button's size.
class OwnerDrawnView : public ControlView {
  public:
    // ColorMessage is not overridden here, so Flush sends no colour request: the parent chooses
    // the colours while it paints.
    OwnerDrawnView(HWND hwnd, QWidget* parent) : ControlView(hwnd, new Face(hwnd, parent)) {}

  protected:
    void SyncContent() override { Widget()->update(); }

  private:
    class Face : public QWidget {
      public:
        Face(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
            setAttribute(Qt::WA_OpaquePaintEvent);
            // A plain QWidget takes no focus by default. Without this, neither a click nor Tab
            // would focus the button, and ODS_FOCUS would not be set.
            setFocusPolicy(Qt::StrongFocus);
        }

      protected:
        void paintEvent(QPaintEvent*) override {
            QImage image(size(), QImage::Format_RGB32);
            // Gives a background to whatever the parent leaves unpainted; a new QImage holds
            // undefined pixels.
            image.fill(palette().color(QPalette::Button));
            {
                // The inner scope releases the DC before the image is painted on the widget, so
                // drawing into it has ended by then.
                UniqueDC dc(CreateDCForImage(&image));
                DRAWITEMSTRUCT item{};
                item.CtlType = ODT_BUTTON;
                item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd_));
                item.itemAction = ODA_DRAWENTIRE;
                // The button looks pressed only while the pointer is over it, so dragging off
                // releases the look and dragging back restores it, all with the mouse button still
                // down.
                if (pressed_ && rect().contains(pointer_)) item.itemState |= ODS_SELECTED;
                if (hasFocus()) item.itemState |= ODS_FOCUS;
                if (!isEnabled()) item.itemState |= ODS_DISABLED;
                item.hwndItem = hwnd_;
                item.hDC = dc.get();
                item.rcItem = {0, 0, width(), height()};
                // The call waits for the parent to finish painting, which is why a pointer to the
                // local item and a DC on the local image are enough.
                SendMessage(GetParent(hwnd_), WM_DRAWITEM, item.CtlID,
                            reinterpret_cast<LPARAM>(&item));
            }
            QPainter(this).drawImage(0, 0, image);
        }
        void mousePressEvent(QMouseEvent* event) override {
            // QWidget's handler ignores the event, so presses of other buttons pass on to the
            // parent widget.
            if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
            pressed_ = true;
            pointer_ = event->position().toPoint();
            update();
        }
        void mouseMoveEvent(QMouseEvent* event) override {
            if (!pressed_) return;
            const bool wasInside = rect().contains(pointer_);
            pointer_ = event->position().toPoint();
            // Repaints only when the pointer crosses the edge. On a face 80 wide, going from x 79
            // to 80 leaves it and repaints, while 40 to 41 changes nothing.
            if (wasInside != rect().contains(pointer_)) update();
        }
        void mouseReleaseEvent(QMouseEvent* event) override {
            if (event->button() != Qt::LeftButton || !pressed_) return;
            pressed_ = false;
            update();
            // A release outside the face cancels the press. The click comes last because the
            // parent's handler runs inside it: pressed_ is already cleared by then, and no member
            // is touched afterwards.
            if (rect().contains(event->position().toPoint())) Click(hwnd_);
        }

      private:
        HWND hwnd_;
        bool pressed_ = false;
        QPoint pointer_;
    };
};

class EditView : public ControlView {
  public:
    EditView(HWND hwnd, QWidget* parent) : ControlView(hwnd, new QLineEdit(parent)) {
        // What a person types is the window's text, as WM_SETTEXT would make it.
        connect(edit(), &QLineEdit::textEdited, this, [this](const QString& text) {
            // textEdited fires for a person's edits but not for setText, so SyncContent cannot
            // come back through here. The temporary string lives until the call returns.
            SetWindowText(Handle(), text.toStdString().c_str());
        });
    }

  protected:
    void SyncContent() override {
        const QString text = TextOf(Handle());
        // This test also protects the cursor. After a person types in the middle, the window
        // already holds the same text, so the next flush changes nothing; setting it again would
        // throw the cursor to the start.
        if (edit()->text() != text) {
            edit()->setText(text);
            // Text set by the program shows from its start, as an edit control's does.
            edit()->setCursorPosition(0);
        }
        edit()->setReadOnly((StyleOf(Handle()) & ES_READONLY) != 0);
    }
    UINT ColorMessage() const override { return WM_CTLCOLOREDIT; }

  private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(Widget()); }
};

class ListBoxView : public ControlView {
  public:
    ListBoxView(HWND hwnd, QWidget* parent) : ControlView(hwnd, new QListWidget(parent)) {
        connect(list(), &QListWidget::currentRowChanged, this, [this](int row) {
            // Clearing the list or setting its row in SyncContent also fires this signal. Without
            // the guard, clear() would report row -1 and wipe the selection in the table before it
            // could be read.
            if (!syncing_) SendMessage(Handle(), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        });
    }

  protected:
    void SyncContent() override {
        QStringList items;
        const auto count = SendMessage(Handle(), LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) {
            // An item without text still adds an empty row, which keeps row numbers equal to the
            // table's indexes.
            items << QString::fromStdString(GetListBoxText(Handle(), i).value_or(""));
        }
        QStringList shown;
        for (int i = 0; i < list()->count(); ++i) shown << list()->item(i)->text();
        // The list is rebuilt whole on any difference and left alone otherwise, so an unchanged
        // list keeps its scroll position.
        if (shown != items) {
            list()->clear();
            list()->addItems(items);
        }
        // Read and applied after the rebuild, since clearing the list drops the current row. No
        // selection is -1 on both sides, so that case needs no special handling.
        const int selected = static_cast<int>(SendMessage(Handle(), LB_GETCURSEL, 0, 0));
        if (list()->currentRow() != selected) list()->setCurrentRow(selected);
    }
    UINT ColorMessage() const override { return WM_CTLCOLORLISTBOX; }

  private:
    QListWidget* list() const { return static_cast<QListWidget*>(Widget()); }
};

// Headers and cells both use this, so a column's title lines up with its texts. Formats other than
// right and center go left.
Qt::Alignment ColumnAlignment(int format) {
    switch (format) {
        case LVCFMT_RIGHT:
            return Qt::AlignRight | Qt::AlignVCenter;
        case LVCFMT_CENTER:
            return Qt::AlignCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// The report view: a header of columns over rows of text.
class ListViewView : public ControlView {
  public:
    ListViewView(HWND hwnd, QWidget* parent) : ControlView(hwnd, new QTreeWidget(parent)) {
        // The table gives the control no frame: its whole rectangle is the client area
        // whose width a column may take without a scroll bar.
        tree()->setFrameShape(QFrame::NoFrame);
        tree()->setRootIsDecorated(false);
        tree()->setItemsExpandable(false);
        tree()->setUniformRowHeights(true);
        tree()->header()->setSectionsClickable(false);
        // A stretched last section would be resized by Qt to fill the view, overriding the width
        // the table gives that column.
        tree()->header()->setStretchLastSection(false);
        connect(tree(), &QTreeWidget::itemSelectionChanged, this, [this] { TellSelection(); });
        // A double click tells the parent as a report view does, after the selection.
        connect(tree(), &QTreeWidget::itemDoubleClicked, this, [this] {
            NMHDR header{Handle(), static_cast<UINT_PTR>(GetDlgCtrlID(Handle())), NM_DBLCLK};
            // The parent handles the notification before this returns, so the header can live on
            // the stack.
            SendMessage(GetParent(Handle()), WM_NOTIFY, header.idFrom,
                        reinterpret_cast<LPARAM>(&header));
        });
    }

  protected:
    void SyncContent() override {
        const auto content = GetListViewContent(Handle());
        // With no content to read, the widget keeps what it last showed.
        if (!content) return;
        const bool single = (StyleOf(Handle()) & LVS_SINGLESEL) != 0;
        tree()->setSelectionMode(single ? QAbstractItemView::SingleSelection
                                        : QAbstractItemView::ExtendedSelection);
        tree()->setSelectionBehavior(QAbstractItemView::SelectRows);
        // At least one column is kept, so rows can show their first text even when no column is
        // defined. In that case columns is 1 while content->columns is empty, which is why the
        // cell loop checks the size again before reading a format.
        const int columns = std::max<int>(1, static_cast<int>(content->columns.size()));
        tree()->setColumnCount(columns);
        QTreeWidgetItem* header = tree()->headerItem();
        for (int c = 0; c < static_cast<int>(content->columns.size()); ++c) {
            const ListViewColumn& column = content->columns[static_cast<size_t>(c)];
            header->setText(c, QString::fromStdString(column.text));
            header->setTextAlignment(c, ColumnAlignment(column.format));
            // A width of zero or less leaves the column at the width Qt gave it.
            if (column.width > 0 && tree()->columnWidth(c) != column.width) {
                tree()->setColumnWidth(c, column.width);
            }
        }
        // Rows whose texts changed are made again; the selection is set on all.
        const auto& rows = content->rows;
        // Surplus rows go from the end, so the remaining ones keep their indexes: with 5 shown and
        // 3 in the table, rows 4 and 3 are removed. takeTopLevelItem hands over ownership, hence
        // the delete.
        while (tree()->topLevelItemCount() > static_cast<int>(rows.size())) {
            delete tree()->takeTopLevelItem(tree()->topLevelItemCount() - 1);
        }
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            QTreeWidgetItem* item = tree()->topLevelItem(r);
            if (!item) {
                // topLevelItem is null only past the end, and the constructor appends, so the new
                // item lands at index r.
                item = new QTreeWidgetItem(tree());  // owned by the tree
            }
            const auto& texts = rows[static_cast<size_t>(r)].texts;
            for (int c = 0; c < columns; ++c) {
                // A row may have fewer texts than there are columns; the missing cells are
                // blanked, which also clears text left from an earlier row.
                const QString text = static_cast<size_t>(c) < texts.size()
                                         ? QString::fromStdString(texts[static_cast<size_t>(c)])
                                         : QString();
                if (item->text(c) != text) item->setText(c, text);
                if (static_cast<size_t>(c) < content->columns.size()) {
                    item->setTextAlignment(
                        c, ColumnAlignment(content->columns[static_cast<size_t>(c)].format));
                }
            }
            // Set even for unselected rows, so that a selection dropped in the table disappears
            // here too.
            item->setSelected((rows[static_cast<size_t>(r)].state & LVIS_SELECTED) != 0);
        }
    }

  private:
    // A person's selection becomes the items' state in the table.
    void TellSelection() {
        // SyncContent selects row by row, and each step can fire the signal. Suppose the table
        // moved its selection from row 2 to row 0 in an extended list: after row 0 is set, row 2
        // is still selected here, and without the guard both would be written back to the table.
        if (syncing_) return;
        for (int r = 0; r < tree()->topLevelItemCount(); ++r) {
            LVITEM state{};
            // The mask limits the change to the selected bit, leaving other item state as it is.
            // Unselected rows are sent too, with state 0, so that they lose the bit.
            state.stateMask = LVIS_SELECTED;
            state.state = tree()->topLevelItem(r)->isSelected() ? UINT{LVIS_SELECTED} : 0;
            SendMessage(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(r),
                        reinterpret_cast<LPARAM>(&state));
        }
    }
    QTreeWidget* tree() const { return static_cast<QTreeWidget*>(Widget()); }
};

// Compares without regard to case, as Windows does with class names. The buffer holds 63
// characters and a terminator, so name must be no longer than that to match.
bool IsClass(HWND hwnd, const char* name) {
    char found[64] = {};
    GetClassName(hwnd, found, sizeof found);
    return strcasecmp(found, name) == 0;
}

}  // namespace

bool OnOwnerThread(HWND hwnd) {
    return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

// The widget is not filled here, because a derived view's SyncContent cannot be reached from the
// base constructor. It gets its state from the first Sync.
ControlView::ControlView(HWND hwnd, QWidget* widget) : hwnd_(hwnd), widget_(widget) {
    widget->installEventFilter(this);
}

ControlView::~ControlView() {
    // The QPointer is null if the parent widget has already deleted its child, and deleting null
    // does nothing. View and parent widget may therefore go in either order.
    delete widget_.data();
}

void ControlView::Sync() {
    if (!widget_) return;
    const QRect geometry = ChildGeometry(hwnd_);
    if (widget_->geometry() != geometry) widget_->setGeometry(geometry);
    const DWORD style = StyleOf(hwnd_);
    widget_->setVisible((style & WS_VISIBLE) != 0);
    widget_->setEnabled((style & WS_DISABLED) == 0);
    // Follows visibility and enabling because Qt gives no focus to a hidden or disabled widget.
    // The FocusIn this causes finds GetFocus() equal to hwnd_, so eventFilter does not call
    // SetFocus again.
    if (GetFocus() == hwnd_ && !widget_->hasFocus()) widget_->setFocus();
    // One queued flush serves all calls until it runs: 100 items added with a Sync after each lead
    // to one Flush, which reads the final state.
    if (flushQueued_) return;
    flushQueued_ = true;
    // Qt drops the queued call if the view is destroyed first, since this is its context object.
    QMetaObject::invokeMethod(
        this, [this] { Flush(); }, Qt::QueuedConnection);
}

void ControlView::Flush() {
    // Cleared before the work, so a Sync made while the content is being read queues another flush
    // instead of being lost.
    flushQueued_ = false;
    // Widget or window may have gone between the queuing and this call.
    if (!widget_ || !IsWindow(hwnd_)) return;
    syncing_ = true;
    SyncContent();
    syncing_ = false;
    if (UINT request = ColorMessage()) ApplyRequestedColors(widget_, hwnd_, request);
}

bool ControlView::eventFilter(QObject* watched, QEvent* event) {
    // The table's focus follows a person's; the window hears of it as on Windows.
    if (watched == widget_ && event->type() == QEvent::FocusIn && GetFocus() != hwnd_) {
        SetFocus(hwnd_);
    }
    // The event is only observed: returning true would keep it from the widget.
    return false;
}

std::unique_ptr<ControlView> MakeControlView(HWND child, QWidget* parent) {
    if (IsClass(child, VELO_LYRIC_VIEW_CLASS)) return std::make_unique<SurfaceView>(child, parent);
    std::unique_ptr<ControlView> view;
    if (IsClass(child, "Static")) {
        view = std::make_unique<LabelView>(child, parent);
    } else if (IsClass(child, "Button")) {
        // The mask strips the style bits that are not the button type, so WS_VISIBLE and the like
        // do not disturb the comparison.
        switch (StyleOf(child) & BS_TYPEMASK) {
            case BS_AUTOCHECKBOX:
                view = std::make_unique<CheckBoxView>(child, parent);
                break;
            case BS_OWNERDRAW:
                view = std::make_unique<OwnerDrawnView>(child, parent);
                break;
            // Remaining button types, BS_DEFPUSHBUTTON among them, are shown as push buttons.
            default:
                view = std::make_unique<PushButtonView>(child, parent);
        }
    } else if (IsClass(child, "Edit")) {
        view = std::make_unique<EditView>(child, parent);
    } else if (IsClass(child, "ListBox")) {
        view = std::make_unique<ListBoxView>(child, parent);
    } else if (IsClass(child, WC_LISTVIEW)) {
        view = std::make_unique<ListViewView>(child, parent);
    }
    return view;
}

void ApplyRequestedColors(QWidget* widget, HWND window, UINT request) {
    HWND asked = request == WM_CTLCOLORDLG ? window : GetParent(window);
    // A window without a parent has nobody to ask and keeps its present colours.
    if (!asked) return;
    // Nothing is drawn on this DC: it only carries the answer, as the handler sets text colour and
    // background mode on it. The brush stays the property of whoever returned it and is not
    // deleted here.
    UniqueDC dc(CreateCompatibleDC(nullptr));
    auto* brush = reinterpret_cast<HBRUSH>(SendMessage(
        asked, request, reinterpret_cast<WPARAM>(dc.get()), reinterpret_cast<LPARAM>(window)));
    QPalette palette;  // no explicit roles: Qt's look, or the parent's colours
    if (brush) {
        const QColor text = detail::ToQColor(dc->textColor);
        const QColor back = detail::ToQColor(brush->color);
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Window, back);
        // A window's own colours are its background's; its controls ask for theirs.
        if (request != WM_CTLCOLORDLG) {
            for (auto role : {QPalette::Text, QPalette::ButtonText}) palette.setColor(role, text);
            for (auto role : {QPalette::Base, QPalette::Button}) palette.setColor(role, back);
        }
    }
    // A transparent background leaves the parent's showing through.
    const bool fill = brush && dc->bkMode == OPAQUE;
    // Palette equality compares colours but not which roles were set explicitly. The mask
    // comparison catches a role set to the very colour it would have inherited. When both match,
    // setPalette is skipped, sparing a needless palette change.
    if (widget->palette() != palette || widget->palette().resolveMask() != palette.resolveMask()) {
        widget->setPalette(palette);
    }
    if (request != WM_CTLCOLORDLG && widget->autoFillBackground() != fill) {
        widget->setAutoFillBackground(fill);
    }
}

}  // namespace win

// Child windows of the table as Qt widgets inside their top-level window's widget:
// one view per control, kept in step both ways. Qt thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/win/types.h"

namespace win {

class ControlView : public QObject {
  public:
    ~ControlView() override;
    HWND Handle() const { return hwnd_; }
    QWidget* Widget() const { return widget_; }
    // Geometry, visibility, enabled and focus at once; what the control holds and its
    // colours once Qt's loop comes round, so that a burst of changes (a list filled
    // item by item, a dialog still building) is shown once, after it.
    void Sync();

  protected:
    ControlView(HWND hwnd, QWidget* widget);
    // Brings what the control holds into the widget.
    virtual void SyncContent() = 0;
    // The colour request its parent answers for it; 0 for none.
    virtual UINT ColorMessage() const { return 0; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Set while the widget is changed from the table, so its signals are no input.
    bool syncing_ = false;

  private:
    void Flush();

    HWND hwnd_;
    QPointer<QWidget> widget_;  // owned by its parent widget
    bool flushQueued_ = false;
};

bool OnOwnerThread(HWND hwnd);

// The view of a child of the class the back end shows; null for other classes.
std::unique_ptr<ControlView> MakeControlView(HWND child, QWidget* parent);

// Applies the colours the answer to a colour request for window gives: the DC's text
// colour and the brush's colour (no brush: Qt's own look). The window asks its parent,
// except for WM_CTLCOLORDLG, which a window answers for itself.
void ApplyRequestedColors(QWidget* widget, HWND window, UINT request);

}  // namespace win

// velo-wmp's window on a display: the playlist, the play clock, and the visualization
// area showing the picture the effect renders into. The area's mouse messages and the
// keys typed go to the player through callbacks.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "hosts/wmp/player/plugin_host.h"

class QLabel;
class QListWidget;

class VisualizationArea : public QWidget {
  public:
    explicit VisualizationArea(QWidget* parent);

    // The picture, of the area's size; the owner renders into it and calls update().
    QImage& image() { return image_; }
    QSize sizeHint() const override;

    std::function<void(const MouseMessage&)> onMouse;
    std::function<void(int width, int height)> onResize;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QImage image_;
};

class PlayerWindow : public QWidget {
  public:
    explicit PlayerWindow(const std::vector<std::string>& titles);

    VisualizationArea* area() const { return area_; }
    void ShowItem(int index);
    void ShowClock(int positionMs);

    // The character of each key typed.
    std::function<void(char16_t)> onKey;
    std::function<void()> onClose;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QListWidget* playlist_;
    QLabel* clock_;
    VisualizationArea* area_;
};

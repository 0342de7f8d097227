/*
 * Shows a picture that others draw and turns Qt's events into callbacks. The area owns the image:
 * the owner renders into it and calls update(), and painting merely copies it to the screen.
 * Mouse, size, key and close events go out through std::function members, each tested before the
 * call, so any of them may be left unset.
 */
#include "hosts/wmp/player/player_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kAreaWidth = 400;
constexpr int kAreaHeight = 200;

}  // namespace

VisualizationArea::VisualizationArea(QWidget* parent) : QWidget(parent) {
    setMinimumSize(kAreaWidth / 2, kAreaHeight / 2);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    image_ = QImage(kAreaWidth, kAreaHeight, QImage::Format_RGB32);
    image_.fill(Qt::black);
}

QSize VisualizationArea::sizeHint() const {
    return {kAreaWidth, kAreaHeight};
}

void VisualizationArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void VisualizationArea::resizeEvent(QResizeEvent*) {
    // The new image is in place before the callback runs, so a handler that renders at once draws
    // at the new size. The old picture is dropped and the area stays black until the next frame.
    image_ = QImage(width(), height(), QImage::Format_RGB32);
    image_.fill(Qt::black);
    if (onResize) onResize(width(), height());
}

void VisualizationArea::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (onMouse && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        onMouse(ButtonMessage(event->button() == Qt::RightButton, true, at.x(), at.y()));
    }
}

void VisualizationArea::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (onMouse && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        onMouse(ButtonMessage(event->button() == Qt::RightButton, false, at.x(), at.y()));
    }
}

void VisualizationArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // While a button is held, Qt keeps sending moves from outside the widget; those are dropped.
    if (onMouse && rect().contains(at)) {
        onMouse(MoveMessage(event->buttons() & Qt::LeftButton, event->buttons() & Qt::RightButton,
                            at.x(), at.y()));
    }
}

PlayerWindow::PlayerWindow(const std::vector<std::string>& titles)
    : playlist_(new QListWidget(this)),
      clock_(new QLabel(this)),
      area_(new VisualizationArea(this)) {
    setWindowTitle("velo-wmp");
    for (const std::string& title : titles) playlist_->addItem(QString::fromStdString(title));
    // Keys belong to the player, not to the list's search by letter.
    playlist_->setFocusPolicy(Qt::NoFocus);
    playlist_->setMaximumHeight(90);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(area_, 1);
    layout->addWidget(clock_);
    layout->addWidget(playlist_);
    ShowClock(0);
}

void PlayerWindow::ShowItem(int index) {
    playlist_->setCurrentRow(index);
}

void PlayerWindow::ShowClock(int positionMs) {
    // Whole seconds, rounded down: 125999 ms gives 125 and shows as 2:05. Minutes run on past 59,
    // so an hour is 60:00.
    const int seconds = positionMs / 1000;
    clock_->setText(QString::asprintf("%d:%02d", seconds / 60, seconds % 60));
}

void PlayerWindow::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Shift or an arrow key gives no text, and a character outside the 16-bit range gives two
    // units; both go to the base class.
    if (onKey && text.size() == 1) {
        onKey(text.at(0).unicode());
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlayerWindow::closeEvent(QCloseEvent* event) {
    if (onClose) onClose();
    QWidget::closeEvent(event);
}

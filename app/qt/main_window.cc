#include "app/qt/main_window.h"

#include "app/qt/conversions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace cangtou {
namespace {

// Every control keeps the name it has in the form, so tests and tools find it.
template <class W>
W* Place(QWidget* parent, const char* name, int x, int y, int width, int height) {
  auto* widget = new W(parent);
  widget->setObjectName(QString::fromUtf8(name));
  widget->setGeometry(x, y, width, height);
  return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int y) {
  auto* label = Place<QLabel>(parent, name, 8, y, 580, 64);
  // Poem pages come from the network: never let one put markup, a link or an
  // image into a label.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(false);
  label->setAutoFillBackground(false);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->setFocusPolicy(Qt::NoFocus);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(kLabelTextColour));
  label->setPalette(palette);
  return label;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QStringLiteral("藏头诗"));
  setFixedSize(kWindowOuterWidth, kWindowOuterHeight);

  edit_ = Place<QLineEdit>(this, "编辑框1", 240, 168, 80, 32);
  edit_->setAlignment(Qt::AlignCenter);
  edit_->setMaxLength(32767 * 1024);  // no practical limit
  QFont editFont = edit_->font();
  editFont.setBold(true);
  editFont.setPixelSize(16);
  edit_->setFont(editFont);
  edit_->setStyleSheet(QStringLiteral(
      "QLineEdit { background: white; color: black; border: 1px solid rgb(100, 100, 100); }"));

  button_ = Place<QPushButton>(this, "按钮1", 323, 168, 48, 32);
  button_->setText(QStringLiteral("生成"));
  button_->setAutoDefault(false);

  labels_ = {MakeLabel(this, "透明标签1", 232), MakeLabel(this, "透明标签2", 284),
             MakeLabel(this, "透明标签3", 336), MakeLabel(this, "透明标签4", 388),
             MakeLabel(this, "透明标签5", 440)};

  // The caption has to fit 96 pixels beside its box; a 12-pixel face does.
  QFont smallFont = font();
  smallFont.setPixelSize(12);

  check_ = Place<QCheckBox>(this, "选择框1", 144, 744, 96, 24);
  check_->setText(QStringLiteral("是否显示分数"));
  check_->setFont(smallFont);

  combo_ = Place<QComboBox>(this, "组合框1", 30, 744, 100, 20);
  combo_->setEditable(false);
  combo_->setInsertPolicy(QComboBox::InsertAtBottom);
  combo_->setFont(smallFont);
  // A list that drops below the box (not one laid over it), together with the
  // box reaching at least 160 pixels down.
  combo_->setStyleSheet(QStringLiteral(
      "QComboBox { combobox-popup: 0; background: white; color: black; }"
      "QComboBox QAbstractItemView { background: white; color: black; min-height: 140px; }"));
  combo_->setMaxVisibleItems(8);

  setTabOrder(edit_, button_);
  setTabOrder(button_, check_);
  setTabOrder(check_, combo_);

  SetBackground(BuiltInBackground());
}

void MainWindow::SetBackground(const QImage& picture) {
  background_ = picture;
  tile_ = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
  update();
}

QPoint MainWindow::CentredPosition(const QSize& screen) {
  return {(screen.width() - kWindowOuterWidth) / 2, (screen.height() - kWindowOuterHeight) / 2};
}

void MainWindow::CentreOnPrimaryScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  move(area.topLeft() + CentredPosition(area.size()));
}

void MainWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (!tile_.isNull()) painter.drawTiledPixmap(rect(), tile_);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Reaches us only when the focused control left Esc alone (an open list
  // keeps it to close itself).
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) emit closed();
}

// Where a window manager adds a frame, the client area shrinks so the frame
// rectangle stays 600 x 808. The frame is only known once the window is
// mapped, and may change later (a different window manager), hence here.
bool MainWindow::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::Show || event->type() == QEvent::Move ||
      event->type() == QEvent::WinIdChange)
    FitOuterSize();
  return handled;
}

void MainWindow::FitOuterSize() {
  QWindow* handle = windowHandle();
  if (!handle) return;
  const QMargins frame = handle->frameMargins();
  if (frame == fittedFrame_) return;
  fittedFrame_ = frame;
  setFixedSize(kWindowOuterWidth - frame.left() - frame.right(),
               kWindowOuterHeight - frame.top() - frame.bottom());
  CentreOnPrimaryScreen();
}

}  // namespace cangtou

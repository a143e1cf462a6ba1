#include "app/qt/main_window.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyleOption>
#include <QWheelEvent>
#include <QWindow>

#include "app/qt/accessible_combo.h"
#include "app/qt/name_edit.h"
#include "app/qt/title_seal.h"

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

PoemLabel* MakeLabel(QWidget* parent, const char* name, int y) {
  auto* label = Place<PoemLabel>(parent, name, 8, y, 580, 64);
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

// The look the form asks of two controls, without the cost of style sheets
// at start-up: a plain one-pixel border on a white edit box, and a combo box
// whose list drops below it rather than over it.
class FormStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelLineEdit) {
      painter->fillRect(option->rect, Qt::white);
      painter->setPen(QColor(100, 100, 100));
      painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
};

void MakeWhite(QWidget* widget) {
  QPalette palette = widget->palette();
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
    palette.setColor(role, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  widget->setPalette(palette);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QStringLiteral("藏头诗"));
  setFixedSize(kWindowOuterWidth, kWindowOuterHeight);

  edit_ = Place<NameEdit>(this, "编辑框1", 240, 168, 80, 32);
  edit_->setAlignment(Qt::AlignCenter);
  edit_->setMaxLength(32767 * 1024);  // no practical limit
  QFont editFont = edit_->font();
  editFont.setBold(true);
  editFont.setPixelSize(16);
  edit_->setFont(editFont);
  style_ = std::make_unique<FormStyle>();
  edit_->setStyle(style_.get());
  edit_->setTextMargins(1, 0, 1, 0);
  MakeWhite(edit_);
  // What to type, for the eye and for assistive tools; the text stays empty.
  edit_->setAccessibleName(QStringLiteral("姓名"));
  edit_->SetHint(QStringLiteral("输入姓名"));
  edit_->setToolTip(
      QStringLiteral("输入姓名，按回车或「生成」。右键诗句：复制、保存为图片、打印、出处、"
                     "拼音、历史、静音；「选项…」里可选五言或七言、藏头藏尾藏中、押韵和主题。"));
  QPalette hint = edit_->palette();
  hint.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  edit_->setPalette(hint);

  button_ = Place<QPushButton>(this, "按钮1", 323, 168, 48, 32);
  button_->setText(QStringLiteral("生成"));
  button_->setAutoDefault(false);
  // Enter in the name field presses 生成.
  connect(edit_, &QLineEdit::returnPressed, button_, &QPushButton::click);
  connect(edit_, &QLineEdit::textChanged, this, &MainWindow::FitEditToText);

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
  combo_->setStyle(style_.get());
  MakeWhite(combo_);
  // The box and its dropped list reach at least 160 pixels down.
  combo_->view()->setMinimumHeight(140);
  combo_->setMaxVisibleItems(8);
  // Named for what it chooses, not for the file it shows.
  InstallNamedComboAccessibility();
  combo_->setAccessibleName(QStringLiteral("背景图片"));

  poemMenu_ = new QMenu(this);
  copyAction_ = poemMenu_->addAction(QStringLiteral("复制诗句"));
  saveAction_ = poemMenu_->addAction(QStringLiteral("保存为图片…"));
  creditsAction_ = poemMenu_->addAction(QStringLiteral("出处"));
  poemMenu_->addSeparator();
  pinyinAction_ = poemMenu_->addAction(QStringLiteral("显示拼音"));
  pinyinAction_->setCheckable(true);
  poemMenu_->addSeparator();
  printAction_ = poemMenu_->addAction(QStringLiteral("打印…"));
  historyMenu_ = poemMenu_->addMenu(QStringLiteral("历史"));
  muteAction_ = poemMenu_->addAction(QStringLiteral("静音"));
  muteAction_->setCheckable(true);
  optionsAction_ = poemMenu_->addAction(QStringLiteral("选项…"));
  // Shown once the program binds them.
  for (QAction* a : {historyMenu_->menuAction(), muteAction_, optionsAction_}) a->setVisible(false);
  poemMenu_->addSeparator();
  // What a click on the poem does, where a person looks for what they can do.
  poemMenu_->addAction(QStringLiteral("提示：单击诗句立即显示全文，多页时翻页"))->setEnabled(false);
  connect(poemMenu_, &QMenu::aboutToShow, this, &MainWindow::aboutToShowPoemMenu);
  // The menu key on the controls without a menu of their own (the combo box,
  // focused at start, would swallow it) opens the poem's; the edit box keeps
  // its own.
  for (QWidget* control : {static_cast<QWidget*>(button_), static_cast<QWidget*>(check_),
                           static_cast<QWidget*>(combo_)})
    control->installEventFilter(this);

  pageCue_ = Place<QLabel>(this, "翻页提示", 8, 508, 580, 20);
  pageCue_->setAlignment(Qt::AlignCenter);
  pageCue_->setFont(smallFont);
  pageCue_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette cuePalette = pageCue_->palette();
  cuePalette.setColor(QPalette::WindowText, QColor(kLabelTextColour));
  pageCue_->setPalette(cuePalette);
  pageCue_->hide();
  // The page keys turn the poem's pages from whichever control has the focus.
  for (auto [key, delta] : {std::pair{Qt::Key_PageDown, 1}, std::pair{Qt::Key_PageUp, -1}}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, this,
            [this, d = delta] { emit pageTurnRequested(d); });
  }

  setTabOrder(edit_, button_);
  setTabOrder(button_, check_);
  setTabOrder(check_, combo_);
}

MainWindow::~MainWindow() = default;

void MainWindow::SetBackground(const QImage& picture) {
  background_ = picture;
  update();
}

void MainWindow::SetBuiltInBackground(const QImage& picture) {
  builtIn_ = picture;
  SetBackground(picture);
}

bool MainWindow::ShowsBuiltInBackground() const {
  return background_.cacheKey() == builtIn_.cacheKey();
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
  // A texture brush tiles from the widget's origin, the top left corner.
  if (!background_.isNull()) painter.fillRect(rect(), QBrush(background_));
  if (!background_.isNull() && !ShowsBuiltInBackground()) PaintTitleAndSeal(painter, background_);
  if (!painted_) {
    painted_ = true;
    emit firstPainted();
  }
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

QRect MainWindow::PoemArea() { return {8, 232, 580, 440 + 64 - 232}; }

// Right clicks on the labels reach us (they take no mouse events); so does
// the menu key from any control without a menu of its own.
void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
  if (!byKey && !PoemArea().contains(event->pos())) {
    QWidget::contextMenuEvent(event);
    return;
  }
  const QPoint at = byKey ? PoemArea().center() : event->pos();
  // popup, not exec: a typing animation may be running under this handler.
  poemMenu_->popup(mapToGlobal(at));
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    poemMenu_->popup(mapToGlobal(PoemArea().center()));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && PoemArea().contains(event->position().toPoint())) {
    emit poemAreaClicked();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void MainWindow::wheelEvent(QWheelEvent* event) {
  if (!PoemArea().contains(event->position().toPoint())) {
    QWidget::wheelEvent(event);
    return;
  }
  // One page per notch (120 eighths of a degree); fine-grained wheels add up.
  wheelAngle_ += event->angleDelta().y();
  while (wheelAngle_ >= 120) {
    wheelAngle_ -= 120;
    emit pageTurnRequested(-1);
  }
  while (wheelAngle_ <= -120) {
    wheelAngle_ += 120;
    emit pageTurnRequested(1);
  }
  event->accept();
}

void MainWindow::SetPageCue(const QString& cue) {
  pageCue_->setText(cue);
  pageCue_->setVisible(!cue.isEmpty());
}

void MainWindow::FitEditToText() {
  constexpr int kNarrowest = 80, kWidest = 300, kRight = 320;
  const int wanted = edit_->fontMetrics().horizontalAdvance(edit_->text()) + 12;
  const int width = std::clamp(wanted, kNarrowest, kWidest);
  if (width != edit_->width())
    edit_->setGeometry(kRight - width, edit_->y(), width, edit_->height());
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

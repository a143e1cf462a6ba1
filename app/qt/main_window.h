// MainWindow, "藏头诗": the fixed-frame window with its controls, drawn over a
// tiled background picture. Wiring only: the handlers live in the logic, the
// services layer forwards to the widgets here.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <memory>

#include "app/qt/name_edit.h"
#include "app/qt/poem_label.h"
#include "app/services.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStyle;

namespace cangtou {

// The outer size of the window, frame included where there is one.
inline constexpr int kWindowOuterWidth = 600;
inline constexpr int kWindowOuterHeight = 808;
inline constexpr QRgb kLabelTextColour = qRgb(65, 84, 254);

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // Starts with the plain window colour; the program sets the built-in picture.
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  NameEdit* edit() const { return edit_; }         // 编辑框1
  QPushButton* button() const { return button_; }  // 按钮1
  QCheckBox* check() const { return check_; }      // 选择框1
  QComboBox* combo() const { return combo_; }      // 组合框1
  PoemLabel* label(Label which) const { return labels_[static_cast<int>(which) - 1]; }

  // The poem area, where the five labels are, in client coordinates.
  static QRect PoemArea();

  // The poem area's context menu, shown on a right click there or the menu
  // key; aboutToShowPoemMenu lets the owner enable what has something to act on.
  QMenu* poemMenu() const { return poemMenu_; }
  QAction* copyAction() const { return copyAction_; }        // 复制诗句
  QAction* saveAction() const { return saveAction_; }        // 保存为图片…
  QAction* creditsAction() const { return creditsAction_; }  // 出处
  QAction* pinyinAction() const { return pinyinAction_; }    // 显示拼音, a check item
  QAction* printAction() const { return printAction_; }      // 打印…
  QAction* muteAction() const { return muteAction_; }        // 静音, a check item
  QAction* optionsAction() const { return optionsAction_; }  // 选项…
  QMenu* historyMenu() const { return historyMenu_; }        // 历史, filled when it opens
  // The line under the poem telling there are more pages; hidden when "".
  QLabel* pageCue() const { return pageCue_; }
  void SetPageCue(const QString& cue);

  // A null image leaves the plain window colour; otherwise the image is drawn
  // at its natural size from the top left corner and repeated right and down.
  void SetBackground(const QImage& picture);
  const QImage& background() const { return background_; }
  // The built-in picture, which carries the title and seal; the window draws
  // them itself over any other picture.
  void SetBuiltInBackground(const QImage& picture);
  const QImage& builtInBackground() const { return builtIn_; }
  bool ShowsBuiltInBackground() const;

  // Places the outer rectangle at ((screen width - 600) / 2, (screen height -
  // 808) / 2) of the primary screen, truncated towards zero: 1920 x 1080 gives
  // (660, 136); a screen lower than the window puts its top above the screen.
  void CentreOnPrimaryScreen();
  static QPoint CentredPosition(const QSize& screen);

 signals:
  void closed();
  void aboutToShowPoemMenu();
  // A left click on the poem area.
  void poemAreaClicked();
  // The wheel over the poem area or a page key: pages on (1) or back (-1).
  void pageTurnRequested(int delta);
  // Once, when the window has been painted for the first time.
  void firstPainted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void FitOuterSize();
  // A name longer than the box widens it to the left, up to 300 pixels, so a name of sixteen
  // characters shows whole.
  void FitEditToText();

  NameEdit* edit_;
  QPushButton* button_;
  std::array<PoemLabel*, 5> labels_;
  QCheckBox* check_;
  QComboBox* combo_;
  QMenu* poemMenu_;
  QAction* copyAction_;
  QAction* saveAction_;
  QAction* creditsAction_;
  QAction* pinyinAction_;
  QAction* printAction_;
  QAction* muteAction_;
  QAction* optionsAction_;
  QMenu* historyMenu_;
  QLabel* pageCue_;
  int wheelAngle_ = 0;
  bool painted_ = false;  // a wheel's eighths of a degree not yet turned into pages
  QImage background_;
  QImage builtIn_;
  std::unique_ptr<QStyle> style_;  // the edit box's and the combo box's look
  QMargins fittedFrame_;
};

}  // namespace cangtou

/*
 * GoogleTest cases that build a fresh MainWindow each and check it against the form: where the
 * controls sit and what they say, the fixed frame, centring, key handling, tab order and the
 * combo's drop-down. They also cover background tiling, assistive names, the name field's grey
 * hint, the poem area's context menu and clicks, and PoemLabel's pinyin drawing. Tests that send
 * keys, grab pixels or open popups show the window first and wait until it is exposed (or active,
 * where focus matters). Background and hint tests compare grabbed pixels, at points kept clear of
 * every control or inside the field's border.
 */
#include "app/qt/main_window.h"

#include "app/qt/conversions.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace cangtou {
namespace {

// findChild looks each control up by its object name, the form's Chinese control name. Geometry is
// in the window's client coordinates.
TEST(MainWindow, ControlsSitWhereTheFormPutsThem) {
  MainWindow window;
  EXPECT_EQ(window.windowTitle(), QStringLiteral("藏头诗"));
  struct Row {
    const char* name;
    QRect geometry;
  };
  const Row rows[] = {
      {"编辑框1", {240, 168, 80, 32}},  {"按钮1", {323, 168, 48, 32}},
      {"透明标签1", {8, 232, 580, 64}}, {"透明标签2", {8, 284, 580, 64}},
      {"透明标签3", {8, 336, 580, 64}}, {"透明标签4", {8, 388, 580, 64}},
      {"透明标签5", {8, 440, 580, 64}}, {"选择框1", {144, 744, 96, 24}},
      {"组合框1", {30, 744, 100, 20}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* widget = window.findChild<QWidget*>(QString::fromUtf8(row.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), row.geometry);
  }
  EXPECT_EQ(window.button()->text(), QStringLiteral("生成"));
  EXPECT_EQ(window.check()->text(), QStringLiteral("是否显示分数"));
  EXPECT_FALSE(window.check()->isChecked());
  EXPECT_TRUE(window.edit()->text().isEmpty());
  EXPECT_EQ(window.edit()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_TRUE(window.edit()->font().bold());
  EXPECT_EQ(window.edit()->font().pixelSize(), 16);
  // Over a million means the field has practically no length cap, unlike QLineEdit's default of
  // 32767.
  EXPECT_GT(window.edit()->maxLength(), 1'000'000);
  EXPECT_EQ(window.combo()->count(), 0);
  EXPECT_EQ(window.combo()->currentIndex(), -1);
  EXPECT_FALSE(window.combo()->isEditable());
}

TEST(MainWindow, FixedFrameWithoutMaximize) {
  MainWindow window;
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
  window.show();
  // Frame geometry is only meaningful once the window is shown and exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Without a window manager frame the client is the whole 600 x 808.
  EXPECT_EQ(window.frameGeometry().size(), QSize(600, 808));
  // Equal minimum and maximum sizes keep the window from being resized.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
}

TEST(MainWindow, CentredByTruncatedHalves) {
  struct Row {
    QSize screen;
    QPoint expected;
  };
  // The position is (screen − window) / 2 in integer arithmetic. For 1920 x 1080 that is 1320 / 2
  // = 660 and 272 / 2 = 136. For 599 x 799 it is −1 / 2 = 0 and −9 / 2 = −4, where flooring would
  // give −1 and −5.
  const Row rows[] = {
      {{1920, 1080}, {660, 136}}, {{1366, 768}, {383, -20}}, {{600, 808}, {0, 0}},
      {{1025, 999}, {212, 95}},   {{599, 799}, {0, -4}},  // towards zero, not down
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.screen.width());
    EXPECT_EQ(MainWindow::CentredPosition(row.screen), row.expected);
  }
}

TEST(MainWindow, LabelsArePlainTransparentSingleLines) {
  MainWindow window;
  for (Label which : {Label::k1, Label::k2, Label::k3, Label::k4, Label::k5}) {
    QLabel* label = window.label(which);
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(label->wordWrap());
    EXPECT_FALSE(label->autoFillBackground());
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    // Every label's ink must be this exact blue.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(65, 84, 254));
    EXPECT_TRUE(label->text().isEmpty());
  }
  // Markup is shown as the characters it is made of: the plain rendering of
  // "<b>AB</b>" is wider than that of "AB".
  QLabel* label = window.label(Label::k1);
  label->setText(QStringLiteral("AB"));
  const int plainWidth = label->sizeHint().width();
  label->setText(QStringLiteral("<b>AB</b>"));
  // Were the text taken as rich text, "<b>AB</b>" would show just a bold "AB". The margin of 10
  // pixels covers at least the seven extra tag characters.
  EXPECT_GT(label->sizeHint().width(), plainWidth + 10);
}

TEST(MainWindow, EscapeClosesTheWindow) {
  MainWindow window;
  QSignalSpy closed(&window, &MainWindow::closed);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.edit()->setFocus();
  QTest::keyClick(window.edit(), Qt::Key_Escape);
  // Escape must both report the close, exactly once, and hide the window.
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(window.isVisible());
}

TEST(MainWindow, OtherKeysDoNotClose) {
  MainWindow window;
  QSignalSpy closed(&window, &MainWindow::closed);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::keyClick(window.edit(), Qt::Key_A);
  // Escape with Shift must not close. The earlier "a" shows the field still took ordinary keys.
  QTest::keyClick(window.edit(), Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_EQ(closed.count(), 0);
  EXPECT_EQ(window.edit()->text(), QStringLiteral("a"));
}

TEST(MainWindow, TabVisitsEditButtonCheckCombo) {
  MainWindow window;
  window.show();
  // The window is made active first, or Tab would not move the focus. The fourth Tab must wrap
  // back to the edit.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.edit()->setFocus();
  const QWidget* expected[] = {window.button(), window.check(), window.combo(), window.edit()};
  for (const QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
}

TEST(MainWindow, DropDownListReachesAtLeast160PixelsDown) {
  MainWindow window;
  for (const char* name : {"a.jpg", "b.jpg", "c.png"}) window.combo()->addItem(name);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.combo()->showPopup();
  QWidget* popup = window.combo()->view()->window();
  ASSERT_TRUE(popup->isVisible());
  // Below the box where the screen has room, else above it; either way box
  // and list together span 160 pixels.
  EXPECT_GE(popup->height() + window.combo()->height(), 160);
  window.combo()->hidePopup();
}

// ---- the background ----

QImage Pattern(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 30 % 256, y * 40 % 256, 90));
  return image;
}

// Points clear of every control.
const QPoint kOpenPoints[] = {{0, 0},   {5, 3},     {599, 0},   {123, 100}, {400, 150},
                              {3, 600}, {598, 700}, {599, 807}, {250, 790}};

TEST(MainWindow, PictureIsTiledFromTheTopLeft) {
  MainWindow window;
  const QImage tile = Pattern(7, 5);
  window.SetBackground(tile);
  const QImage shot = window.grab().toImage();
  ASSERT_EQ(shot.size(), QSize(600, 808));
  for (QPoint p : kOpenPoints) {
    SCOPED_TRACE(p.x() * 1000 + p.y());
    // The trace packs both coordinates into one number: (123, 100) shows as 123100.
    EXPECT_EQ(shot.pixel(p), tile.pixel(p.x() % 7, p.y() % 5));
  }
}

TEST(MainWindow, LargerPictureIsCutAtTheEdges) {
  MainWindow window;
  const QImage big = Pattern(900, 1000);
  window.SetBackground(big);
  const QImage shot = window.grab().toImage();
  // A picture larger than the window is drawn one to one from the top left, not scaled, so each
  // point matches the picture's own pixel.
  for (QPoint p : kOpenPoints) EXPECT_EQ(shot.pixel(p), big.pixel(p));
}

TEST(MainWindow, BuiltInPictureOrPlainColour) {
  MainWindow window;
  // Until SetBackground is called, the window holds no picture.
  EXPECT_TRUE(window.background().isNull());
  window.SetBackground(BuiltInBackground());
  ASSERT_EQ(window.background().size(), QSize(600, 800));
  QImage shot = window.grab().toImage();
  const QImage builtIn = window.background().convertToFormat(QImage::Format_RGB32);
  for (QPoint p : {QPoint(10, 10), QPoint(300, 120), QPoint(590, 720)})
    EXPECT_EQ(shot.pixel(p), builtIn.pixel(p));
  // Below the 800 rows the picture starts over.
  EXPECT_EQ(shot.pixel(300, 803), builtIn.pixel(300, 3));

  window.SetBackground(QImage());
  shot = window.grab().toImage();
  // A null image falls back to the palette's window colour at every open point.
  const QRgb plain = window.palette().color(QPalette::Window).rgb();
  for (QPoint p : kOpenPoints) EXPECT_EQ(shot.pixel(p), plain);
}

// ---- what a person asks of the window ----

TEST(MainWindow, ControlsSayWhatTheyAreToAssistiveTools) {
  MainWindow window;
  window.combo()->addItem(QStringLiteral("竹影.jpg"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  struct Row {
    QWidget* widget;
    QString name;
  };
  const Row rows[] = {{window.edit(), QStringLiteral("姓名")},
                      {window.combo(), QStringLiteral("背景图片")},
                      {window.button(), QStringLiteral("生成")}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name.toStdString());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row.widget);
    ASSERT_NE(a, nullptr);
    // The accessible name must be the control's role, not its current text or an item of the list.
    EXPECT_EQ(a->text(QAccessible::Name), row.name);
  }
  // A grey hint, never content.
  EXPECT_EQ(window.edit()->hint(), QStringLiteral("输入姓名"));
  EXPECT_EQ(window.edit()->accessibleDescription(), QStringLiteral("输入姓名"));
  EXPECT_TRUE(window.edit()->text().isEmpty());
  const QColor hint = window.edit()->palette().color(QPalette::PlaceholderText);
  // Equal channels mean grey. The range 100..200 keeps the hint visible but lighter than a name's
  // ink.
  EXPECT_EQ(hint.red(), hint.green());
  EXPECT_EQ(hint.green(), hint.blue());
  EXPECT_GT(hint.red(), 100);
  EXPECT_LT(hint.red(), 200);
}

// The name field's grey hint: in the regular weight the button's caption
// already loads (a bold hint cost a second CJK face at start-up), drawn only
// while the field is empty, and never over a name.
TEST(MainWindow, TheNameHintIsRegularGreyAndOnlyInAnEmptyField) {
  MainWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  NameEdit* edit = window.edit();
  EXPECT_TRUE(edit->font().bold());
  EXPECT_FALSE(edit->HintFont().bold());
  EXPECT_EQ(edit->HintFont().weight(), window.button()->font().weight());
  EXPECT_EQ(edit->HintFont().pixelSize(), edit->font().pixelSize());
  EXPECT_EQ(edit->HintFont().families(), edit->font().families());

  // Inside the one-pixel border only.
  auto inner = [edit] { return edit->grab().toImage().copy(edit->rect().adjusted(1, 1, -1, -1)); };
  auto darkest = [](const QImage& image) {
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
    return least;
  };
  const QString hint = edit->hint();
  struct Case {
    const char* what;
    QString text;
    bool focused;  // a centred hint gives way to the cursor, as QLineEdit's own does
    bool hintShows;
  };
  const Case cases[] = {
      {"empty", QString(), false, true},
      {"a name", QStringLiteral("李白"), false, false},
      {"a latin name", QStringLiteral("Li"), false, false},
      {"empty with the focus", QString(), true, false},
  };
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (c.focused ? static_cast<QWidget*>(edit) : window.button())->setFocus();
    ASSERT_EQ(edit->hasFocus(), c.focused);
    edit->setText(c.text);
    // The field is rendered with no hint and then with it. Only when the hint is drawn do the two
    // images differ.
    edit->SetHint(QString());
    const QImage without = inner();
    edit->SetHint(hint);
    const QImage with = inner();
    EXPECT_EQ(with != without, c.hintShows);
    if (c.hintShows) {
      // Grey ink, never the black of a name: the palette's hint colour at the darkest.
      const int grey = qGray(edit->palette().color(QPalette::PlaceholderText).rgb());
      // The −2 allows for antialiasing rounding. Staying below 230 shows that some ink was drawn
      // at all.
      EXPECT_GE(darkest(with), grey - 2);
      EXPECT_LT(darkest(with), 230);
    }
  }
  // The field is cleared so the window closes with an empty field.
  edit->clear();
}

TEST(MainWindow, EnterInTheNameFieldPressesGenerate) {
  MainWindow window;
  QSignalSpy clicked(window.button(), &QPushButton::clicked);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.edit()->setFocus();
  QTest::keyClick(window.edit(), Qt::Key_Return);
  QTest::keyClick(window.edit(), Qt::Key_Enter);  // the keypad's
  EXPECT_EQ(clicked.count(), 2);
  // Return on the check box must not press 生成. Only the name field forwards Enter.
  QTest::keyClick(window.check(), Qt::Key_Return);  // elsewhere Enter presses nothing
  EXPECT_EQ(clicked.count(), 2);
}

TEST(MainWindow, ThePoemAreaHasAContextMenuByRightClickOrTheMenuKey) {
  struct Case {
    const char* what;
    bool byKey;
    QPoint at;  // client coordinates of the right click
    bool shown;
  };
  // The open background point lies below the fifth label and above the bottom controls, where no
  // menu may appear.
  const Case cases[] = {
      {"right click on a label", false, {300, 300}, true},
      {"right click between the lines", false, {20, 500}, true},
      {"right click on the open background", false, {300, 620}, false},
      {"the menu key", true, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy asked(&window, &MainWindow::aboutToShowPoemMenu);
    if (c.byKey) {
      // The keyboard variant sends the event to the widget holding the focus, as the menu key
      // would.
      window.combo()->setFocus();  // where the focus is at start
      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(),
                              window.combo()->mapToGlobal(QPoint()));
      QApplication::sendEvent(window.combo(), &event);
    } else {
      // Each click is delivered to the child under the point, in that child's own coordinates, as
      // Qt would route a real click. Points over no child go to the window itself.
      QWidget* target = window.childAt(c.at) ? window.childAt(c.at) : &window;
      QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(&window, c.at),
                              window.mapToGlobal(c.at));
      QApplication::sendEvent(target, &event);
    }
    EXPECT_EQ(window.poemMenu()->isVisible(), c.shown);
    EXPECT_EQ(asked.count(), c.shown ? 1 : 0);
    // The menu is hidden so it does not stay open after the case.
    window.poemMenu()->hide();
  }
}

TEST(MainWindow, TheMenuHoldsItsItemsPinyinAsACheckItemAndTheClickHint) {
  MainWindow window;
  QStringList texts;
  for (QAction* a : window.poemMenu()->actions())
    if (!a->isSeparator() && a->isVisible()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("复制诗句"), QStringLiteral("保存为图片…"),
                                QStringLiteral("出处"), QStringLiteral("显示拼音"),
                                QStringLiteral("打印…"),
                                QStringLiteral("提示：单击诗句立即显示全文，多页时翻页")}));
  // The last item is the hint, and it must be disabled so it cannot be triggered.
  EXPECT_FALSE(window.poemMenu()->actions().back()->isEnabled());  // a hint, not an action
  EXPECT_TRUE(window.pinyinAction()->isCheckable());
  EXPECT_FALSE(window.pinyinAction()->isChecked());
}

TEST(MainWindow, ALeftClickOnThePoemAreaIsReported) {
  MainWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy clicked(&window, &MainWindow::poemAreaClicked);
  // (290, 30) is in the label's own coordinates. The next two clicks must not count: one is off
  // the poem and one uses the right button.
  QTest::mouseClick(window.label(Label::k3), Qt::LeftButton, {}, QPoint(290, 30));
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(300, 620));  // not the poem
  QTest::mouseClick(window.label(Label::k3), Qt::RightButton, {}, QPoint(290, 30));
  EXPECT_EQ(clicked.count(), 1);
}

QImage Shot(QWidget* widget) { return widget->grab().toImage(); }

TEST(PoemLabel, WithoutReadingsItDrawsExactlyAsAPlainLabel) {
  MainWindow window;
  window.show();
  PoemLabel* label = window.label(Label::k2);
  QFont font = label->font();
  font.setPixelSize(35);
  label->setFont(font);
  label->setText(QStringLiteral("看山看水看花|"));
  const QImage plain = Shot(label);

  // Only two readings are given for six characters. Readings attach to characters in order.
  label->SetReadings({QStringLiteral("kān"), QStringLiteral("shān")});
  const QImage withPinyin = Shot(label);
  EXPECT_NE(withPinyin, plain);
  // The readings are drawn above the characters, in the top rows.
  int changedAbove = 0;
  // Only the top 18 rows are counted, where readings go above the characters.
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < plain.width(); ++x)
      changedAbove += plain.pixel(x, y) != withPinyin.pixel(x, y);
  EXPECT_GT(changedAbove, 20);

  label->SetReadings({});
  // Clearing the readings must bring back the plain rendering pixel for pixel.
  EXPECT_EQ(Shot(label), plain);

  // A runaway text is drawn plain even with readings.
  label->setText(QString(300, QChar(0x770B)));
  const QImage runaway = Shot(label);
  label->SetReadings({QStringLiteral("kān")});
  // Readings given for a text that long leave its image exactly as it was drawn without them.
  EXPECT_EQ(Shot(label), runaway);
}

}  // namespace
}  // namespace cangtou

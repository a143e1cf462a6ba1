// End to end: the real window, services and logic on the offscreen platform,
// against a loopback server standing in for the poem service.
#include "app/qt/program.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "app/qt/conversions.h"
#include "testsupport/loopback_server.h"
#include "text/codec.h"
#include "text/environment.h"

namespace cangtou {
namespace {

const char* const kPoemLines[] = {"张灯结彩迎新春，", "三山五岳任我行。", "春风得意马蹄疾，",
                                  "三生有幸遇知音。"};

testing::LoopbackServer& PoemService() {
  static testing::LoopbackServer* server = [] {
    auto* s = new testing::LoopbackServer();
    std::string element;
    for (const char* line : kPoemLines) element += line;
    element += "<br/>五更鸡鸣天下白。";  // a fifth line is never shown
    s->SetResponse(200, Utf8ToGbk("<html><body><ul><li><div class='commetcontentNew'>" + element +
                                  "</div></li></ul></body></html>")
                            .str());
    return s;
  }();
  return *server;
}

QString Shown(Program& program, Label label) { return program.window().label(label)->text(); }

// Processes events until done() or the limit; true when done.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000) {
  return QTest::qWaitFor(done, milliseconds);
}

void WaitForWorkers(Program& program) {
  ASSERT_TRUE(WaitFor([&] { return program.services().RunningThreads() == 0; }));
  QCoreApplication::processEvents();
}

TEST(Program, PressTypesTheHeaderAndFourPoemLines) {
  PoemService().ClearRequests();
  Program program({.poemServiceHost = PoemService().Host(), .stepMilliseconds = 2});
  program.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
  program.window().edit()->setText(QStringLiteral("张三"));

  QTest::mouseClick(program.window().button(), Qt::LeftButton);
  // The header is typed by the time the handler returns.
  EXPECT_EQ(Shown(program, Label::k1), QStringLiteral("姓名：张三"));
  ASSERT_TRUE(
      WaitFor([&] { return Shown(program, Label::k5) == QString::fromUtf8(kPoemLines[3]); }));
  WaitForWorkers(program);

  EXPECT_EQ(Shown(program, Label::k1), QStringLiteral("姓名：张三"));
  const Label poemLabels[] = {Label::k2, Label::k3, Label::k4, Label::k5};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Shown(program, poemLabels[i]), QString::fromUtf8(kPoemLines[i]));
    EXPECT_EQ(program.services().LabelText(poemLabels[i]), Utf8ToGbk(kPoemLines[i]));
  }
  // The worker paused the typing sound at its end.
  EXPECT_TRUE(program.sound().IsPaused());
  ASSERT_EQ(PoemService().Requests().size(), 1u);
  EXPECT_NE(PoemService().Requests()[0].target.find("w=%u5F20%u4E09%20&num=7"), std::string::npos);
}

TEST(Program, TickedBoxAddsTheScoreAndASecondPressStartsOver) {
  Program program({.poemServiceHost = PoemService().Host(), .stepMilliseconds = 1});
  program.window().show();
  program.window().edit()->setText(QStringLiteral("Bob"));
  QTest::mouseClick(program.window().check(), Qt::LeftButton, Qt::KeyboardModifiers(),
                    QPoint(8, 12));
  ASSERT_TRUE(program.services().IsTicked());

  QTest::mouseClick(program.window().button(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !Shown(program, Label::k5).isEmpty(); }));
  WaitForWorkers(program);
  const QString header = Shown(program, Label::k1);
  EXPECT_TRUE(header.startsWith(QStringLiteral("姓名：Bob【"))) << header.toStdString();
  EXPECT_TRUE(header.endsWith(QStringLiteral("分】")));
  const int score = header.mid(7, header.size() - 9).toInt();
  EXPECT_GE(score, 90);
  EXPECT_LE(score, 100);

  // Unticked, a new press empties the poem labels before typing again.
  QTest::mouseClick(program.window().check(), Qt::LeftButton, Qt::KeyboardModifiers(),
                    QPoint(8, 12));
  QTest::mouseClick(program.window().button(), Qt::LeftButton);
  EXPECT_EQ(Shown(program, Label::k1), QStringLiteral("姓名：Bob"));
  ASSERT_TRUE(WaitFor([&] { return !Shown(program, Label::k5).isEmpty(); }));
  WaitForWorkers(program);
}

TEST(Program, ChooserListsThePicturesAndDrawsTheChosenOne) {
  Program program({.poemServiceHost = PoemService().Host()});
  MainWindow& window = program.window();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QComboBox* combo = window.combo();
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("晚霞.jpg"));
  EXPECT_EQ(combo->itemText(1), QStringLiteral("竹影.jpg"));
  EXPECT_EQ(combo->itemText(2), QStringLiteral("波纹.png"));
  // The second entry is selected and focused; the built-in picture stays.
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_TRUE(combo->hasFocus() || QApplication::focusWidget() == nullptr);
  EXPECT_EQ(window.background(), BuiltInBackground());

  // Choosing the entry that is already selected, from the dropped list, loads it.
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  ASSERT_TRUE(list->isVisible());
  const QRect item = list->visualRect(list->model()->index(1, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(), item.center());
  ASSERT_TRUE(WaitFor([&] { return !list->isVisible(); }, 2000));
  EXPECT_EQ(combo->currentIndex(), 1);
  // Read and decoded on a worker, then shown.
  WaitForWorkers(program);
  EXPECT_EQ(window.background().size(),
            DecodeToImage(ReadWholeFile(RunDirectory() + "/背景/竹影.jpg"_gbk)).size());
  EXPECT_NE(window.background().size(), BuiltInBackground().size());

  // The user moves to the next entry: it is loaded and tiled over the window.
  QTest::keyClick(combo, Qt::Key_Down);
  ASSERT_EQ(combo->currentIndex(), 2);
  const QImage tile = DecodeToImage(ReadWholeFile(RunDirectory() + "/背景/波纹.png"_gbk))
                          .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(tile.isNull());
  ASSERT_LT(tile.width(), 300);  // so the window shows it repeated
  WaitForWorkers(program);
  EXPECT_EQ(window.background().size(), tile.size());
  const QImage shot = window.grab().toImage();
  const QPoint corner(window.width() - 1, window.height() - 1);
  for (QPoint p : {QPoint(1, 1), QPoint(170, 90), QPoint(455, 130), corner, QPoint(20, 620)})
    EXPECT_EQ(shot.pixel(p), tile.pixel(p.x() % tile.width(), p.y() % tile.height()))
        << p.x() << "," << p.y();
}

// Closing the window while a header or a poem is being typed ends the
// process at once and cleanly, whatever the workers are doing.
class ProgramCloseDeathTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramCloseDeathTest, EndsAtOnceWithCodeZero) {
  const std::string when = GetParam();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        // Real 300 ms steps: the header of a long name alone takes seconds.
        Program program({.poemServiceHost = PoemService().Host()});
        program.window().show();
        program.window().edit()->setText(QStringLiteral("欧阳长名字很长的一位客人"));
        if (when == "header") {
          QTimer::singleShot(700, &program.window(), [&] { program.window().close(); });
          QTest::mouseClick(program.window().button(), Qt::LeftButton);
        } else {
          Program* p = &program;
          QTimer::singleShot(0, &program.window(), [p] {
            // The click returns once the header is typed and the worker runs;
            // as soon as it types line 1, Esc closes the window.
            QTest::mouseClick(p->window().button(), Qt::LeftButton);
            (void)QTest::qWaitFor([p] { return !p->services().LabelText(Label::k2).empty(); },
                                  20000);
            QTest::keyClick(p->window().edit(), Qt::Key_Escape);
          });
        }
        program.Run();
      },
      ::testing::ExitedWithCode(0), "");
  // The header of that name takes 4.5 s, each poem line 2.4 s more.
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::seconds(when == "header" ? 3 : 10));
}

INSTANTIATE_TEST_SUITE_P(While, ProgramCloseDeathTest, ::testing::Values("header", "poem"),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
}  // namespace cangtou

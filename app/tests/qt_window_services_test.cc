#include "app/qt/qt_window_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "picture_samples.h"
#include "text/codec.h"

namespace cangtou {
namespace {

// Runs body on a thread of its own and waits for it; the user-interface
// thread processes no events meanwhile.
void OnWorker(const std::function<void()>& body) { std::thread(body).join(); }

class ServicesTest : public ::testing::Test {
 protected:
  MainWindow window;
  SoundPlayer sound;
  QtWindowServices services{window, sound, {.sleepMilliseconds = 1}};
};

TEST_F(ServicesTest, WorkerLabelWriteIsReadableAtOnceAndShownByTheUiThread) {
  const Text poem = "春风得意马蹄疾，"_gbk;
  bool touchedOffThread = false;
  OnWorker([&] {
    services.SetLabelText(Label::k3, poem);
    // Visible to another reader at once, before the window has done anything.
    Text seenElsewhere;
    std::thread([&] { seenElsewhere = services.LabelText(Label::k3); }).join();
    EXPECT_EQ(seenElsewhere, poem);
    // ProcessEvents on a worker leaves the window's queue alone.
    services.ProcessEvents();
  });
  // The widget has not been touched by the worker...
  touchedOffThread = !window.label(Label::k3)->text().isEmpty();
  EXPECT_FALSE(touchedOffThread);
  // ...and shows the text once the user-interface thread runs.
  QCoreApplication::processEvents();
  EXPECT_EQ(window.label(Label::k3)->text(), QStringLiteral("春风得意马蹄疾，"));
  EXPECT_EQ(services.LabelText(Label::k3), poem);
}

TEST_F(ServicesTest, LateQueuedUpdateNeverBringsBackAnOlderText) {
  OnWorker([&] { services.SetLabelText(Label::k1, "older"); });
  services.SetLabelText(Label::k1, "newer");  // the user-interface thread, directly
  EXPECT_EQ(window.label(Label::k1)->text(), QStringLiteral("newer"));
  QCoreApplication::processEvents();  // the worker's queued update arrives late
  EXPECT_EQ(window.label(Label::k1)->text(), QStringLiteral("newer"));
  EXPECT_EQ(services.LabelText(Label::k1), Text("newer"));
}

TEST_F(ServicesTest, LabelsShowTextsAsTheyAre) {
  struct Row {
    const char* name;
    Text text;
    QString shown;
  };
  const Row rows[] = {
      {"ampersand", "Tom & Jerry", QStringLiteral("Tom & Jerry")},
      {"markup", "<img src=x><a href=y>z</a>", QStringLiteral("<img src=x><a href=y>z</a>")},
      // A typing step may end inside a two-byte character.
      {"lone first byte", Text("\xD5\xC5\xC8"), QStringLiteral("张\uFFFD")},
      {"line breaks", "a\r\nb", QStringLiteral("a  b")},
      {"empty", "", QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    services.SetLabelText(Label::k2, row.text);
    EXPECT_EQ(window.label(Label::k2)->text(), row.shown);
    EXPECT_EQ(services.LabelText(Label::k2), row.text);  // stored unchanged
  }
}

TEST_F(ServicesTest, EditTextAndTickReadFromAWorker) {
  window.edit()->setText(QStringLiteral("张三"));
  window.check()->setChecked(true);
  Text name;
  bool ticked = false;
  OnWorker([&] {
    name = services.EditText();
    ticked = services.IsTicked();
  });
  EXPECT_EQ(name, "张三"_gbk);
  EXPECT_TRUE(ticked);

  QTest::keyClicks(window.edit(), "O'Brien\\");
  window.check()->setChecked(false);
  OnWorker([&] {
    name = services.EditText();
    ticked = services.IsTicked();
  });
  EXPECT_EQ(name, "张三O'Brien\\"_gbk);
  EXPECT_FALSE(ticked);
}

TEST_F(ServicesTest, ComboItemsAndClampedSelectionRaiseNoChoice) {
  QSignalSpy chosen(window.combo(), &QComboBox::activated);
  EXPECT_EQ(services.ComboSelection(), -1);
  EXPECT_EQ(services.AddComboItem("a.jpg"), 0);
  EXPECT_EQ(services.AddComboItem("晚霞.jpg"_gbk), 1);
  EXPECT_EQ(services.AddComboItem("b.png"), 2);
  EXPECT_EQ(window.combo()->itemText(1), QStringLiteral("晚霞.jpg"));
  EXPECT_EQ(services.ComboItemText(1), "晚霞.jpg"_gbk);
  EXPECT_EQ(services.ComboItemText(-1), Text());
  EXPECT_EQ(services.ComboItemText(3), Text());

  struct Row {
    int written, expected;
  };
  for (Row row : {Row{1, 1}, Row{7, 2}, Row{-1, -1}, Row{-9, -1}, Row{0, 0}}) {
    SCOPED_TRACE(row.written);
    services.SetComboSelection(row.written);
    EXPECT_EQ(services.ComboSelection(), row.expected);
    EXPECT_EQ(window.combo()->currentIndex(), row.expected);
  }
  EXPECT_EQ(chosen.count(), 0);

  // The user's choice is seen by a read.
  window.combo()->setCurrentIndex(2);
  EXPECT_EQ(services.ComboSelection(), 2);
}

TEST_F(ServicesTest, EmptyComboClampsToNone) {
  services.SetComboSelection(1);
  EXPECT_EQ(services.ComboSelection(), -1);
  EXPECT_EQ(window.combo()->currentIndex(), -1);
}

TEST_F(ServicesTest, FocusGoesToTheCombo) {
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.edit()->setFocus();
  services.FocusCombo();
  EXPECT_EQ(QApplication::focusWidget(), window.combo());
}

TEST_F(ServicesTest, LabelFontAsksForTheFaceAtScreenPixelHeight) {
  FontSpec spec{.points = 26, .face = "Hanzi-Pinyin-Font"};
  services.SetLabelFont(Label::k4, spec);
  const QFont font = window.label(Label::k4)->font();
  ASSERT_FALSE(font.families().isEmpty());
  EXPECT_EQ(font.families().first(), QStringLiteral("Hanzi-Pinyin-Font"));
  const int dpi = window.label(Label::k4)->logicalDpiY();
  EXPECT_EQ(font.pixelSize(), static_cast<int>(std::lround(26.0 * dpi / 72.0)));
  if (dpi == 96) {
    EXPECT_EQ(font.pixelSize(), 35);
  }
  EXPECT_EQ(font.weight(), QFont::Normal);
  EXPECT_FALSE(font.italic() || font.underline() || font.strikeOut());

  spec.bold = spec.italic = spec.underline = spec.strikeOut = true;
  OnWorker([&] { services.SetLabelFont(Label::k5, spec); });
  QCoreApplication::processEvents();
  const QFont worker = window.label(Label::k5)->font();
  EXPECT_EQ(worker.weight(), QFont::Bold);
  EXPECT_TRUE(worker.italic() && worker.underline() && worker.strikeOut());
}

TEST_F(ServicesTest, BackgroundPictureFromBytes) {
  const std::string png = testing::MakePng(30, 20);
  services.SetBackgroundPicture(Bytes(png));
  EXPECT_EQ(window.background().size(), QSize(30, 20));
  EXPECT_EQ(window.background().pixel(8, 6) & 0xFFFFFF, testing::PatternRgb(8, 6));

  // Bytes that do not decode leave the plain window colour.
  services.SetBackgroundPicture(Bytes(png.substr(0, png.size() / 2)));
  EXPECT_TRUE(window.background().isNull());

  // From a worker: decoded there, shown by the user-interface thread.
  OnWorker([&] { services.SetBackgroundPicture(Bytes(testing::MakeJpeg(50, 40, 0x808080))); });
  EXPECT_TRUE(window.background().isNull());
  QCoreApplication::processEvents();
  EXPECT_EQ(window.background().size(), QSize(50, 40));

  services.SetBackgroundPicture(Bytes());
  EXPECT_TRUE(window.background().isNull());
}

// A photograph-sized picture kept its hundreds of megabytes in the window,
// though no more than the window's size of it ever shows.
TEST_F(ServicesTest, APictureLargerThanTheWindowKeepsOnlyWhatShows) {
  const struct {
    int width, height;
    QSize kept;
  } rows[] = {
      {1000, 900, QSize(kWindowOuterWidth, kWindowOuterHeight)},
      {1000, 30, QSize(kWindowOuterWidth, 30)},  // still repeated downwards
      {40, 2000, QSize(40, kWindowOuterHeight)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    OnWorker(
        [&] { services.SetBackgroundPicture(Bytes(testing::MakePng(row.width, row.height))); });
    QCoreApplication::processEvents();
    const QImage& shown = window.background();
    ASSERT_EQ(shown.size(), row.kept);
    for (QPoint p : {QPoint(0, 0), QPoint(row.kept.width() - 1, row.kept.height() - 1),
                     QPoint(row.kept.width() / 2, row.kept.height() / 3)}) {
      EXPECT_EQ(shown.pixel(p) & 0xFFFFFF, testing::PatternRgb(p.x(), p.y()))
          << p.x() << "," << p.y();
    }
  }
}

TEST_F(ServicesTest, ProcessEventsOnTheUiThreadDispatches) {
  OnWorker([&] { services.SetLabelText(Label::k1, "x"); });
  services.ProcessEvents();
  EXPECT_EQ(window.label(Label::k1)->text(), QStringLiteral("x"));
}

// Sleep waits at least the time asked, or the override's when one is given;
// a negative time waits none. Only lower bounds are timed: that a wait ends
// is waited for, with ten seconds as a safety net (a negative time read as
// unsigned, or an ignored override of 0, would wait minutes or for ever).
TEST(QtWindowServicesSleep, WaitsTheGivenTimeOrTheTestOverride) {
  MainWindow window;
  SoundPlayer sound;
  using Clock = std::chrono::steady_clock;
  const auto ends = [](QtWindowServices& services, int milliseconds) {
    auto slept = std::async(std::launch::async, [&] { services.Sleep(milliseconds); });
    return slept.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  };
  QtWindowServices real(window, sound);
  EXPECT_TRUE(ends(real, -300));
  auto start = Clock::now();
  real.Sleep(120);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(120));

  QtWindowServices quick(window, sound, {.sleepMilliseconds = 0});
  EXPECT_TRUE(ends(quick, 600'000));
  QtWindowServices slow(window, sound, {.sleepMilliseconds = 150});
  start = Clock::now();
  slow.Sleep(0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
}

TEST_F(ServicesTest, StartThreadRunsTheBodyElsewhereAndDoesNotWait) {
  std::atomic<bool> release{false};
  std::atomic<bool> ran{false};
  std::thread::id where;
  ASSERT_TRUE(services.StartThread([&] {
    where = std::this_thread::get_id();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ran = true;
  }));
  // Returned while the body is still waiting.
  EXPECT_EQ(services.RunningThreads(), 1);
  release = true;
  while (services.RunningThreads() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(ran);
  EXPECT_NE(where, std::this_thread::get_id());
}

TEST_F(ServicesTest, SoundCallsBehaveWithoutAFile) {
  services.PlayMp3(-1, "/nonexistent/打字声.mp3"_gbk);
  services.PauseMp3();
  EXPECT_FALSE(sound.IsPlaying());
  services.PlayMp3(-1, Utf8ToGbk(CANGTOU_TEST_SOUND));
  EXPECT_TRUE(sound.IsPlaying());
  OnWorker([&] { services.PauseMp3(); });
  EXPECT_TRUE(sound.IsPaused());
}

}  // namespace
}  // namespace cangtou

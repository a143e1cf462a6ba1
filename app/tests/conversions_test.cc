// Own main(): the built-in background must decode on a thread before the
// QApplication exists without Qt taking that thread for its main thread.
#include "app/qt/conversions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "picture_samples.h"
#include "text/codec.h"

namespace cangtou {
namespace {

QImage decodedBeforeTheApplication;
QString qtWarnings;

TEST(Conversions, BuiltInBackgroundDecodesBeforeTheApplicationOnAnyThread) {
  EXPECT_EQ(decodedBeforeTheApplication.size(), QSize(600, 800));
  EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
  EXPECT_FALSE(qtWarnings.contains(QStringLiteral("main() thread"))) << qtWarnings.toStdString();
}

TEST(Conversions, PicturesBecomeOpaquePremultipliedImages) {
  const std::string png = testing::MakePng(9, 4, testing::PngKind::kRgba);
  const QImage image = DecodeToImage(Bytes(png));
  ASSERT_EQ(image.size(), QSize(9, 4));
  EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x)
      ASSERT_EQ(image.pixel(x, y), 0xFF000000u | testing::PatternRgb(x, y));
  EXPECT_TRUE(DecodeToImage(Bytes(png.substr(0, 40))).isNull());
  EXPECT_TRUE(DecodeToImage(Bytes()).isNull());
}

// A palette picture stays one byte per pixel, with the same colours.
TEST(Conversions, PalettePicturesStayIndexedWithTheirColours) {
  for (QSize size : {QSize(9, 4), QSize(7, 1), QSize(600, 3)}) {
    SCOPED_TRACE(size.width());
    const QImage image =
        DecodeToImage(Bytes(testing::MakePng(size.width(), size.height(), testing::PngKind::kPalette)));
    ASSERT_EQ(image.size(), size);
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_FALSE(image.hasAlphaChannel());
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        ASSERT_EQ(image.pixel(x, y), 0xFF000000u | testing::PatternRgb(x, y)) << x << "," << y;
  }
  EXPECT_EQ(BuiltInBackground().format(), QImage::Format_Indexed8);
}

TEST(Conversions, TextsCrossIntoQtAndBack) {
  struct Row {
    const char* name;
    Text gbk;
    QString shown;
  };
  const Row rows[] = {
      {"chinese", "姓名：张三【95分】"_gbk, QStringLiteral("姓名：张三【95分】")},
      {"ascii", "O'Brien & <b>", QStringLiteral("O'Brien & <b>")},
      {"empty", "", QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ToQString(row.gbk), row.shown);
    EXPECT_EQ(FromQString(row.shown), row.gbk);
  }
  // Half a character, as a typing step may show it.
  EXPECT_EQ(ToQString(Text("\xD5")), QStringLiteral("\uFFFD"));
}

}  // namespace
}  // namespace cangtou

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    cangtou::qtWarnings += message + QLatin1Char('\n');
  });
  // The decoding thread is still alive while the application is created, as
  // in main() of the program.
  std::atomic<bool> decoded{false}, created{false};
  std::thread decoder([&] {
    cangtou::decodedBeforeTheApplication = cangtou::BuiltInBackground();
    decoded = true;
    while (!created) std::this_thread::yield();
  });
  while (!decoded) std::this_thread::yield();
  QApplication app(argc, argv);
  created = true;
  decoder.join();
  return RUN_ALL_TESTS();
}

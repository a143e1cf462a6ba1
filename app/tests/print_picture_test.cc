#include "app/qt/print_picture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace cangtou {
namespace {

// The real print dialog, answered as a person would: printed to the PDF
// printer the printer's file name chooses, or cancelled.
TEST(PrintPicture, ThroughTheDialogToAPdfFileOrNothingWhenCancelled) {
  QImage picture(600, 900, QImage::Format_RGB32);
  picture.fill(QColor(251, 248, 238));
  for (int y = 100; y < 800; y += 60) picture.setPixelColor(300, y, Qt::blue);
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "printed" : "cancelled");
    QTemporaryDir folder;
    const QString pdf = folder.filePath("藏头诗.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFileName(pdf);
    QString title;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      title = dialog->windowTitle();
      accept ? dialog->accept() : dialog->reject();
    });
    answer.start(20);
    EXPECT_EQ(PrintPicture(nullptr, printer, picture), accept);
    EXPECT_EQ(title, QStringLiteral("打印"));
    QFile file(pdf);
    if (!accept) {
      EXPECT_FALSE(file.exists());
      continue;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF")) << bytes.left(16).toStdString();
    // The picture goes in as an image object of its own.
    static const QRegularExpression image(QStringLiteral("/Subtype\\s*/Image"));
    EXPECT_TRUE(image.match(QString::fromLatin1(bytes)).hasMatch()) << "no picture in the PDF";
  }
}

}  // namespace
}  // namespace cangtou

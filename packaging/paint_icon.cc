// Paints the program's icon as PNG files: a sheet of paper with four columns
// of verse read from the right, the head of each column a red seal square,
// which is what an acrostic hides. Geometry only, no font, so every size comes
// out the same on any machine.
//
//   paint_icon OUT_DIR 16 32 48 ...   writes OUT_DIR/<n>.png for each size
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

QImage PaintIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);  // drawn on a 64-unit grid

  QPainterPath paper;
  paper.addRoundedRect(QRectF(4, 4, 56, 56), 9, 9);
  p.fillPath(paper, QColor(0xF4, 0xEB, 0xD6));
  p.setPen(QPen(QColor(0x8A, 0x6A, 0x3C), 2.0));
  p.drawPath(paper);

  // Four columns right to left; each a red head and a dark stroke below it.
  const double columns[] = {44, 34, 24, 14};
  for (double x : columns) {
    p.fillRect(QRectF(x - 3.5, 11, 7, 7), QColor(0xC8, 0x1E, 0x1E));
    p.fillRect(QRectF(x - 1.75, 21, 3.5, 31), QColor(0x3A, 0x2E, 0x24));
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: paint_icon OUT_DIR SIZE...\n", stderr);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const QString path = QString::fromLocal8Bit(argv[1]) + "/" + QString::number(size) + ".png";
    if (size < 8 || !PaintIcon(size).save(path, "PNG")) {
      std::fprintf(stderr, "paint_icon: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}

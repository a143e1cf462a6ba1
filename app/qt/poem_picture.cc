#include "app/qt/poem_picture.h"

#include <QPainter>
#include <algorithm>

#include "app/qt/conversions.h"
#include "app/qt/main_window.h"
#include "app/qt/title_seal.h"

namespace cangtou {
namespace {

constexpr int kWidth = 600;
// The window's height, and a little more so the credits sit under where its
// bottom controls stand.
constexpr int kHeight = 816;
// The window's own places: the header at 232, a line every 52 pixels.
constexpr int kTop = 232;
constexpr int kStep = 52;
constexpr int kLineHeight = 64;
constexpr int kFoot = 48;  // two lines of credits under the last line
constexpr QRgb kNameColour = qRgb(178, 34, 34);

// Where the name's character k (0-based) stands in line k, -1 for none: the
// head, the end or the middle, wherever the service put it.
int NamePosition(const QString& line, const QString& name, int k) {
  if (k >= name.size()) return -1;
  return static_cast<int>(line.indexOf(name.at(k)));
}

void DrawLine(QPainter& p, const QRect& box, const QString& line, int highlight) {
  const QFontMetricsF metrics(p.font());
  qreal x = box.center().x() - metrics.horizontalAdvance(line) / 2;
  const qreal baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
  for (int i = 0; i < line.size(); ++i) {
    const QString character(line.at(i));
    p.setPen(i == highlight ? QColor(kNameColour) : QColor(kLabelTextColour));
    p.drawText(QPointF(x, baseline), character);
    x += metrics.horizontalAdvance(character);
  }
}

}  // namespace

PoemPictureLayout PoemPictureLayoutFor(int lineCount) {
  const int linesEnd = kTop + kStep * (1 + std::max(0, lineCount)) + (kLineHeight - kStep);
  const int height = std::max(kHeight, linesEnd + kFoot);
  return {.size = {kWidth, height},
          .header = {8, kTop, kWidth - 16, kLineHeight},
          .firstLine = {8, kTop + kStep, kWidth - 16, kLineHeight},
          .lineStep = kStep,
          .credits = {24, height - kFoot, kWidth - 48, kFoot - 8}};
}

QImage PaintPoemPicture(const PoemPicture& picture, const QImage& background, const QFont& lineFont,
                        bool titleAndSeal, qreal scale) {
  const PoemPictureLayout layout = PoemPictureLayoutFor(static_cast<int>(picture.lines.size()));
  QImage image((QSizeF(layout.size) * scale).toSize(), QImage::Format_RGB32);
  image.setDevicePixelRatio(scale);
  image.fill(QColor(251, 248, 238));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  if (!background.isNull()) p.fillRect(QRect(QPoint(), layout.size), QBrush(background));
  if (titleAndSeal) PaintTitleAndSeal(p, background);

  p.setFont(lineFont);
  DrawLine(p, layout.header, ToQString(picture.header), -1);
  const QString name = ToQString(picture.name);
  for (int k = 0; k < static_cast<int>(picture.lines.size()); ++k) {
    const QString line = ToQString(picture.lines[static_cast<std::size_t>(k)]);
    DrawLine(p, layout.firstLine.translated(0, k * layout.lineStep), line,
             NamePosition(line, name, k));
  }

  if (!picture.credits.empty()) {
    QFont small = lineFont;
    small.setPixelSize(12);
    small.setBold(false);
    p.setFont(small);
    p.setPen(QColor(90, 90, 90));
    p.drawText(layout.credits, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
               QStringLiteral("出处：") + ToQString(picture.credits));
  }
  return image;
}

}  // namespace cangtou

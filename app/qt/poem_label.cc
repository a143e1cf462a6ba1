#include "app/qt/poem_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace cangtou {

void PoemLabel::SetReadings(const QStringList& readings) {
  if (readings == readings_) return;
  readings_ = readings;
  update();
}

void PoemLabel::paintEvent(QPaintEvent* event) {
  // A text far longer than any line (a runaway page) is drawn plain: no
  // reading would show beside the few characters that fit.
  constexpr int kMostDrawnWithReadings = 256;
  if (readings_.isEmpty() || text().size() > kMostDrawnWithReadings) {
    QLabel::paintEvent(event);
    return;
  }
  const QString shown = text();
  const QFont face = font();
  QFont small = face;
  small.setPixelSize(std::max(9, static_cast<int>(face.pixelSize() * 0.38)));
  const QFontMetricsF big(face), little(small);

  // Each character gets a cell as wide as itself or its reading and a gap,
  // so two long syllables never run together (zhōng huán, not zhōnghuán).
  const qreal gap = std::max<qreal>(4, little.horizontalAdvance(QLatin1Char(' ')));
  std::vector<qreal> cells;
  qreal total = 0;
  for (int i = 0; i < shown.size(); ++i) {
    const QString reading = i < readings_.size() ? readings_[i] : QString();
    const qreal cell = std::max(big.horizontalAdvance(shown.at(i)),
                                reading.isEmpty() ? 0 : little.horizontalAdvance(reading) + gap);
    cells.push_back(cell);
    total += cell;
  }

  // The characters sit where a plain label puts them; the readings go just
  // above the top of an ideograph, the whole moved down if they would not fit.
  qreal baseline = (height() - big.height()) / 2 + big.ascent();
  const qreal inkTop = baseline + big.tightBoundingRect(QStringLiteral("中")).top();
  qreal readingBaseline = inkTop - little.descent() - 1;
  if (const qreal lack = little.ascent() - readingBaseline; lack > 0) {
    baseline += lack;
    readingBaseline += lack;
  }

  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  qreal x = (width() - total) / 2;
  for (int i = 0; i < shown.size(); ++i) {
    const qreal cell = cells[static_cast<std::size_t>(i)];
    const QString character(shown.at(i));
    painter.setFont(face);
    painter.drawText(QPointF(x + (cell - big.horizontalAdvance(character)) / 2, baseline),
                     character);
    if (i < readings_.size() && !readings_[i].isEmpty()) {
      painter.setFont(small);
      painter.drawText(
          QPointF(x + (cell - little.horizontalAdvance(readings_[i])) / 2, readingBaseline),
          readings_[i]);
    }
    x += cell;
  }
}

}  // namespace cangtou

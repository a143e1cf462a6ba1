/*
 * Paints the three title characters down a column and a red rounded seal holding one character
 * below them, over any picture, choosing dark or pale ink from how bright the picture is under the
 * title. MeanLuminance samples the title's area every fourth pixel each way. It wraps coordinates
 * modulo the picture's size, so a picture smaller than the area is read as it looks when tiled.
 * PaintTitleAndSeal compares that mean with 0.45 to pick the ink. The painter's state is saved
 * before drawing and restored after it, so the caller's pen, brush, font and hints come back
 * unchanged.
 */
#include "app/qt/title_seal.h"

#include <QFont>

namespace cangtou {
namespace {

// Where resources/tools/paint_pictures.cc puts them on the built-in picture.
constexpr QPointF kTitleAt(34, 30);
constexpr int kTitleSize = 38;
constexpr QRectF kSeal(42, 172, 30, 30);

// Mean luminance (0..1) of the picture tiled under rect.
double MeanLuminance(const QImage& picture, const QRect& rect) {
  double sum = 0;
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); y += 4)
    for (int x = rect.left(); x <= rect.right(); x += 4) {
      // The modulo reads the tiled picture. For a picture 20 pixels wide, x = 34 reads column 14.
      const QColor c = picture.pixelColor(x % picture.width(), y % picture.height());
      // These are the BT.709 luma weights on Qt's 0..1 channel values, so the sum stays within
      // 0..1.
      sum += (0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF());
      ++count;
    }
  // An empty area samples nothing and counts as light (1), which gives dark ink.
  return count ? sum / count : 1;
}

}  // namespace

void PaintTitleAndSeal(QPainter& p, const QImage& background) {
  // Returning here also keeps MeanLuminance from taking a modulo by a zero width or height.
  if (background.isNull()) return;
  // The area is 46 pixels wide (38 + 8) and 152 tall (38 * 4), from (34, 30), so it covers the
  // three stacked characters.
  const QRect titleArea(static_cast<int>(kTitleAt.x()), static_cast<int>(kTitleAt.y()),
                        kTitleSize + 8, kTitleSize * 4);
  const bool dark = MeanLuminance(background, titleArea) < 0.45;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QFont font(QStringLiteral("Noto Serif CJK SC"));
  font.setPixelSize(kTitleSize);
  font.setWeight(QFont::Bold);
  p.setFont(font);
  p.setPen(dark ? QColor(250, 244, 232, 235) : QColor(40, 40, 40, 230));
  const QString title = QStringLiteral("藏头诗");
  // Each character is centred in its own square of 45.6 pixels (38 * 1.2), and each square sits
  // 42.56 pixels (38 * 1.12) below the last. The third one starts at y 30 + 85.12 = 115.12.
  for (int i = 0; i < title.size(); ++i)
    p.drawText(QRectF(kTitleAt.x(), kTitleAt.y() + i * kTitleSize * 1.12, kTitleSize * 1.2,
                      kTitleSize * 1.2),
               Qt::AlignCenter, title.mid(i, 1));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(178, 34, 34, 225));
  p.drawRoundedRect(kSeal, 3, 3);
  QFont sealFont = font;
  // 30 * 0.62 = 18.6, which the cast truncates to an 18-pixel seal character.
  sealFont.setPixelSize(static_cast<int>(kSeal.height() * 0.62));
  sealFont.setWeight(QFont::Black);
  p.setFont(sealFont);
  p.setPen(QColor(250, 240, 230));
  p.drawText(kSeal, Qt::AlignCenter, QStringLiteral("诗"));
  p.restore();
}

}  // namespace cangtou

// The picture of a poem that a person saves or prints: the window's
// background (with the title and seal it carries), the header and every line,
// the name's characters in red, the credits in small at the foot, and none of
// the window's controls.
#pragma once

#include <QFont>
#include <QImage>

#include "app/services.h"

namespace cangtou {

// The picture at scale pixels per point: 600 wide, 816 tall (the window's
// height and the credits below its controls) or taller where the lines need it. background: tiled
// from the top left corner (null: the plain window colour, paper). lineFont: the labels' font.
// titleAndSeal: paint them over the background (one that lacks its own).
QImage PaintPoemPicture(const PoemPicture& picture, const QImage& background, const QFont& lineFont,
                        bool titleAndSeal = false, qreal scale = 2);

// Where the lines and the credits fall on a picture of lineCount lines
// (logical pixels), so tests can look there.
struct PoemPictureLayout {
  QSize size;
  QRect header;
  QRect firstLine;
  int lineStep = 0;
  QRect credits;
};
PoemPictureLayout PoemPictureLayoutFor(int lineCount);

}  // namespace cangtou

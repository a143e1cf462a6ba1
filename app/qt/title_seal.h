// The title "藏头诗" written down the top left corner and the red seal under
// it, as the built-in picture carries them, for any other picture.
#pragma once

#include <QImage>
#include <QPainter>

namespace cangtou {

// Paints them where the built-in picture has them, in dark ink over a light
// picture and in pale ink over a dark one, so they read on either.
// background: the picture tiled from the top left corner beneath.
void PaintTitleAndSeal(QPainter& painter, const QImage& background);

}  // namespace cangtou

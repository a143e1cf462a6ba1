// The handler run once MainWindow and its controls exist.
#pragma once

#include "app/services.h"

namespace cangtou {

// The five labels' font: angle 0, not bold, 26 pt, face "Hanzi-Pinyin-Font"
// (the platform substitutes a similar face when it is not installed).
FontSpec LabelFont();

// Sets LabelFont() on 透明标签1..5 in order, then FillBackgroundList.
void OnMainWindowCreated(WindowServices& services);

}  // namespace cangtou

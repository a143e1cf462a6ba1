/*
 * Gives the five window labels one shared font and then fills the background list, as the handler
 * run once the main window's controls exist.
 */
#include "app/logic/window_created.h"

#include "app/logic/background_chooser.h"

namespace cangtou {

FontSpec LabelFont() {
  return {.angle = 0,
          .bold = false,
          .italic = false,
          .underline = false,
          .strikeOut = false,
          .points = 26,
          .face = "Hanzi-Pinyin-Font"};
}

void OnMainWindowCreated(WindowServices& services) {
  const FontSpec font = LabelFont();
  for (Label label : {Label::k1, Label::k2, Label::k3, Label::k4, Label::k5}) {
    services.SetLabelFont(label, font);
  }
  FillBackgroundList(services);
}

}  // namespace cangtou

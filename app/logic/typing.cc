#include "app/logic/typing.h"

#include "text/numbers.h"
#include "text/primitives.h"

namespace cangtou {

bool TypeOutWith(WindowServices& services, const Text& text,
                 const std::function<bool(const Text& shown)>& show) {
  const int steps = TruncToInt(TextLength(text) / 2.0);
  for (int i = 1; i <= steps; ++i) {
    if (!show(TextLeft(text, 2 * i) + "|")) return false;
    services.Sleep(kTypingStepMilliseconds);
    services.ProcessEvents();
  }
  return show(text);
}

void TypeOutLabel(WindowServices& services, Label label, const Text& text) {
  TypeOutWith(services, text, [&](const Text& shown) {
    services.SetLabelText(label, shown);
    return true;
  });
}

}  // namespace cangtou

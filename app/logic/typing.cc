/*
 * Implements the typewriter animation. TypeOut drives the steps, while TypeOutLabel and
 * TypeOutWith fix the text and adapt show to it. Only TypeOut sleeps and processes events.
 */
#include "app/logic/typing.h"

#include <algorithm>

#include "text/numbers.h"
#include "text/primitives.h"

namespace cangtou {

bool TypeOut(WindowServices& services, const Typing& typing) {
  // The byte length is halved and truncated, so 15 bytes give 7 steps and 1 byte gives none. The
  // step count is then capped at kMostTypingSteps.
  const int steps = std::min(TruncToInt(TextLength(typing.text()) / 2.0), kMostTypingSteps);
  for (int i = 1; i <= steps; ++i) {
    // Asked before each write, so a true answer skips the remaining steps and goes straight to the
    // final whole write.
    if (typing.finishNow && typing.finishNow()) break;
    if (!typing.show(TextLeft(typing.text(), 2 * i) + "|", false)) return false;
    services.Sleep(kTypingStepMilliseconds);
    // Pending events are handled here, between steps, so a change to the text or a finishNow
    // answer takes effect at the next step.
    services.ProcessEvents();
  }
  return typing.show(typing.text(), true);
}

void TypeOutLabel(WindowServices& services, Label label, const Text& text) {
  // Every write is accepted, so a label animation never stops early.
  TypeOutWith(services, text, [&](const Text& shown) {
    services.SetLabelText(label, shown);
    return true;
  });
}

bool TypeOutWith(WindowServices& services, const Text& text,
                 const std::function<bool(const Text& shown)>& show,
                 const std::function<bool()>& finishNow) {
  // The lambdas hold text and show by reference, which holds only because TypeOut finishes before
  // this call returns.
  return TypeOut(services, {.text = [&] { return text; },
                            .show = [&](const Text& shown, bool) { return show(shown); },
                            .finishNow = finishNow});
}

}  // namespace cangtou

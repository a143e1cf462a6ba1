// The typewriter animation of a text onto one label.
#pragma once

#include <functional>

#include "app/services.h"
#include "text/types.h"

namespace cangtou {

inline constexpr int kTypingStepMilliseconds = 300;
// A line is typed at most this far (128 bytes, about 19 s); a longer one then
// appears whole at once, so a runaway page or a pasted novel of a name cannot
// keep the window typing, and the sound looping, for days.
inline constexpr int kMostTypingSteps = 64;

// One animation. text is read once for the number of steps (length / 2,
// truncated, at most kMostTypingSteps) and again for every step and the end,
// so a text that changes meanwhile (a nested press's newer header) takes
// over. show writes what the label shows, whole being true for the final
// write; returning false stops the animation there. finishNow, when given,
// is asked before each step: true jumps to the whole text.
struct Typing {
  std::function<Text()> text;
  std::function<bool(const Text& shown, bool whole)> show;
  std::function<bool()> finishNow;
};

// For i = 1 .. steps: show the first 2i bytes of the text and a bar "|", then
// sleep 300 ms and process pending events; at the end show the whole text.
// Prefixes are cut by bytes, so after an odd number of one-byte characters a
// step ends with half a Chinese character. "" or a one-byte text makes no
// steps. True when the whole text was shown.
bool TypeOut(WindowServices& services, const Typing& typing);

// TypeOut of a fixed text onto one label.
// Example: "姓名：张三" shows 姓|, 姓名|, 姓名：|, 姓名：张|, 姓名：张三|, 姓名：张三.
void TypeOutLabel(WindowServices& services, Label label, const Text& text);

// TypeOut of a fixed text with every write handed to show.
bool TypeOutWith(WindowServices& services, const Text& text,
                 const std::function<bool(const Text& shown)>& show,
                 const std::function<bool()>& finishNow = {});

}  // namespace cangtou

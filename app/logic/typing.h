// The typewriter animation of a text onto one label.
#pragma once

#include <functional>

#include "app/services.h"
#include "text/types.h"

namespace cangtou {

inline constexpr int kTypingStepMilliseconds = 300;

// For i = 1 .. length/2 (truncated): the label shows the first 2i bytes and a
// bar "|", then the thread sleeps 300 ms and processes pending events; at the
// end the label shows the whole text. Prefixes are cut by bytes, so after an
// odd number of one-byte characters a step ends with half a Chinese
// character. "" or a one-byte text makes no steps.
// Example: "姓名：张三" shows 姓|, 姓名|, 姓名：|, 姓名：张|, 姓名：张三|, 姓名：张三.
void TypeOutLabel(WindowServices& services, Label label, const Text& text);

// The same animation with every write handed to show, which writes it where it
// belongs and returns true, or refuses it; the animation stops before the
// first refused write. True when the whole text was shown.
bool TypeOutWith(WindowServices& services, const Text& text,
                 const std::function<bool(const Text& shown)>& show);

}  // namespace cangtou

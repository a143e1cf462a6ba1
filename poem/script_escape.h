// The percent-escaping the poem service expects for the name: ECMAScript's
// escape() over the name's UTF-16 code units, computed here rather than by a
// script engine.
#pragma once

#include "text/types.h"

namespace cangtou {

// Letters, digits and @*_+-./ pass unchanged; any other code unit below 256
// becomes %XX, every other one %uXXXX (upper-case hex). The name is escaped
// exactly as typed: an apostrophe gives %27 and a backslash %5C. The result is
// plain ASCII; "" gives "". Example: 张三 -> %u5F20%u4E09, Li Na -> Li%20Na.
Text ScriptEscape(const Text& text);

}  // namespace cangtou

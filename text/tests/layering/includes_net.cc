// Compiled only by the layering tests: text/ must not reach net/, so this
// file must fail to compile with text's include path.
#include "net/http_call.h"

int LayeringProbe() { return 0; }

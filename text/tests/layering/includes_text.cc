// Compiled only by the layering tests: text/ may include text/.
#include "text/types.h"

int LayeringProbe() { return static_cast<int>(cangtou::Text("a").size()); }

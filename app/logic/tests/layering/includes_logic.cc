// Compiled only by the layering tests: the logic may include its own folder
// and the services seam.
#include "app/logic/typing.h"
#include "app/services.h"

int LayeringProbe() { return 0; }

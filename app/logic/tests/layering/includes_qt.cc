// Compiled only by the layering tests: the logic knows the window only
// through the services seam, so this file must fail to compile with the
// logic's include path.
#include "app/qt/qt_window_services.h"

int LayeringProbe() { return 0; }

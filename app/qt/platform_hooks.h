// The window system's part in text/'s hooks: processing pending events for
// PumpMessages, and the fatal report as a modal message box.
#pragma once

#include "text/types.h"

namespace cangtou {

// Installs both hooks; call once the QApplication exists.
void InstallPlatformHooks();

// PumpMessages on the user-interface thread: dispatches pending events.
// Elsewhere (a worker, or before the application exists) nothing.
void PumpUiEvents();

// The report goes to standard error and, where a screen can show it, into a
// modal box titled "错误" with an error icon and OK. From a worker the box is
// shown by the user-interface thread while the worker waits for OK. Returns
// when the box is closed (the caller then ends the process).
void ShowFatalReport(const Text& report);

}  // namespace cangtou

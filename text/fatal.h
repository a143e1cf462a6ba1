// The one fatal path: a run-time error report, then exit code -1 (255).
#pragma once

#include "text/types.h"

namespace cangtou {

// Shows the report and returns; installed by the program once the window
// system is up (a modal box titled "错误"). Without one, the report goes to
// standard error. The hook may be called from any thread.
using FatalReportHook = void (*)(const Text& report);
void SetFatalReportHook(FatalReportHook hook);

// The report text exactly as shown: "运行时出错!", then the code and message
// lines when given, then a line locating the failure (the source line of
// the call that stopped and a number standing for its file); lines end in CR LF.
Text BuildRuntimeErrorReport(int code, const Text& message, int line, int site);

// Shows the report and ends the process with exit code -1 (255) without
// running the registered exit clean-up. Never returns.
// file and line locate the call (filled in by the compiler); the report
// shows the line and a number standing for the file.
[[noreturn]] void RuntimeErrorStop(int code, const Text& message,
                                   const char* file = __builtin_FILE(),
                                   int line = __builtin_LINE());

// The out-of-memory stop: "分配 N 字节内存失败!" with code 0.
[[noreturn]] void OutOfMemoryStop(std::size_t bytesRequested);

}  // namespace cangtou

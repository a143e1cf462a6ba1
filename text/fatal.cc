#include "text/fatal.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/codec.h"
#include "text/numbers.h"

namespace cangtou {
namespace {

std::atomic<FatalReportHook> gReportHook{nullptr};

void ReportOnStderr(const Text& report) {
  const std::string utf8 = GbkToUtf8String(report);
  // write(2) rather than stdio: nothing may be left in a buffer when the process ends.
  std::size_t done = 0;
  while (done < utf8.size()) {
    const ssize_t n = ::write(2, utf8.data() + done, utf8.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void SetFatalReportHook(FatalReportHook hook) { gReportHook.store(hook); }

Text BuildRuntimeErrorReport(int code, const Text& message, int line, int site) {
  const Text crlf = "\r\n";
  Text report = "运行时出错!"_gbk + crlf;
  if (code != 0) report += crlf + "错误代码："_gbk + IntToText(code) + crlf;
  if (!message.empty()) report += crlf + "错误信息："_gbk + message + crlf;
  report += crlf + "出错位置：第"_gbk + IntToText(line) + "行，文件"_gbk + IntToText(site) + crlf;
  return report;
}

namespace detail {

[[noreturn]] void Stop(int code, const Text& message, int line, int site) {
  const Text report = BuildRuntimeErrorReport(code, message, line, site);
  if (FatalReportHook hook = gReportHook.load()) {
    hook(report);
  } else {
    ReportOnStderr(report);
  }
  // _Exit skips the registered exit clean-up, as the fatal path must.
  std::_Exit(-1);
}

}  // namespace detail

[[noreturn]] void RuntimeErrorStop(int code, const Text& message, const char* file, int line) {
  // A short, stable number for the source file (FNV-1a folded to 16 bits).
  std::uint32_t hash = 2166136261u;
  for (const char* c = file ? file : ""; *c; ++c)
    hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
  detail::Stop(code, message, line, static_cast<int>((hash ^ (hash >> 16)) & 0xFFFF));
}

[[noreturn]] void OutOfMemoryStop(std::size_t bytesRequested) {
  // Builds the message without allocating more than a few bytes on the heap.
  char digits[32];
  std::snprintf(digits, sizeof digits, "%zu", bytesRequested);
  detail::Stop(0, "分配 "_gbk + Text(digits) + " 字节内存失败!"_gbk, 0, 0);
}

}  // namespace cangtou

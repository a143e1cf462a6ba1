#include "text/environment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "text/codec.h"

namespace cangtou {
namespace {

std::string ExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

}  // namespace

const std::string& RunDirectoryUtf8() {
  static const std::string folder = [] {
    std::string exe = ExecutablePath();
    const auto slash = exe.rfind('/');
    // '/' never occurs inside a multi-byte UTF-8 character, so cutting the
    // UTF-8 path is the same as cutting its GBK form by characters.
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
  }();
  return folder;
}

Text RunDirectory() {
  static const Text folder = Utf8ToGbk(RunDirectoryUtf8());
  return folder;
}

std::string DataDirectoryFor(const std::string& runDirectory) {
  constexpr std::string_view kBin = "/bin";
  if (runDirectory.ends_with(kBin)) {
    const std::string shared =
        runDirectory.substr(0, runDirectory.size() - kBin.size()) + "/share/cangtou";
    struct stat st {};
    if (::stat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return shared;
  }
  return runDirectory;
}

const std::string& DataDirectoryUtf8() {
  static const std::string folder = DataDirectoryFor(RunDirectoryUtf8());
  return folder;
}

Text DataDirectory() {
  static const Text folder = Utf8ToGbk(DataDirectoryUtf8());
  return folder;
}

bool EnterRunDirectory() {
  const std::string& folder = RunDirectoryUtf8();
  return ::chdir(folder.empty() ? "/" : folder.c_str()) == 0;
}

namespace {

std::optional<Bytes> ReadOpenFile(int fd, std::int64_t maxBytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Bytes();
  if (st.st_size > maxBytes) return std::nullopt;
  std::string content;
  content.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) return Bytes();  // a read error gives nothing rather than a part
    if (n == 0) break;
    // The size can be out of date (a growing file) or say 0 (/proc).
    if (static_cast<std::int64_t>(content.size()) + n > maxBytes) return std::nullopt;
    content.append(buf, static_cast<std::size_t>(n));
  }
  return Bytes(std::move(content));
}

}  // namespace

std::optional<Bytes> ReadFileUpTo(const Text& path, std::int64_t maxBytes) {
  if (path.empty()) return Bytes();
  const std::string name = GbkToUtf8String(path);
  // Looked at before opening: opening a FIFO waits for a writer, and opening
  // a device can wait for it (or change its state).
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Bytes();
  if (st.st_size > maxBytes) return std::nullopt;
  // O_NONBLOCK in case the name became a FIFO since the look; it changes
  // nothing for a regular file.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Bytes();
  std::optional<Bytes> content = ReadOpenFile(fd, maxBytes);
  ::close(fd);
  return content;
}

Bytes ReadWholeFile(const Text& path) {
  return ReadFileUpTo(path, kMaxWholeFileBytes).value_or(Bytes());
}

}  // namespace cangtou

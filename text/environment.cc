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

// The folder in UTF-8, as the file system spells it; "" for the root.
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

}  // namespace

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

Bytes ReadWholeFile(const Text& path) {
  if (path.empty()) return {};
  const std::string name = GbkToUtf8String(path);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string content;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    content.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    while (true) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        content.clear();  // a read error gives nothing rather than a part
        break;
      }
      if (n == 0) break;
      content.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return Bytes(std::move(content));
}

}  // namespace cangtou

/*
 * Reads a regular file whole, in binary, returning nullopt instead of throwing.
 */
#include "service/core/read_file.h"

#include <fstream>
#include <iterator>

namespace cangtou::poemsvc {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;  // a folder opens, too
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Only a bad stream counts as failure; end of file is the normal stop.
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace cangtou::poemsvc

/*
 * Wraps one OpenCC handle per configuration. The destructor closes it only if opening worked,
 * Convert copies OpenCC's output and frees its buffer, and ConvertAll batches many pieces into one
 * Convert call.
 */
#include "service/core/chinese_convert.h"

namespace cangtou::poemsvc {

ChineseConverter::~ChineseConverter() {
  if (ok()) opencc_close(od_);
}

std::string ChineseConverter::Convert(std::string_view s) const {
  char* out = opencc_convert_utf8(od_, s.data(), s.size());
  if (!out) return std::string(s);
  std::string r(out);
  opencc_convert_utf8_free(out);
  return r;
}

std::vector<std::string> ChineseConverter::ConvertAll(
    const std::vector<std::string>& pieces) const {
  std::string joined;
  for (const auto& p : pieces) {
    joined += p;
    joined += '\n';
  }
  const std::string out = Convert(joined);
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n') {
      parts.push_back(out.substr(start, i - start));
      start = i + 1;
    }
  }
  // If conversion changed the newlines, the split no longer matches the pieces. Each piece is then
  // converted alone, so the result always holds one entry per piece.
  if (parts.size() != pieces.size()) {  // never expected; convert one by one
    parts.clear();
    for (const auto& p : pieces) parts.push_back(Convert(p));
  }
  return parts;
}

}  // namespace cangtou::poemsvc

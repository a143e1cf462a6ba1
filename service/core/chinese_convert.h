// OpenCC's conversions between Chinese scripts (t2s, s2t and the regional
// tables), one converter per configuration file.
#pragma once

#include <opencc.h>

#include <string>
#include <string_view>
#include <vector>

namespace cangtou::poemsvc {

class ChineseConverter {
 public:
  explicit ChineseConverter(const char* config) : od_(opencc_open(config)) {}
  ~ChineseConverter();
  ChineseConverter(const ChineseConverter&) = delete;
  ChineseConverter& operator=(const ChineseConverter&) = delete;

  // False when OpenCC could not load the configuration.
  [[nodiscard]] bool ok() const { return od_ != reinterpret_cast<opencc_t>(-1); }
  // The text unchanged when OpenCC fails on it.
  [[nodiscard]] std::string Convert(std::string_view s) const;
  // Converts many pieces with one call (OpenCC's start-up cost is per
  // call); pieces must not hold '\n'.
  [[nodiscard]] std::vector<std::string> ConvertAll(const std::vector<std::string>& pieces) const;

 private:
  opencc_t od_;
};

}  // namespace cangtou::poemsvc

#include "service/core/credit.h"

namespace cangtou::poemsvc {

std::string ShownTitle(std::string_view utf8) {
  std::size_t characters = 0, cut = utf8.size();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (characters == kShownTitleLength - 1) cut = i;
    if (++characters > kShownTitleLength) return std::string(utf8.substr(0, cut)) + "…";
  }
  return std::string(utf8);
}

}  // namespace cangtou::poemsvc

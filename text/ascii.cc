/*
 * Lower-cases a byte string one byte at a time; bytes other than ASCII letters are copied
 * unchanged.
 */
#include "text/ascii.h"

namespace cangtou {

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToLowerAscii(c);
  return out;
}

}  // namespace cangtou

/*
 * Reads a GBK page's poem lines as CutPoemLines cuts them, converting each one to UTF-8 for
 * comparison.
 */
#include "service/server/tests/page_cut.h"

#include "poem/poem_page.h"
#include "text/codec.h"

namespace cangtou::poemsvc::testing {

std::vector<std::string> CutLinesUtf8(const std::string& gbkPage) {
  std::vector<std::string> lines;
  for (const Text& line : CutPoemLines(Text(gbkPage))) lines.push_back(GbkToUtf8String(line));
  return lines;
}

}  // namespace cangtou::poemsvc::testing

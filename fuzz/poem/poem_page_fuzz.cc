// Any page the service (or something posing as it) answers with is cut
// without a crash, and any name escapes to the characters a query may carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "poem/poem_page.h"
#include "poem/script_escape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const cangtou::Text input(std::string_view(reinterpret_cast<const char*>(data), size));

  // Lines may still hold CR LF bytes inside invalid double-byte sequences, so
  // only the absence of crashes and sanitizer reports is checked here.
  (void)cangtou::CutPoemLines(input);

  constexpr std::string_view kAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@*_+-./%u";
  if (cangtou::ScriptEscape(input).view().find_first_not_of(kAllowed) != std::string_view::npos) {
    std::abort();
  }
  return 0;
}

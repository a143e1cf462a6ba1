/*
 * Turns raw HTTP text into forms the request code uses: header lines with capitalised names, the
 * slice between two markers, and Base64 of a byte buffer. Header normalisation has a byte-wise
 * path for pure ASCII input and a character-wise path built on SplitText and FindText.
 */
#include "net/http_text.h"

#include <algorithm>
#include <string_view>

#include "text/ascii.h"
#include "text/codec.h"
#include "text/primitives.h"

namespace cangtou {

namespace {

// Upper-cases the first byte of the name and every byte after a "-" in it.
void CapitaliseName(char* line, std::size_t nameLength) {
  for (std::size_t i = 0; i < nameLength; ++i) {
    const bool startsWord = i == 0 || line[i - 1] == '-';
    if (startsWord) line[i] = ToUpperAscii(line[i]);
  }
}

}  // namespace

Text NormaliseHeaderNames(const Text& text) {
  std::string out;
  if (IsAscii(text.view())) {
    // Without two-byte characters the character-wise split is a plain search;
    // this path gives the same text without a copy per line.
    out.reserve(text.size());
    std::string_view rest = text.view();
    while (!rest.empty()) {
      const std::size_t end = rest.find("\r\n");
      const std::string_view line = rest.substr(0, end);
      // The last line has no CR LF after it; rest becomes empty so the loop stops after keeping
      // it.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
      const std::size_t colon = line.find(':');
      // Lines without a colon, such as the blank line ending a header block, are dropped.
      if (colon == std::string_view::npos) continue;
      if (!out.empty()) out += "\r\n";
      const std::size_t at = out.size();
      out += line;
      // Here colon is a 0-based index, so it equals the name length: "ab:c" gives colon 2.
      CapitaliseName(out.data() + at, colon);
    }
    return Text(std::move(out));
  }
  for (const Text& line : SplitText(text, "\r\n")) {
    const int colon = FindText(line, ":");
    // FindText counts from 1 and gives less than 1 when absent, so ":x" has colon 1 and a name of
    // length 0.
    if (colon < 1) continue;
    if (!out.empty()) out += "\r\n";
    const std::size_t at = out.size();
    out += line.view();
    CapitaliseName(out.data() + at, static_cast<std::size_t>(colon - 1));
  }
  return Text(std::move(out));
}

Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker) {
  static const Text kQuotePlaceholder = "#引号"_gbk;
  const ReplaceOptions exact{.start = 1, .count = std::nullopt, .matchCase = true};
  // Only the placeholder is swapped for a double quote; the rest of each marker is matched as
  // given.
  const Text start = ReplaceText(startMarker, kQuotePlaceholder, "\"", exact);
  const Text end = ReplaceText(endMarker, kQuotePlaceholder, "\"", exact);
  const int at = FindText(text, start);
  if (at < 1) return {};
  // For "a[b]c" with "[" and "]": at 2, from 3, to 4, so TextMid takes 1 character, "b".
  const int from = at + TextLength(start);
  const int to = FindText(text, end, from);
  if (to < 1) return {};
  return TextMid(text, from, to - from);
}

Text Base64Encode(const Bytes& data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const unsigned char* in = data.data();
  const std::size_t n = data.size();
  std::string out;
  // Every started group of 3 bytes yields 4 characters: n 4 reserves 8.
  out.reserve((n + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned v = unsigned{in[i]} << 16 | unsigned{in[i + 1]} << 8 | in[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte "f" gives v 0x660000, indices 25 and 32, so "Zg==".
  if (const std::size_t rest = n - i; rest > 0) {
    const unsigned v = unsigned{in[i]} << 16 | (rest == 2 ? unsigned{in[i + 1]} << 8 : 0u);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return Text(std::move(out));
}

}  // namespace cangtou

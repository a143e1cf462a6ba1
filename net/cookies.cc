/*
 * Merges cookie jars kept as "; "-joined name=value text. Both sides are split into pairs,
 * received ones first, and a set of names decides which held pairs join. The joined result then
 * loses its "=deleted" pairs and exact repeats. CookieName supplies the key for every comparison,
 * and SetCookiePairs pulls the pairs out of response headers.
 */
#include "net/cookies.h"

#include <string>
#include <string_view>
#include <unordered_set>

#include "net/http_text.h"
#include "text/primitives.h"

namespace cangtou {
namespace {

// A final ";" becomes the separator "; " so that it splits like one.
Text PrepareCookieText(const Text& text) {
  Text trimmed = TrimBlanks(text);
  if (trimmed.view().ends_with(';')) trimmed += " ";
  return trimmed;
}

}  // namespace

Text CookieName(const Text& pair) {
  const int equals = FindText(pair, "=");
  return TrimBlanks(equals < 1 ? pair : TextLeft(pair, equals - 1));
}

Text MergeCookies(const Text& held, const Text& received) {
  TextArray pairs = SplitText(PrepareCookieText(received), "; ");
  // Names of every pair now in the received list, which grows as held pairs join it.
  std::unordered_set<std::string> names;
  names.reserve(static_cast<std::size_t>(Count(pairs)) * 2);
  for (const Text& pair : pairs) names.insert(CookieName(pair).str());
  for (const Text& pair : SplitText(PrepareCookieText(held), "; ")) {
    // insert reports false for a name already present, so a held pair is skipped when a received
    // or earlier held pair has that name. With held "a=1; b=2" and received "b=deleted", only a=1
    // joins, and b=deleted itself is dropped below.
    if (names.insert(CookieName(pair).str()).second) Append(pairs, pair);
  }

  std::string merged;
  bool first = true;
  for (const Text& pair : pairs) {
    if (pair.view().ends_with("=deleted")) continue;
    if (!first) merged += "; ";
    merged += pair.view();
    first = false;
  }
  return RemoveDuplicatePieces(Text(std::move(merged)), "; ");
}

Text RemoveDuplicatePieces(const Text& text, const Text& separator) {
  // The views point into pieces, which lives until the join ends.
  std::unordered_set<std::string_view> taken;
  const TextArray pieces = SplitText(text, separator);
  std::string out;
  bool first = true;
  for (const Text& piece : pieces) {
    if (!taken.insert(piece.view()).second) continue;
    if (!first) out += separator.view();
    out += piece.view();
    first = false;
  }
  return Text(std::move(out));
}

std::vector<Text> SetCookiePairs(const HttpHeaders& headers) {
  std::vector<Text> pairs;
  for (const HttpHeader& header : headers) {
    if (header.name != "Set-Cookie") continue;
    // Read from the header line as the response reports it.
    const Text line("Set-Cookie: " + header.value);
    // For "a=1; path=/" the line is "Set-Cookie: a=1; path=/". The text between the marker and the
    // first ";" is " a=1", trimmed to "a=1".
    pairs.push_back(FindText(line, ";") < 1 ? TrimBlanks(ReplaceText(line, "Set-Cookie:", ""))
                                            : TrimBlanks(TextBetween(line, "Set-Cookie:", ";")));
  }
  return pairs;
}

}  // namespace cangtou

/*
 * Pulls the per-line credits, run credits and readings out of the poem service's GBK page, and
 * parses a source poem page. ReadPoemNotes finds the end of the poem element, converts at most
 * kLookedAt bytes from there to UTF-8, and hands each item of the three <ol> lists to ParseCredit,
 * ParseRun or ParseReadings. ReadSourcePoem does the same from the start of a /source page. All
 * matching is done on UTF-8 text, and every Text stored in the results is converted back to GBK.
 */
#include "poem/poem_notes.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "text/codec.h"

namespace cangtou {
namespace {

// Caps the bytes converted and searched at 64 KiB, so the work per page stays bounded however
// large the page is.
constexpr std::size_t kLookedAt = 64 * 1024;

// One <li> as ListItems splits it. attributes keeps its leading space, which the key built in
// Attribute relies on.
struct ListItem {
  std::string attributes;  // what the <li> tag holds after its name
  std::string text;        // the item's text, markup removed
};

// The items of the first <ol class="NAME"> of html.
std::vector<ListItem> ListItems(std::string_view html, std::string_view name) {
  std::vector<ListItem> items;
  const std::string open = "<ol class=\"" + std::string(name) + "\"";
  // Only the first list with this class counts, and class must be the tag's first attribute in
  // this exact quoting; a missing list gives no items.
  const std::size_t start = html.find(open);
  if (start == std::string_view::npos) return items;
  // Without a "</ol>" the list runs to the end of html.
  const std::size_t end = html.find("</ol>", start);
  std::string_view list =
      html.substr(start, end == std::string_view::npos ? html.npos : end - start);
  // Each "<li" starts an item, and the search resumes one byte past it.
  for (std::size_t at = list.find("<li"); at != std::string_view::npos;
       at = list.find("<li", at + 1)) {
    const std::size_t body = list.find('>', at);
    if (body == std::string_view::npos) break;
    const std::size_t close = list.find("</li>", body);
    std::string_view item =
        list.substr(body + 1, close == std::string_view::npos ? list.npos : close - body - 1);
    // at + 3 skips "<li" but keeps the space before the first attribute, e.g. " data-poem=\"12\"".
    ListItem out{.attributes = std::string(list.substr(at + 3, body - at - 3)), .text = {}};
    bool inTag = false;
    for (char c : item) {
      if (c == '<') inTag = true;
      if (!inTag) out.text += c;
      if (c == '>') inTag = false;
    }
    items.push_back(std::move(out));
  }
  return items;
}

// The value of attribute name="…" in a tag's attributes, nullopt without it.
std::optional<std::string_view> Attribute(std::string_view attributes, std::string_view name) {
  // The leading space keeps "poem" from matching inside "data-poem". The value ends at the next
  // quote and is not unescaped.
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = attributes.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t from = at + key.size();
  const std::size_t to = attributes.find('"', from);
  if (to == std::string_view::npos) return std::nullopt;
  return attributes.substr(from, to - from);
}

// A whole decimal number of up to 18 digits; nullopt for anything else.
std::optional<long long> Number(std::string_view s) {
  // The 18-digit cap keeps n below 10^18, inside long long. A sign, a space or an empty string
  // gives nullopt.
  if (s.empty() || s.size() > 18) return std::nullopt;
  long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Any '&' that starts none of the five entities passes through, so "&nbsp;" stays as it is. There
// is one pass only: "&amp;lt;" gives "&lt;".
std::string Unescape(std::string_view s) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool replaced = false;
    if (s[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        if (s.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += s[i++];
  }
  return out;
}

// The text between open and close after from, "" when either is missing.
std::string_view Between(std::string_view s, std::string_view open, std::string_view close) {
  // Finds the first open, then the first close after it. Between("李白〔唐〕《静夜思》", "《", "》") gives
  // "静夜思".
  const std::size_t a = s.find(open);
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find(close, a + open.size());
  if (b == std::string_view::npos) return {};
  return s.substr(a + open.size(), b - a - open.size());
}

// "poet〔dynasty〕《title》", "（据原句改写）" or "出处不详" after it.
std::optional<LineCredit> ParseSource(std::string_view source) {
  constexpr std::string_view kAdapted = "（据原句改写）";
  if (source.starts_with("出处不详")) return std::nullopt;
  LineCredit credit;
  // The adapted mark and everything after it are cut off before the rest is read.
  if (const std::size_t a = source.find(kAdapted); a != std::string_view::npos) {
    credit.adapted = true;
    source = source.substr(0, a);
  }
  // The poet is the text before the first 〔 or 《; with neither mark, the whole text is the poet.
  // "李白〔唐〕《静夜思》" gives poet 李白, dynasty 唐 and title 静夜思.
  const std::size_t mark = std::min(source.find("〔"), source.find("《"));
  credit.poet = Utf8ToGbk(source.substr(0, mark));
  credit.dynasty = Utf8ToGbk(Between(source, "〔", "〕"));
  credit.title = Utf8ToGbk(Between(source, "《", "》"));
  // With neither poet nor title the text names no source, so "" gives nullopt.
  if (credit.poet.empty() && credit.title.empty()) return std::nullopt;
  return credit;
}

std::optional<LineCredit> ParseCredit(const ListItem& item) {
  // The full-width space separates the line from its credit; an item without one has no credit.
  constexpr std::string_view kGap = "　";
  const std::string text = Unescape(item.text);
  const std::size_t gap = text.find(kGap);
  if (gap == std::string_view::npos) return std::nullopt;
  std::optional<LineCredit> credit = ParseSource(std::string_view(text).substr(gap + kGap.size()));
  // A data-poem that is not a whole number leaves poem at 0.
  if (credit)
    if (const auto poem = Attribute(item.attributes, "data-poem"))
      credit->poem = Number(*poem).value_or(0);
  return credit;
}

// <li data-lines="2-4">二至四句：credit</li>; nullopt when malformed.
std::optional<RunCredit> ParseRun(const ListItem& item) {
  constexpr std::string_view kColon = "：";
  const auto lines = Attribute(item.attributes, "data-lines");
  if (!lines) return std::nullopt;
  const std::size_t dash = lines->find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = Number(lines->substr(0, dash)), last = Number(lines->substr(dash + 1));
  // data-lines="2-4" gives first 2 and last 4, while "4-2", "0-3" or a last above a million give
  // nullopt. The cap keeps both casts to int in range.
  if (!first || !last || *first < 1 || *last < *first || *last > 1'000'000) return std::nullopt;
  const std::string text = Unescape(item.text);
  const std::size_t colon = text.find(kColon);
  // The label is the text before the full-width colon. The credit after it may still be nullopt,
  // as "出处不详" gives.
  if (colon == std::string_view::npos) return std::nullopt;
  return RunCredit{.first = static_cast<int>(*first),
                   .last = static_cast<int>(*last),
                   .label = Utf8ToGbk(std::string_view(text).substr(0, colon)),
                   .credit = ParseSource(std::string_view(text).substr(colon + kColon.size()))};
}

// Splits on spaces and skips the empty pieces that repeated spaces leave; "-" becomes an empty
// Text. "chuáng - guāng" gives three readings, the middle one empty.
std::vector<Text> ParseReadings(std::string_view item) {
  std::vector<Text> readings;
  std::size_t at = 0;
  while (at < item.size()) {
    const std::size_t space = std::min(item.find(' ', at), item.size());
    if (space > at) {
      const std::string_view syllable = item.substr(at, space - at);
      readings.push_back(syllable == "-" ? Text() : Utf8ToGbk(syllable));
    }
    at = space + 1;
  }
  return readings;
}

}  // namespace

PoemNotes ReadPoemNotes(const Text& page) {
  PoemNotes notes;
  // Uses the same start and end markers as CutPoemLines, so the notes go with the element it cuts.
  const std::size_t element = page.view().find("commetcontentNew");
  if (element == std::string_view::npos) return notes;
  const std::size_t end = page.view().find("</div></li>", element);
  if (end == std::string_view::npos) return notes;
  // The window starts at "</div></li>" itself and is cut to kLookedAt GBK bytes before conversion.
  const std::string after = GbkToUtf8String(Text(page.view().substr(end, kLookedAt)));

  // Every credit item is kept, nullopt included, so index i stays display line i. Malformed runs
  // are dropped instead.
  for (const ListItem& item : ListItems(after, "credits"))
    notes.credits.push_back(ParseCredit(item));
  for (const ListItem& item : ListItems(after, "runs"))
    if (auto run = ParseRun(item)) notes.runs.push_back(std::move(*run));
  for (const ListItem& item : ListItems(after, "pinyin"))
    notes.readings.push_back(ParseReadings(item.text));
  return notes;
}

// Same as ParseSource, with no unescaping and no markup removal.
std::optional<LineCredit> ParseCreditText(std::string_view utf8) { return ParseSource(utf8); }

// The poet always comes first, even when empty. The poem number is not part of the text.
Text CreditText(const LineCredit& credit) {
  Text text = credit.poet;
  if (!credit.dynasty.empty()) text += "〔"_gbk + credit.dynasty + "〕"_gbk;
  if (!credit.title.empty()) text += "《"_gbk + credit.title + "》"_gbk;
  if (credit.adapted) text += "（据原句改写）"_gbk;
  return text;
}

SourcePoem ReadSourcePoem(const Text& page) {
  SourcePoem poem;
  // Reads from the start of the page rather than after a poem element.
  const std::string html = GbkToUtf8String(Text(page.view().substr(0, kLookedAt)));
  const std::string_view credit = Between(html, "<p class=\"credit\">", "</p>");
  // Without a credit paragraph Between gives "", so the credit is nullopt.
  poem.credit = ParseSource(Unescape(credit));
  for (const ListItem& item : ListItems(html, "source"))
    poem.lines.push_back(Utf8ToGbk(Unescape(item.text)));
  return poem;
}

}  // namespace cangtou

#include "poem/poem_notes.h"

#include <string>
#include <string_view>

#include "text/codec.h"

namespace cangtou {
namespace {

constexpr std::size_t kLookedAt = 64 * 1024;

// The items of the first <ol class="NAME"> of html, their markup removed.
std::vector<std::string> ListItems(std::string_view html, std::string_view name) {
  std::vector<std::string> items;
  const std::string open = "<ol class=\"" + std::string(name) + "\"";
  const std::size_t start = html.find(open);
  if (start == std::string_view::npos) return items;
  const std::size_t end = html.find("</ol>", start);
  std::string_view list =
      html.substr(start, end == std::string_view::npos ? html.npos : end - start);
  for (std::size_t at = list.find("<li"); at != std::string_view::npos;
       at = list.find("<li", at + 1)) {
    const std::size_t body = list.find('>', at);
    if (body == std::string_view::npos) break;
    const std::size_t close = list.find("</li>", body);
    std::string_view item =
        list.substr(body + 1, close == std::string_view::npos ? list.npos : close - body - 1);
    std::string plain;
    bool inTag = false;
    for (char c : item) {
      if (c == '<') inTag = true;
      if (!inTag) plain += c;
      if (c == '>') inTag = false;
    }
    items.push_back(std::move(plain));
  }
  return items;
}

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
  const std::size_t a = s.find(open);
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find(close, a + open.size());
  if (b == std::string_view::npos) return {};
  return s.substr(a + open.size(), b - a - open.size());
}

std::optional<LineCredit> ParseCredit(std::string_view item) {
  constexpr std::string_view kGap = "　", kAdapted = "（据原句改写）";
  const std::size_t gap = item.find(kGap);
  if (gap == std::string_view::npos) return std::nullopt;
  std::string_view source = item.substr(gap + kGap.size());
  if (source.starts_with("出处不详")) return std::nullopt;
  LineCredit credit;
  if (const std::size_t a = source.find(kAdapted); a != std::string_view::npos) {
    credit.adapted = true;
    source = source.substr(0, a);
  }
  const std::size_t mark = std::min(source.find("〔"), source.find("《"));
  credit.poet = Utf8ToGbk(source.substr(0, mark));
  credit.dynasty = Utf8ToGbk(Between(source, "〔", "〕"));
  credit.title = Utf8ToGbk(Between(source, "《", "》"));
  if (credit.poet.empty() && credit.title.empty()) return std::nullopt;
  return credit;
}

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
  const std::size_t element = page.view().find("commetcontentNew");
  if (element == std::string_view::npos) return notes;
  const std::size_t end = page.view().find("</div></li>", element);
  if (end == std::string_view::npos) return notes;
  const std::string after = GbkToUtf8String(Text(page.view().substr(end, kLookedAt)));

  for (const std::string& item : ListItems(after, "credits"))
    notes.credits.push_back(ParseCredit(Unescape(item)));
  for (const std::string& item : ListItems(after, "pinyin"))
    notes.readings.push_back(ParseReadings(item));
  return notes;
}

Text CreditText(const LineCredit& credit) {
  Text text = credit.poet;
  if (!credit.dynasty.empty()) text += "〔"_gbk + credit.dynasty + "〕"_gbk;
  if (!credit.title.empty()) text += "《"_gbk + credit.title + "》"_gbk;
  if (credit.adapted) text += "（据原句改写）"_gbk;
  return text;
}

}  // namespace cangtou

/*
 * Builds the service's HTML pages as GBK text. Each page body is built in UTF-8 from escaped
 * pieces and handed to Document, which puts the fixed ASCII head before it and converts only the
 * title and body. The poem page has an order the cut requires: the poem element first, with
 * characters that would break the cut left out, then credits, runs, readings and links. Query
 * strings for the links are built from the request so the next poem keeps the same name and
 * options.
 */
#include "service/server/page.h"

#include <algorithm>
#include <string>

#include "service/core/credit.h"
#include "service/server/unicode.h"
#include "service/server/verse_readings.h"

namespace cangtou::poemsvc {
namespace {

// No style rule may name the poem element's class: the program would cut from
// the first mention of it. Written for a phone first (every control at least
// 48 px tall, no text under 16 px); wider screens get two columns of choices.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"zh-CN\">\n"
    "<head>\n"
    "<meta charset=\"gbk\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<style>\n"
    "*{box-sizing:border-box}\n"
    "html{font-size:112.5%;-webkit-text-size-adjust:100%}\n"
    "body{margin:0;background:#f5efe2;color:#2b2118;line-height:1.7;"
    "font-family:\"Noto Serif CJK SC\",\"Source Han Serif SC\",\"Songti SC\",serif}\n"
    "main{max-width:44rem;margin:0 auto;padding:1rem 1.1rem 2.5rem}\n"
    "h1{font-size:1.7rem;letter-spacing:.2em;margin:.4rem 0 1rem;color:#8c1c13}\n"
    "h2{font-size:1.15rem;margin:1.5rem 0 .5rem}\n"
    "p{margin:.6rem 0}\n"
    "form{display:grid;gap:.8rem;padding:1rem;background:#fffaf0;border:1px solid #dccbaa;"
    "border-radius:12px}\n"
    "label{display:grid;gap:.2rem}\n"
    "input,select,button{font:inherit;min-height:48px;width:100%;padding:.4rem .7rem;"
    "border:1px solid #b8a47e;border-radius:8px;background:#fff;color:inherit}\n"
    "button{background:#a3231a;border-color:#a3231a;color:#fff;font-weight:bold;"
    "letter-spacing:.3em;cursor:pointer}\n"
    "ul.poem{list-style:none;margin:0 0 1rem;padding:1.2rem .6rem;font-size:1.6rem;"
    "line-height:2;letter-spacing:.12em;text-align:center;background:#fffaf0;"
    "border:1px solid #dccbaa;border-radius:12px}\n"
    "ol.credits{padding-left:1.6rem;color:#54463a}\n"
    "ol.credits li{margin:.3rem 0}\n"
    "ol.credits li.run{margin:0;padding-left:.5rem;border-left:3px solid #c9a96e}\n"
    "ol.credits li.first{margin-top:.6rem}\n"
    "ol.runs{list-style:none;padding-left:0;color:#54463a}\n"
    "ol.source{list-style:none;margin:0 0 1rem;padding:1rem .6rem;font-size:1.4rem;"
    "letter-spacing:.12em;text-align:center;background:#fffaf0;border:1px solid #dccbaa;"
    "border-radius:12px}\n"
    "a{color:#8c1c13}\n"
    "a.go{display:inline-flex;align-items:center;min-height:48px;padding:0 .2rem}\n"
    "a.button{padding:0 1.4rem;margin-right:1rem;border-radius:8px;background:#a3231a;"
    "color:#fff;font-weight:bold;letter-spacing:.2em;text-decoration:none}\n"
    "code{font-size:1rem;word-break:break-all}\n"
    ".note{color:#54463a}\n"
    "@media (min-width:42rem){main{padding-top:2.5rem}form{grid-template-columns:1fr 1fr 1.5fr}"
    "form .wide{grid-column:1/-1}button{grid-column:1/-1;justify-self:start;width:12rem}}\n"
    "</style>\n";

// Checked at compile time on kHead; a byte of 0x80 or above would be read differently in GBK than
// in UTF-8, and Document copies the head without converting it.
constexpr bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}
static_assert(IsAscii(kHead), "Document copies the head into GBK pages unconverted");

struct Choice {
  const char* value;
  const char* label;
};
// Each value is a single digit, because Select compares its first character with the chosen option
// number.
constexpr Choice kNums[] = {{"7", "七言"}, {"5", "五言"}};
constexpr Choice kTypes[] = {{"1", "藏头"}, {"2", "藏尾"}, {"3", "藏中"}};
constexpr Choice kRhymes[] = {{"3", "绝句（一二四句押韵）"}, {"2", "双句押韵"}, {"1", "不押韵"}};

std::string Select(std::string_view label, std::string_view name, const auto& choices, int chosen) {
  std::string s = "<label>" + std::string(label) + " <select name=\"" + std::string(name) + "\">";
  for (const Choice& c : choices) {
    s += "<option value=\"" + std::string(c.value) + "\"";
    // The chosen number is matched against the value's one digit, e.g. "7" - '0' is 7 for a
    // seven-character request; a value of two digits would compare only its first.
    if (c.value[0] - '0' == chosen) s += " selected";
    s += ">" + std::string(c.label) + "</option>";
  }
  return s + "</select></label>\n";
}

// The form asking /fasong.php, filled in with request's name and options.
std::string Form(const PoemRequest& request, std::string_view button) {
  // autofocus only on an empty form: a filled one is there to change a choice.
  std::string s = "<form action=\"/fasong.php\" method=\"get\">\n";
  // The name is escaped after conversion to UTF-8, so a quote in it cannot end the value
  // attribute.
  s += "<label class=\"wide\">姓名 <input name=\"w\" maxlength=\"16\" required";
  if (request.name.empty()) {
    s += " autofocus";
  } else {
    s += " value=\"" + HtmlEscape(ToUtf8(request.name)) + "\"";
  }
  s += "></label>\n";
  s += Select("每句字数", "num", kNums, request.lineLength);
  s += Select("名字位置", "type", kTypes, static_cast<int>(request.placement));
  s += Select("押韵", "yayuntype", kRhymes, static_cast<int>(request.rhyme));
  s += "<label class=\"wide\">主题 <input name=\"theme\" maxlength=\"8\" "
       "placeholder=\"可不填：春、秋月、送别\"";
  if (!request.theme.empty()) s += " value=\"" + HtmlEscape(ToUtf8(request.theme)) + "\"";
  s += "></label>\n";
  s += "<button type=\"submit\">" + std::string(button) + "</button>\n</form>\n";
  return s;
}

// Characters percent-encoded as UTF-8, which every route reads.
std::string PercentUtf8(std::u32string_view chars) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  // Every byte is encoded, ASCII included: 'a' (0x61) becomes "%61", and a byte 0xE5 becomes "%E5"
  // (0xE5 >> 4 is 14, 'E'; 0xE5 & 15 is 5).
  for (unsigned char b : ToUtf8(chars)) {
    s += '%';
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

std::string EscapedName(const PoemRequest& request) { return PercentUtf8(request.name); }

// The query of /fasong.php (and of the form) for request, without a seed.
std::string PageQuery(const PoemRequest& request) {
  // Options go out as numbers, the form /fasong.php reads; a request with name 张, seven
  // characters, placement 1 and rhyme 3 gives "w=%E5%BC%A0&num=7&type=1&yayuntype=3".
  std::string q = "w=" + EscapedName(request) + "&num=" + std::to_string(request.lineLength) +
                  "&type=" + std::to_string(static_cast<int>(request.placement)) +
                  "&yayuntype=" + std::to_string(static_cast<int>(request.rhyme));
  if (!request.theme.empty()) q += "&theme=" + PercentUtf8(request.theme);
  return q;
}

// /api/poem with the same name, options and seed.
std::string ApiLink(const PoemRequest& request) {
  // Indexed by the enum's integer value; slot 0 is empty and the words follow the numbers used by
  // the form (1 head, 2 tail, 3 middle; 1 none, 2 even, 3 quatrain).
  static constexpr const char* kTypeWords[] = {"", "head", "tail", "middle"};
  static constexpr const char* kRhymeWords[] = {"", "none", "even", "quatrain"};
  std::string q = "/api/poem?name=" + EscapedName(request) +
                  "&num=" + std::to_string(request.lineLength) +
                  "&type=" + kTypeWords[static_cast<int>(request.placement)] +
                  "&rhyme=" + kRhymeWords[static_cast<int>(request.rhyme)];
  if (!request.theme.empty()) q += "&theme=" + PercentUtf8(request.theme);
  // The seed is added only when the request has one, so the JSON link repeats this exact poem
  // rather than a new one.
  if (request.seed) q += "&seed=" + std::to_string(*request.seed);  // the same poem
  return q;
}

// The whole page in GBK. The head is ASCII, the same in GBK, and most of the
// page's bytes: it is copied as it is rather than converted on every answer.
Text Document(std::string_view title, std::string_view body) {
  std::string html;
  // The head, the body and half again for GBK growth and escapes, plus room for the fixed tags
  // around them.
  html.reserve(kHead.size() + body.size() + body.size() / 2 + 128);
  html += kHead;
  html += "<title>";
  // The title is escaped here, so callers pass it unescaped; nameUtf8 in RenderPoemPage relies on
  // this.
  html += ToGbk(HtmlEscape(title));
  html += "</title>\n</head>\n<body>\n<main>\n";
  html += ToGbk(body);
  html += "</main>\n</body>\n</html>\n";
  return Text(std::move(html));
}

// A line's credit. Its source poem's number, where known, is data-poem (the
// program's 全诗 asks /source for it); the lines of a run share data-run, and
// the first of them is marked so the run reads as one block.
std::string Credit(const Poem& poem, std::size_t i) {
  const PoemLine& line = poem.lines[i];
  std::string s = "<li";
  // A run index outside poem.runs, or a negative one, leaves the line without run markup rather
  // than reading past the runs.
  if (line.run >= 0 && static_cast<std::size_t>(line.run) < poem.runs.size()) {
    const PoemRun& run = poem.runs[static_cast<std::size_t>(line.run)];
    s += run.first == static_cast<int>(i) ? " class=\"run first\"" : " class=\"run\"";
    s += " data-run=\"" + std::to_string(line.run) + "\"";
  }
  if (line.poem >= 0) s += " data-poem=\"" + std::to_string(line.poem) + "\"";
  s += "><span class=\"line\">" + HtmlEscape(ToUtf8(line.text)) + "</span>　";
  s += HtmlEscape(SourceCredit(line.author, line.dynasty, line.title));
  if (line.adapted) s += "（据原句改写）";
  return s + "</li>\n";
}

// The runs, each credited once: <li data-lines="2-4">二至四句：李白〔唐〕《…》</li>,
// display lines counted from 1. Nothing for a poem without runs.
std::string RunsList(const Poem& poem) {
  if (poem.runs.empty()) return {};
  std::string s = "<ol class=\"runs\">\n";
  for (std::size_t k = 0; k < poem.runs.size(); ++k) {
    const PoemRun& run = poem.runs[k];
    // Display lines count from 1 and include both ends: first 1 and count 3 give data-lines="2-4".
    s += "<li data-lines=\"" + std::to_string(run.first + 1) + "-" +
         std::to_string(run.first + run.count) + "\" data-run=\"" + std::to_string(k) + "\"";
    if (run.poem >= 0) s += " data-poem=\"" + std::to_string(run.poem) + "\"";
    s += ">" + HtmlEscape(RunLabel(run.first, run.count)) + "：" +
         HtmlEscape(SourceCredit(run.author, run.dynasty, run.title)) + "</li>\n";
  }
  return s + "</ol>\n";
}

}  // namespace

// Each of these would end a line, cut the element short or be deleted by the program, shifting the
// characters a reader sees from those it types.
bool BreaksTheCut(char32_t c) {
  return c == U'，' || c == U'。' || c == U'<' || c == U'>' || c == U'\'' || c == U'\r' ||
         c == U'\n' || c == U'&';
}

std::string HtmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // find_first_of returns npos when no special character is left, and min turns it into the end,
    // so the last stretch is appended and the loop stops.
    const std::size_t special = std::min(utf8.find_first_of("&<>\"'", i), utf8.size());
    out.append(utf8.substr(i, special - i));
    if (special == utf8.size()) break;
    switch (utf8[special]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Only ' reaches the default, because the search looks for exactly these five characters.
        out += "&#39;";
    }
    i = special + 1;
  }
  return out;
}

Text RenderPoemPage(std::u32string_view name, const Poem& poem, RhymeScheme rhyme) {
  return RenderPoemPage(PoemRequest{.name = std::u32string(name), .rhyme = rhyme}, poem);
}

Text RenderPoemPage(const PoemRequest& request, const Poem& poem) {
  const std::string nameUtf8 = ToUtf8(request.name);
  // The heading's name is escaped here; the raw nameUtf8 goes to Document, which escapes the title
  // itself.
  std::string body = "<h1>藏头诗 · " + HtmlEscape(nameUtf8) + "</h1>\n<ul class=\"poem\">\n";
  // The single-quoted class must stay the first such element of the page, since the program cuts
  // from its first mention.
  body += "<li><div class='commetcontentNew'>";
  const std::size_t n = poem.lines.size();
  for (std::size_t i = 0; i < n; ++i) {
    const PoemLine& line = poem.lines[i];
    if (i > 0) body += "<br/>";
    for (std::size_t k = 0; k < line.text.size(); ++k) {
      const char32_t c = line.text[k];
      // Skipped characters still count in k, so highlight stays an index into the line's original
      // text.
      if (BreaksTheCut(c)) continue;
      const bool lit = line.highlight >= 0 && static_cast<std::size_t>(line.highlight) == k;
      if (lit) body += "<font color=red><b>";
      AppendUtf8(body, c);
      if (lit) body += "</b></font>";
    }
    // Odd indexes and the last line end in "。", others in "，": four lines get ，。，。 and five get
    // ，。，。。.
    body += (i % 2 == 1 || i + 1 == n) ? "。" : "，";
  }
  body += "</div></li>\n</ul>\n<h2>出处</h2>\n<ol class=\"credits\">\n";
  for (std::size_t i = 0; i < n; ++i) body += Credit(poem, i);
  body += "</ol>\n";
  body += RunsList(poem);
  // The readings see the same filter as the lines above, so they cover only characters the page
  // shows.
  body += ReadingsList(poem, request.rhyme, [](char32_t c) { return !BreaksTheCut(c); });
  if (!poem.rhymeGroup.empty()) body += "<p>韵部：" + HtmlEscape(poem.rhymeGroup) + "</p>\n";
  // Links rather than a second form: a poem page stays small, and 再写一首
  // is one tap. Both keep the name and the options.
  const std::string query = HtmlEscape(PageQuery(request));
  body += "<p class=\"again\"><a class=\"go button\" href=\"/fasong.php?" + query +
          "\">再写一首</a> <a class=\"go\" href=\"/?" + query + "\">换个名字或写法</a></p>\n";
  // Shown twice, as the link target and as its visible text, both escaped.
  const std::string api = HtmlEscape(ApiLink(request));
  body += "<p class=\"note\">同一首诗的 JSON：<a class=\"go\" href=\"" + api + "\"><code>" + api +
          "</code></a></p>\n";
  return Document("藏头诗 · " + nameUtf8, body);
}

Text RenderMessagePage(std::string_view utf8Line, std::string_view utf8Detail) {
  std::string body = "<h1>藏头诗</h1>\n<ul class=\"poem\">\n<li><div class='commetcontentNew'>";
  body += HtmlEscape(utf8Line);
  body += "</div></li>\n</ul>\n";
  if (!utf8Detail.empty()) body += "<p>" + HtmlEscape(utf8Detail) + "</p>\n";
  body += "<p><a class=\"go\" href=\"/\">返回</a></p>\n";
  return Document("藏头诗", body);
}

Text RenderSourcePage(const WholePoem& poem) {
  // A poem without a title still gets a heading and page title.
  const std::string heading = poem.title.empty() ? "全诗" : poem.title;
  std::string body = "<h1>" + HtmlEscape(heading) + "</h1>\n<p class=\"credit\">" +
                     HtmlEscape(SourceCredit(poem.author, poem.dynasty, poem.title)) +
                     "</p>\n<ol class=\"source\">\n";
  // Lines are listed as they are, without the characters BreaksTheCut drops, because this page has
  // no poem element to cut.
  for (const std::u32string& line : poem.lines)
    body += "<li>" + HtmlEscape(ToUtf8(line)) + "</li>\n";
  body += "</ol>\n<p><a class=\"go\" href=\"/\">返回首页</a></p>\n";
  return Document(heading, body);
}

Text RenderFormPage(const PoemRequest& prefill) {
  std::string body = "<h1>藏头诗</h1>\n";
  body += Form(prefill, "生成");
  body += "<p>诗句取自唐宋诗，每句注明出处。</p>\n";
  body +=
      "<p class=\"note\">程序接口：<code>GET /api/poem?name=名字</code> "
      "返回 JSON（诗与出处）。</p>\n";
  return Document("藏头诗", body);
}

Text RenderStatusPage(int status, std::string_view utf8Reason) {
  const std::string code = std::to_string(status);
  // The status code is both the heading and the page title, with one escaped sentence under it.
  std::string body = "<h1>" + code + "</h1>\n<p>" + HtmlEscape(utf8Reason) + "</p>\n";
  body += "<p><a class=\"go\" href=\"/\">返回首页</a></p>\n";
  return Document(code, body);
}

}  // namespace cangtou::poemsvc

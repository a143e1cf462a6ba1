#include "service/server/page.h"

#include <algorithm>
#include <string>

#include "service/core/credit.h"
#include "service/server/unicode.h"
#include "service/server/verse_readings.h"

namespace cangtou::poemsvc {
namespace {

// No style rule may name the poem element's class: the program would cut from
// the first mention of it.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"zh-CN\">\n"
    "<head>\n"
    "<meta charset=\"gbk\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<style>\n"
    "body{font-family:serif;max-width:40em;margin:2em auto;padding:0 1em;line-height:1.6}\n"
    "ul.poem{list-style:none;padding:0;font-size:1.6em;letter-spacing:.1em}\n"
    "ol.credits{color:#555;font-size:.9em}\n"
    "</style>\n";

std::string Document(std::string_view title, std::string_view body) {
  std::string html(kHead);
  html += "<title>";
  html += HtmlEscape(title);
  html += "</title>\n</head>\n<body>\n";
  html += body;
  html += "</body>\n</html>\n";
  return html;
}

std::string Credit(const PoemLine& line) {
  std::string s = "<li><span class=\"line\">" + HtmlEscape(ToUtf8(line.text)) + "</span>　";
  if (line.author.empty() && line.title.empty()) {
    s += "出处不详";
  } else {
    s += HtmlEscape(line.author);
    if (!line.dynasty.empty()) s += "〔" + HtmlEscape(line.dynasty) + "〕";
    if (!line.title.empty()) s += "《" + HtmlEscape(ShownTitle(line.title)) + "》";
  }
  if (line.adapted) s += "（据原句改写）";
  return s + "</li>\n";
}

}  // namespace

bool BreaksTheCut(char32_t c) {
  return c == U'，' || c == U'。' || c == U'<' || c == U'>' || c == U'\'' || c == U'\r' ||
         c == U'\n' || c == U'&';
}

std::string HtmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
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
        out += "&#39;";
    }
    i = special + 1;
  }
  return out;
}

Text RenderPoemPage(std::u32string_view name, const Poem& poem, RhymeScheme rhyme) {
  const std::string nameUtf8 = ToUtf8(name);
  std::string body = "<h1>藏头诗 · " + HtmlEscape(nameUtf8) + "</h1>\n<ul class=\"poem\">\n";
  body += "<li><div class='commetcontentNew'>";
  const std::size_t n = poem.lines.size();
  for (std::size_t i = 0; i < n; ++i) {
    const PoemLine& line = poem.lines[i];
    if (i > 0) body += "<br/>";
    for (std::size_t k = 0; k < line.text.size(); ++k) {
      const char32_t c = line.text[k];
      if (BreaksTheCut(c)) continue;
      const bool lit = line.highlight >= 0 && static_cast<std::size_t>(line.highlight) == k;
      if (lit) body += "<font color=red><b>";
      AppendUtf8(body, c);
      if (lit) body += "</b></font>";
    }
    body += (i % 2 == 1 || i + 1 == n) ? "。" : "，";
  }
  body += "</div></li>\n</ul>\n<h2>出处</h2>\n<ol class=\"credits\">\n";
  for (const PoemLine& line : poem.lines) body += Credit(line);
  body += "</ol>\n";
  body += ReadingsList(poem, rhyme, [](char32_t c) { return !BreaksTheCut(c); });
  if (!poem.rhymeGroup.empty()) body += "<p>韵部：" + HtmlEscape(poem.rhymeGroup) + "</p>\n";
  body += "<p><a href=\"/\">再写一首</a></p>\n";
  return Text(ToGbk(Document("藏头诗 · " + nameUtf8, body)));
}

Text RenderMessagePage(std::string_view utf8Line, std::string_view utf8Detail) {
  std::string body = "<h1>藏头诗</h1>\n<ul class=\"poem\">\n<li><div class='commetcontentNew'>";
  body += HtmlEscape(utf8Line);
  body += "</div></li>\n</ul>\n";
  if (!utf8Detail.empty()) body += "<p>" + HtmlEscape(utf8Detail) + "</p>\n";
  body += "<p><a href=\"/\">返回</a></p>\n";
  return Text(ToGbk(Document("藏头诗", body)));
}

Text RenderFormPage() {
  constexpr std::string_view kBody =
      "<h1>藏头诗</h1>\n"
      "<form action=\"/fasong.php\" method=\"get\">\n"
      "<p><label>姓名 <input name=\"w\" maxlength=\"16\" required autofocus></label></p>\n"
      "<p><label>每句字数 <select name=\"num\"><option value=\"7\">七言</option>"
      "<option value=\"5\">五言</option></select></label></p>\n"
      "<p><label>名字位置 <select name=\"type\"><option value=\"1\">藏头</option>"
      "<option value=\"2\">藏尾</option><option value=\"3\">藏中</option></select></label></p>\n"
      "<p><label>押韵 <select name=\"yayuntype\"><option value=\"3\">绝句（一二四句押韵）</option>"
      "<option value=\"2\">双句押韵</option><option "
      "value=\"1\">不押韵</option></select></label></p>\n"
      "<p><label>主题 <input name=\"theme\" maxlength=\"8\" "
      "placeholder=\"可不填：春、秋月、送别\"></label></p>\n"
      "<p><button type=\"submit\">生成</button></p>\n"
      "</form>\n"
      "<p>诗句取自唐宋诗，每句注明出处。</p>\n";
  return Text(ToGbk(Document("藏头诗", kBody)));
}

Text RenderStatusPage(int status, std::string_view utf8Reason) {
  const std::string code = std::to_string(status);
  std::string body = "<h1>" + code + "</h1>\n<p>" + HtmlEscape(utf8Reason) + "</p>\n";
  body += "<p><a href=\"/\">返回首页</a></p>\n";
  return Text(ToGbk(Document(code, body)));
}

}  // namespace cangtou::poemsvc

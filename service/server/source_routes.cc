/*
 * Answers /source and /api/source by looking a whole poem up in the verse index and rendering it
 * as a GBK page or as JSON. RespondSource first turns a proxy's absolute form into origin form. It
 * hands any other path back with nullopt and gives 405 to methods other than GET and HEAD. It then
 * passes the query to Lookup, which returns either the poem or an Answer holding a status, code
 * and message. RespondSource renders that Answer as an error in the route's own format.
 */
#include "service/server/source_routes.h"

#include <limits>
#include <variant>

#include "service/core/verse_index.h"
#include "service/server/page.h"
#include "service/server/poem_json.h"
#include "service/server/query.h"
#include "service/server/unicode.h"

namespace cangtou::poemsvc {
namespace {

constexpr std::string_view kHtml = "text/html; charset=GBK";
constexpr std::string_view kJson = "application/json; charset=utf-8";

struct Answer {
  int status = 200;
  std::string code, message;  // for an error: a word for programs, a sentence for people
};

// The poem the query names, or why there is none.
std::variant<WholePoem, Answer> Lookup(std::string_view query, const VerseIndex& index) {
  const std::vector<QueryParam> params = SplitQuery(query);  // value points into it
  const auto value = FindParam(params, "poem");
  if (!value) return Answer{400, "missing-poem", "缺少参数 poem。"};
  const auto number = ParseUnsigned(*value);
  if (!number) return Answer{400, "bad-poem", "poem 须是正整数。"};
  // A number above the uint32 range is never narrowed, because narrowing would wrap onto some
  // other poem; the optional stays empty and the request gets the same 404 as an unknown number.
  std::optional<WholePoem> poem;
  if (*number <= std::numeric_limits<std::uint32_t>::max())
    poem = WholePoemOf(index, static_cast<std::uint32_t>(*number));
  if (!poem) return Answer{404, "no-poem", "没有这首诗。"};
  // A poem the index knows but holds no lines of is also a 404, so neither route renders a poem
  // without lines.
  if (poem->lines.empty()) return Answer{404, "no-lines", "索引里没有这首诗的诗句。"};
  return std::move(*poem);
}

}  // namespace

std::string WholePoemToJson(const WholePoem& poem) {
  std::string j = "{\"poem\":" + std::to_string(poem.poem);
  j += ",\"author\":" + JsonString(poem.author);
  j += ",\"dynasty\":" + JsonString(poem.dynasty);
  j += ",\"title\":" + JsonString(poem.title);
  j += ",\"lines\":[";
  // The comma goes before every element after the first, so an empty list gives [].
  for (std::size_t i = 0; i < poem.lines.size(); ++i)
    j += (i > 0 ? "," : "") + JsonString(ToUtf8(poem.lines[i]));
  return j + "]}";
}

std::optional<Reply> RespondSource(std::string_view method, std::string_view target,
                                   const VerseIndex& index) {
  target = OriginForm(target);
  const std::size_t q = target.find('?');
  const std::string_view path = target.substr(0, q);
  const bool json = path == "/api/source";
  // Returning nullopt rather than a 404 lets the caller pass the request on to Respond.
  if (!json && path != "/source") return std::nullopt;
  if (method != "GET" && method != "HEAD") {
    Reply r = RespondToFault(path, 405, "method-not-allowed", "只接受 GET 与 HEAD 请求。");
    r.allow = "GET, HEAD";
    return r;
  }
  const auto found =
      Lookup(q == std::string_view::npos ? std::string_view{} : target.substr(q + 1), index);
  if (const auto* a = std::get_if<Answer>(&found)) {
    if (json) return Reply{a->status, std::string(kJson), ErrorJson(a->code, a->message), {}};
    return Reply{a->status, std::string(kHtml), RenderStatusPage(a->status, a->message).str(), {}};
  }
  const WholePoem& poem = std::get<WholePoem>(found);
  if (json) return Reply{200, std::string(kJson), WholePoemToJson(poem), {}};
  return Reply{200, std::string(kHtml), RenderSourcePage(poem).str(), {}};
}

}  // namespace cangtou::poemsvc

#include "service/server/routes.h"

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <variant>

#include "service/server/page.h"
#include "service/server/poem_json.h"
#include "service/server/query.h"

namespace cangtou::poemsvc {
namespace {

constexpr std::string_view kHtml = "text/html; charset=GBK";
constexpr std::string_view kJson = "application/json; charset=utf-8";

struct Problem {
  std::string code;     // for the JSON answer
  std::string message;  // UTF-8, one sentence ending in 。 with no ，
};

// The parameter names and value forms of one route.
struct Dialect {
  std::string_view name, num, type, rhyme;
  bool defaults;  // absent num/type/rhyme take 7/head/quatrain; else they are required
  bool words;     // head|tail|middle and none|even|quatrain are accepted beside 1|2|3
};

constexpr Dialect kPage{"w", "num", "type", "yayuntype", false, false};
constexpr Dialect kApi{"name", "num", "type", "rhyme", true, true};

std::string Missing(std::string_view key) { return "缺少参数 " + std::string(key) + "。"; }

std::optional<int> OneToThree(std::string_view v, bool words,
                              std::span<const std::string_view> names) {
  if (v == "1" || v == "2" || v == "3") return v[0] - '0';
  if (!words) return std::nullopt;
  return WordNumber(v, names);
}

// What a bad one-to-three value is told: "type 只能是 head、tail、middle 或 1、2、3。".
std::string OneToThreeOnly(std::string_view key, bool words,
                           std::span<const std::string_view> names) {
  return std::string(key) + (words ? " 只能是 " + JoinWords(names, "、", "、") + " 或 1、2、3。"
                                   : std::string(" 只能是 1、2 或 3。"));
}

// The checked request, or what is wrong with it. The name is not yet checked
// for being empty or too long: those answers are pages, not errors.
std::variant<PoemRequest, Problem> ReadRequest(const std::vector<QueryParam>& params,
                                               const Dialect& d) {
  PoemRequest r;
  const auto rawName = FindParam(params, d.name);
  if (!rawName) return Problem{"missing-name", Missing(d.name)};
  const auto decoded = DecodeQueryValue(*rawName);
  if (!decoded) return Problem{"bad-escape", "名字的编码有误。"};
  r.name = HanOnly(*decoded);

  const auto num = FindParam(params, d.num);
  if (!num && !d.defaults) return Problem{"missing-num", Missing(d.num)};
  if (num) {
    if (*num != "5" && *num != "7")
      return Problem{"bad-num", std::string(d.num) + " 只能是 5 或 7。"};
    r.lineLength = (*num)[0] - '0';
  }

  const auto type = FindParam(params, d.type);
  if (!type && !d.defaults) return Problem{"missing-type", Missing(d.type)};
  if (type) {
    const auto t = OneToThree(*type, d.words, kPlacementWords);
    if (!t) return Problem{"bad-type", OneToThreeOnly(d.type, d.words, kPlacementWords)};
    r.placement = static_cast<Placement>(*t);
  }

  const auto rhyme = FindParam(params, d.rhyme);
  if (!rhyme && !d.defaults) return Problem{"missing-rhyme", Missing(d.rhyme)};
  if (rhyme) {
    const auto t = OneToThree(*rhyme, d.words, kRhymeWords);
    if (!t) return Problem{"bad-rhyme", OneToThreeOnly(d.rhyme, d.words, kRhymeWords)};
    r.rhyme = static_cast<RhymeScheme>(*t);
  }

  if (const auto seed = FindParam(params, "seed")) {
    const auto v = ParseUnsigned(*seed);
    if (!v) return Problem{"bad-seed", "seed 须是非负整数。"};
    r.seed = *v;
  }
  // An optional theme the lines lean toward; its Han characters only.
  if (const auto theme = FindParam(params, "theme")) {
    const auto v = DecodeQueryValue(*theme);
    if (!v) return Problem{"bad-theme", "主题的编码有误。"};
    r.theme = HanOnly(*v).substr(0, kThemeLength);
  }
  return r;
}

Reply Html(int status, const Text& page) { return {status, std::string(kHtml), page.str(), {}}; }
Reply Json(int status, std::string body) {
  return {status, std::string(kJson), std::move(body), {}};
}

// The form, filled in when the query is a whole page request (the poem page's
// link back to it); anything less gives the empty form.
Reply FormPage(std::string_view query) {
  const auto read = ReadRequest(SplitQuery(query), kPage);
  const auto* request = std::get_if<PoemRequest>(&read);
  if (request && !request->name.empty() && request->name.size() <= kMaxNameCharacters) {
    return Html(200, RenderFormPage(*request));
  }
  return Html(200, RenderFormPage());
}

// A seed for a page that asked for none: the page names it in its JSON link,
// which then gives the same poem.
std::uint64_t DrawSeed() {
  std::random_device device;
  return std::uint64_t{device()} << 32 | device();
}

Reply PoemPage(std::string_view query, const Composer& compose) {
  auto read = ReadRequest(SplitQuery(query), kPage);
  if (const auto* p = std::get_if<Problem>(&read)) {
    return Html(400,
                RenderMessagePage(p->message, "请求：/fasong.php?w=名字&num=7&type=1&yayuntype=3"));
  }
  auto& request = std::get<PoemRequest>(read);
  if (!request.seed) request.seed = DrawSeed();
  if (request.name.empty()) return Html(200, RenderMessagePage(kAskForChineseName));
  if (request.name.size() > kMaxNameCharacters) return Html(200, RenderMessagePage(kNameTooLong));
  try {
    return Html(200, RenderPoemPage(request, compose(request)));
  } catch (const std::exception&) {
    return Html(500, RenderMessagePage("这次没能写成诗。", "服务内部出错，请稍后再试。"));
  }
}

Reply PoemApi(std::string_view query, const Composer& compose) {
  const auto read = ReadRequest(SplitQuery(query), kApi);
  if (const auto* p = std::get_if<Problem>(&read)) return Json(400, ErrorJson(p->code, p->message));
  const auto& request = std::get<PoemRequest>(read);
  if (request.name.empty()) return Json(400, ErrorJson("no-han", kAskForChineseName));
  if (request.name.size() > kMaxNameCharacters)
    return Json(400, ErrorJson("too-long", kNameTooLong));
  try {
    return Json(200, PoemToJson(request, compose(request)));
  } catch (const std::exception&) {
    return Json(500, ErrorJson("internal", "服务内部出错。"));
  }
}

}  // namespace

std::string_view OriginForm(std::string_view target) {
  if (!target.starts_with("http://")) return target;
  const std::size_t slash = target.find('/', 7);
  return slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
}

Reply Respond(std::string_view method, std::string_view target, const Composer& compose) {
  target = OriginForm(target);
  const std::size_t q = target.find('?');
  const std::string_view path = target.substr(0, q);
  const std::string_view query =
      q == std::string_view::npos ? std::string_view{} : target.substr(q + 1);

  const bool known = path == "/" || path == "/fasong.php" || path == "/api/poem";
  if (!known) return Html(404, RenderStatusPage(404, "没有这个页面。"));
  if (method != "GET" && method != "HEAD") {
    Reply r = RespondToFault(path, 405, "method-not-allowed", "只接受 GET 与 HEAD 请求。");
    r.allow = "GET, HEAD";
    return r;
  }
  if (path == "/") return FormPage(query);
  if (path == "/fasong.php") return PoemPage(query, compose);
  return PoemApi(query, compose);
}

Reply RespondToFault(std::string_view target, int status, std::string_view code,
                     std::string_view utf8Message) {
  target = OriginForm(target);
  const std::string_view path = target.substr(0, target.find('?'));
  if (path == "/api/poem" || path == "/api/source")
    return Json(status, ErrorJson(code, utf8Message));
  return Html(status, RenderStatusPage(status, utf8Message));
}

}  // namespace cangtou::poemsvc

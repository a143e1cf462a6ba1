// Any request target through the routes with the real composer on the real
// verse index (the default build's bin/verse.idx, or CANGTOU_VERSE_INDEX):
// no crash, no sanitizer report, a known status, and every poem the composer
// makes keeps its promise: a line per name character (at least four) of the
// asked length, the name's character at the asked place. The source poem
// routes answer any number with a poem or a plain refusal.
// Without the index the target says so and ends at once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "service/core/compose.h"
#include "service/core/verse_index.h"
#include "service/server/routes.h"
#include "service/server/source_routes.h"

namespace {

using namespace cangtou::poemsvc;

const VerseIndex* index = nullptr;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

int PlaceOf(const PoemRequest& r) {
  switch (r.placement) {
    case Placement::kHead:
      return 0;
    case Placement::kTail:
      return r.lineLength - 1;
    case Placement::kMiddle:
      break;
  }
  return r.lineLength == 5 ? 2 : 3;
}

Poem ComposeAndCheck(const PoemRequest& r) {
  Poem poem = ComposePoem(*index, r);
  Check(poem.lines.size() == std::max<std::size_t>(r.name.size(), 4), "a line per character");
  for (std::size_t i = 0; i < poem.lines.size(); ++i) {
    const PoemLine& line = poem.lines[i];
    Check(line.text.size() == static_cast<std::size_t>(r.lineLength), "the asked length");
    // The character is shown as typed when it is a standard (GB2312) one,
    // else in the form the corpus files it under (张 for 張); one with no
    // such form gets an ordinary completing line.
    const CharForms forms = i < r.name.size() ? index->FormsOf(r.name[i]) : CharForms{};
    if (forms.primary != 0) {
      char32_t shown = index->ToUnicode(forms.primary);
      for (std::uint16_t g :
           {forms.primary, forms.variants[0], forms.variants[1], forms.variants[2]})
        if ((g >> 8) >= 0xA1 && (g >> 8) <= 0xF7 && (g & 0xFF) >= 0xA1 && (g & 0xFF) <= 0xFE &&
            index->ToUnicode(g) == r.name[i])
          shown = r.name[i];
      Check(line.highlight == PlaceOf(r), "the character at the asked place");
      Check(line.text[static_cast<std::size_t>(line.highlight)] == shown,
            "the character as typed, or in its corpus form");
    } else {
      Check(line.highlight == -1, "no character in a completing line");
    }
  }
  return poem;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* env = std::getenv("CANGTOU_VERSE_INDEX");
  const std::string path = env && *env ? env : CANGTOU_VERSE_INDEX;
  static auto opened = VerseIndex::Open(path);
  if (!opened) {
    std::printf("fuzz_service_routes: skipped, no verse index (%s)\n", opened.error().c_str());
    std::exit(0);
  }
  index = &*opened;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte picks the route and the method, the rest is the query.
  static constexpr std::string_view kPaths[] = {"/fasong.php?", "/api/poem?", "/",
                                                "/x?",          "/source?",   "/api/source?"};
  const std::string_view path = size > 0 ? kPaths[(data[0] & 0x7F) % std::size(kPaths)] : "/";
  const std::string_view method = size > 0 && data[0] & 0x80 ? "HEAD" : "GET";
  const std::string target = std::string(path) + std::string(input.substr(size > 0 ? 1 : 0));
  std::optional<Reply> source = RespondSource(method, target, *index);
  const Reply reply = source ? std::move(*source) : Respond(method, target, ComposeAndCheck);
  Check(reply.status == 200 || reply.status == 400 || reply.status == 404, "a known status");
  Check(!reply.body.empty(), "a body");
  return 0;
}

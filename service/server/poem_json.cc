#include "service/server/poem_json.h"

#include <cstdio>

#include "service/server/unicode.h"

namespace cangtou::poemsvc {
namespace {

std::string_view PlacementWord(Placement p) {
  switch (p) {
    case Placement::kHead:
      return "head";
    case Placement::kTail:
      return "tail";
    case Placement::kMiddle:
      return "middle";
  }
  return "head";
}

std::string_view RhymeWord(RhymeScheme r) {
  switch (r) {
    case RhymeScheme::kNone:
      return "none";
    case RhymeScheme::kEven:
      return "even";
    case RhymeScheme::kQuatrain:
      return "quatrain";
  }
  return "none";
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char32_t c : FromUtf8Lenient(utf8)) {
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
          out += buf;
        } else {
          AppendUtf8(out, c);
        }
    }
  }
  return out + "\"";
}

std::string PoemToJson(const PoemRequest& request, const Poem& poem) {
  std::string j = "{\"name\":" + JsonString(ToUtf8(request.name));
  j += ",\"num\":" + std::to_string(request.lineLength);
  j += ",\"type\":" + JsonString(PlacementWord(request.placement));
  j += ",\"rhyme\":" + JsonString(RhymeWord(request.rhyme));
  j += ",\"rhymeGroup\":" + JsonString(poem.rhymeGroup);
  j += ",\"lines\":[";
  for (std::size_t i = 0; i < poem.lines.size(); ++i) {
    const PoemLine& line = poem.lines[i];
    if (i > 0) j += ',';
    j += "{\"text\":" + JsonString(ToUtf8(line.text));
    j += ",\"highlight\":";
    j += line.highlight >= 0 ? std::to_string(line.highlight) : "null";
    j += ",\"author\":" + JsonString(line.author);
    j += ",\"dynasty\":" + JsonString(line.dynasty);
    j += ",\"title\":" + JsonString(line.title);
    j += ",\"adapted\":";
    j += line.adapted ? "true" : "false";
    j += '}';
  }
  return j + "]}";
}

std::string ErrorJson(std::string_view code, std::string_view utf8Message) {
  return "{\"error\":" + JsonString(code) + ",\"message\":" + JsonString(utf8Message) + "}";
}

}  // namespace cangtou::poemsvc

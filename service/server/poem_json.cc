/*
 * Writes the /api/poem answers as JSON text by hand. Each string goes through JsonString, which
 * decodes leniently and re-encodes so any input yields a valid literal; numbers that may be -1
 * become null; enum options are written as words. PoemToJson writes the request's options, then
 * each line and then the runs, in a fixed key order.
 */
#include "service/server/poem_json.h"

#include <cstdint>
#include <cstdio>

#include "service/core/credit.h"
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
  // Reached only by a value outside the enum's cases; such a value is written as the first word.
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

// A number, or null for the -1 of "none".
std::string NumberOrNull(std::int64_t n) { return n >= 0 ? std::to_string(n) : "null"; }

std::string RunsJson(const Poem& poem) {
  std::string j = "[";
  for (std::size_t k = 0; k < poem.runs.size(); ++k) {
    const PoemRun& run = poem.runs[k];
    if (k > 0) j += ',';
    // Run lines count from 1 and include both ends: first 1 and count 3 give [2,4], the same as
    // the page's data-lines.
    j += "{\"lines\":[" + std::to_string(run.first + 1) + "," +
         std::to_string(run.first + run.count) + "]";
    j += ",\"label\":" + JsonString(RunLabel(run.first, run.count));
    j += ",\"from\":" + std::to_string(run.from);
    j += ",\"poem\":" + NumberOrNull(run.poem);
    j += ",\"author\":" + JsonString(run.author);
    j += ",\"dynasty\":" + JsonString(run.dynasty);
    j += ",\"title\":" + JsonString(run.title);
    j += '}';
  }
  return j + "]";
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  // Lenient decoding replaces invalid bytes, so every char32_t re-encoded below is a valid code
  // point.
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
    // A negative highlight is written as null.
    j += line.highlight >= 0 ? std::to_string(line.highlight) : "null";
    j += ",\"author\":" + JsonString(line.author);
    j += ",\"dynasty\":" + JsonString(line.dynasty);
    j += ",\"title\":" + JsonString(line.title);
    j += ",\"adapted\":";
    j += line.adapted ? "true" : "false";
    j += ",\"poem\":" + NumberOrNull(line.poem);
    j += ",\"run\":" + NumberOrNull(line.run);
    j += '}';
  }
  // The runs array follows the lines, so a line's run index can be read against it; a poem without
  // runs gives "runs":[].
  return j + "],\"runs\":" + RunsJson(poem) + "}";
}

std::string ErrorJson(std::string_view code, std::string_view utf8Message) {
  return "{\"error\":" + JsonString(code) + ",\"message\":" + JsonString(utf8Message) + "}";
}

}  // namespace cangtou::poemsvc

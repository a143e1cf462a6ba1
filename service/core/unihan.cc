/*
 * Loads Unihan data files into the Unihan tables, reading each file as plain text or, failing
 * that, as its .bz2 copy. ForEachEntry splits a file into code-point lines and hands each one to a
 * callback. LoadUnihan uses it directly for readings, glosses and radicals, and through Collect
 * for the U+ lists of the variant fields. Only the readings file is required.
 */
#include "service/core/unihan.h"

#include <bzlib.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "service/core/read_file.h"

namespace cangtou::poemsvc {
namespace {

namespace fs = std::filesystem;

// The loop stops at the first status other than BZ_OK. Only BZ_STREAM_END counts as success, so a
// cut or corrupt stream gives nullopt rather than partial text.
std::optional<std::string> ReadBzip2(const fs::path& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  int bzerr = BZ_OK;
  BZFILE* bz = BZ2_bzReadOpen(&bzerr, f, 0, 0, nullptr, 0);
  std::string out;
  char buf[1 << 16];
  while (bzerr == BZ_OK) {
    const int n = BZ2_bzRead(&bzerr, bz, buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
  }
  const bool ok = bzerr == BZ_STREAM_END;
  // The bzip2 handle reads through f, so it is closed first.
  BZ2_bzReadClose(&bzerr, bz);
  std::fclose(f);
  if (!ok) return std::nullopt;
  return out;
}

std::optional<std::string> ReadUnihanFile(const fs::path& dir, const std::string& name) {
  // A readable plain file wins; the compressed file is tried only when the plain one cannot be
  // read.
  if (auto plain = ReadWholeFile(dir / name)) return plain;
  return ReadBzip2(dir / (name + ".bz2"));
}

// Calls f(code point, field, value) for each "U+XXXX<TAB>field<TAB>value" line.
template <typename F>
void ForEachEntry(std::string_view text, F f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The last line needs no newline: pos = end + 1 then moves past text.size() and ends the loop.
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Comment lines, blank lines and lines with fewer than two tabs are skipped.
    if (!line.starts_with("U+")) continue;
    const auto t1 = line.find('\t');
    const auto t2 = line.find('\t', t1 + 1);
    if (t1 == std::string_view::npos || t2 == std::string_view::npos) continue;
    // The hex between U+ and the first tab, e.g. U+5F20 gives 0x5F20. std::stoul throws when that
    // field holds no hex digits.
    const char32_t cp =
        static_cast<char32_t>(std::stoul(std::string(line.substr(2, t1 - 2)), nullptr, 16));
    f(cp, line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1));
  }
}

// The U+XXXX values of the fields named, field by field, a character's own
// code point left out.
void Collect(std::string_view text, std::initializer_list<std::string_view> fields,
             std::unordered_map<char32_t, std::vector<char32_t>>& out) {
  // Each named field costs one full pass over the text, so values are appended in field order.
  for (std::string_view wanted : fields) {
    ForEachEntry(text, [&](char32_t cp, std::string_view field, std::string_view value) {
      if (field != wanted) return;
      std::size_t i = 0;
      // A value may list several code points, each after U+ and possibly followed by other text.
      // Uppercase hex digits are read up to the first other character, e.g. "U+5F35<x" gives
      // 0x5F35.
      while ((i = value.find("U+", i)) != std::string_view::npos) {
        i += 2;
        char32_t v = 0;
        for (; i < value.size(); ++i) {
          const char h = value[i];
          const int d = h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
          if (d < 0) break;
          v = v * 16 + static_cast<char32_t>(d);
        }
        // A U+ with no digits (v == 0) and the character itself are dropped. Duplicates across
        // fields are kept.
        if (v && v != cp) out[cp].push_back(v);
      }
    });
  }
}

}  // namespace

Result<Unihan> LoadUnihan(const std::string& dir) {
  auto readings = ReadUnihanFile(dir, "Unihan_Readings.txt");
  if (!readings) return Failure{"cannot read Unihan_Readings.txt(.bz2) in " + dir};
  Unihan unihan;
  ForEachEntry(*readings, [&](char32_t cp, std::string_view field, std::string_view value) {
    // Only the first space-separated reading is kept.
    if (field == "kMandarin") unihan.mandarin[cp] = std::string(value.substr(0, value.find(' ')));
    if (field == "kDefinition") unihan.definition[cp] = std::string(value);
  });
  if (auto sources = ReadUnihanFile(dir, "Unihan_IRGSources.txt"))
    ForEachEntry(*sources, [&](char32_t cp, std::string_view field, std::string_view value) {
      if (field != "kRSUnicode") return;
      int radical = 0;
      // The leading digits give the radical number, e.g. "96.9" gives 96. Any mark after the
      // digits ends the loop, so a simplified radical counts as its full form. Only the first of
      // several entries is read.
      for (char c : value) {
        if (c < '0' || c > '9') break;
        radical = radical * 10 + (c - '0');
      }
      if (radical) unihan.radical[cp] = radical;
    });
  if (auto vars = ReadUnihanFile(dir, "Unihan_Variants.txt")) {
    // A missing variants file leaves both variants and semantic empty.
    Collect(*vars, {"kSimplifiedVariant", "kTraditionalVariant", "kZVariant"}, unihan.variants);
    Collect(*vars, {"kSemanticVariant", "kSpecializedSemanticVariant"}, unihan.semantic);
  }
  return unihan;
}

}  // namespace cangtou::poemsvc

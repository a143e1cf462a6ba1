/*
 * Turns one corpus file into PoemText records. ReadPoemTexts parses the poems and, when the file
 * has a marks path, the marks keyed by id. It then gathers every record's author, title (or tune)
 * and paragraphs into one list, converts the whole list in a single call, and reads the results
 * back with the cursor "at" in the same order. Each paragraph is split twice: once from the
 * converted and cleaned text, and once from the original text. The marks survive only if they line
 * up piece by piece with both.
 */
#include "service/core/corpus_text.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "service/core/corpus_json.h"
#include "service/core/read_file.h"
#include "service/core/utf8.h"

namespace cangtou::poemsvc {
namespace {

namespace fs = std::filesystem;

bool IsBreak(char32_t c) {
  return c == U'，' || c == U'。' || c == U'！' || c == U'？' || c == U'；';
}

// Appends the pieces between the breaks of a paragraph, empty ones dropped.
void Segments(std::u32string_view text, std::vector<std::u32string>& out) {
  // For example, "床前明月光，疑是地上霜。" gives 床前明月光 and 疑是地上霜. Adjacent breaks produce no empty piece.
  std::u32string cur;
  for (char32_t c : text) {
    if (IsBreak(c)) {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
}

// Editors' notes inside a paragraph: bracketed asides ("（一作…）") are cut
// out; a paragraph that is an editor's remark ("按：", "詩題：") is dropped.
std::u32string WithoutNotes(std::u32string_view text) {
  // Any opening bracket counts against any closing one, so a mismatched pair still closes. A stray
  // closing bracket cannot push depth below zero. Remarks are searched only after the brackets are
  // removed, so a remark inside brackets does not drop the paragraph.
  static constexpr std::u32string_view kOpen = U"（([【〔", kClose = U"）)]】〕";
  static constexpr std::u32string_view kRemarks[] = {U"按：", U"案：", U"注：", U"校：",
                                                     U"题：", U"題：", U"原注", U"一作"};
  std::u32string out;
  int depth = 0;
  for (char32_t c : text) {
    if (kOpen.find(c) != std::u32string_view::npos) {
      ++depth;
    } else if (kClose.find(c) != std::u32string_view::npos) {
      depth = std::max(depth - 1, 0);
    } else if (depth == 0) {
      out.push_back(c);
    }
  }
  for (auto remark : kRemarks)
    if (out.find(remark) != std::u32string::npos) return {};
  return out;
}

// Replaces characters one for one, so a piece keeps its length.
std::u32string Folded(std::u32string text, const FoldTable& fold) {
  for (char32_t& c : text)
    if (auto it = fold.find(c); it != fold.end()) c = it->second;
  return text;
}

// OpenCC converts many pieces at once, one per line.
std::string Flat(std::string s) {
  // A newline inside a piece would spread it over two lines. The results would then no longer be
  // one per piece, and every later read through "at" would be shifted.
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// The marks count only when they line up piece by piece with the text.
bool Aligned(const PoemText& poem, const std::vector<std::u32string>& original) {
  // A piece whose length changed through conversion or a cut note, or a paragraph that was
  // dropped, makes the poem lose all of its marks.
  if (poem.marks.size() != poem.pieces.size() || original.size() != poem.pieces.size())
    return false;
  for (std::size_t q = 0; q < poem.pieces.size(); ++q)
    if (poem.pieces[q].size() != original[q].size() ||
        poem.marks[q].size() != poem.pieces[q].size())
      return false;
  return true;
}

using StrainsById = std::unordered_map<std::string, std::vector<std::string>>;

Result<StrainsById> ReadStrains(const fs::path& path) {
  auto text = ReadWholeFile(path);
  if (!text) return Failure{"cannot read the tone marks " + path.string()};
  auto records = ParseCorpusJson(*text);
  if (!records) return Failure{path.string() + ": " + records.error()};
  StrainsById strains;
  // When an id appears twice, emplace keeps the first entry's marks.
  for (auto& r : *records) strains.emplace(std::move(r.id), std::move(r.paragraphs));
  return strains;
}

}  // namespace

Result<std::vector<PoemText>> ReadPoemTexts(const CorpusFile& file, const ChineseConverter& t2s,
                                            const FoldTable& fold) {
  auto text = ReadWholeFile(file.poems);
  if (!text) return Failure{"cannot read " + file.poems.string()};
  auto records = ParseCorpusJson(*text);
  if (!records) return Failure{file.poems.string() + ": " + records.error()};
  StrainsById strains;
  if (file.strains) {
    auto read = ReadStrains(*file.strains);
    if (!read) return Failure{read.error()};
    strains = std::move(*read);
  }

  // The loop below reads "simple" in exactly this order (author, title or tune, then each
  // paragraph), so both loops must stay in step entry for entry.
  std::vector<std::string> pieces;
  for (auto& p : *records) {
    pieces.push_back(Flat(p.author));
    pieces.push_back(Flat(p.title.empty() ? p.tune : p.title));
    for (auto& para : p.paragraphs) pieces.push_back(Flat(para));
  }
  const std::vector<std::string> simple = t2s.ConvertAll(pieces);
  const Credit& credit = file.credit;
  std::vector<PoemText> poems;
  poems.reserve(records->size());
  std::size_t at = 0;
  for (auto& p : *records) {
    PoemText& poem = poems.emplace_back();
    // An empty converted author falls back to the credit's author.
    poem.author = simple[at].empty() ? std::string(credit.author) : simple[at];
    ++at;
    // A record with neither a title nor a tune gets the title prefix alone.
    poem.title = std::string(credit.titlePrefix) + simple[at++];
    poem.hanDynasty =
        credit.titlePrefix == std::string_view("楚辞·") && HanDynastyChuciPoet(poem.author);
    std::vector<std::u32string> original;
    for (const std::string& para : p.paragraphs) {
      // The unconverted split is used only to check alignment.
      Segments(FromUtf8Lenient(para), original);
      Segments(Folded(WithoutNotes(FromUtf8Lenient(simple[at++])), fold), poem.pieces);
      // Two paragraphs of two pieces each give {2, 4}. A paragraph dropped as a remark repeats the
      // previous end.
      poem.paragraphEnds.push_back(poem.pieces.size());
    }
    if (auto it = strains.find(p.id); it != strains.end())
      for (auto& para : it->second) Segments(FromUtf8Lenient(para), poem.marks);
    // Files without a marks path reach this point with no marks, so their poems always leave it
    // with marks empty.
    if (!Aligned(poem, original)) poem.marks.clear();
  }
  return poems;
}

}  // namespace cangtou::poemsvc

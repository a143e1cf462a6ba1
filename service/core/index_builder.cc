#include "service/core/index_builder.h"

#include <bzlib.h>
#include <iconv.h>
#include <opencc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "service/core/corpus_json.h"
#include "service/core/index_format.h"
#include "service/core/meaning_builder.h"
#include "service/core/rhyme.h"
#include "service/core/utf8.h"

namespace cangtou::poemsvc {
namespace {

namespace fs = std::filesystem;
namespace fmt = format;

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return std::move(s).str();
}

// A Unihan file, plain or bzip2-compressed (as Debian ships it).
std::optional<std::string> ReadUnihan(const fs::path& dir, const std::string& name) {
  if (auto plain = ReadFile(dir / name)) return plain;
  FILE* f = std::fopen((dir / (name + ".bz2")).c_str(), "rb");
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
  BZ2_bzReadClose(&bzerr, bz);
  std::fclose(f);
  if (!ok) return std::nullopt;
  return out;
}

std::vector<char32_t> DecodeUtf8(std::string_view s) {
  const std::u32string decoded = FromUtf8Lenient(s);  // the one checked decoder
  return {decoded.begin(), decoded.end()};
}

bool IsHan(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

// A character's component written alone (冂, 宀, 扌 …). In a 5- or
// 7-character piece it is an editor's note on how a character is written
// (从女在宀下) or a character the transcription lost, never verse; and it is
// never the standard form a variant folds to (坰 is not 冂).
bool IsComponent(char32_t c) {
  static constexpr std::u32string_view kComponents =
      U"亻冫冖讠勹匚匸刂卩阝廴冂凵彐彳忄扌氵犭纟艹辶宀灬礻衤钅饣疒癶罒爫牜攵亠丬丶丿乛亅";
  return kComponents.find(c) != std::u32string_view::npos;
}

template <typename Piece>
bool HoldsComponent(const Piece& piece) {
  return std::any_of(piece.begin(), piece.end(), IsComponent);
}

// GBK <-> Unicode for every double-byte character, from glibc's converter.
struct GbkTables {
  std::vector<std::uint32_t> toUnicode = std::vector<std::uint32_t>(fmt::kSlotCount, 0);
  std::unordered_map<char32_t, std::uint16_t> fromUnicode;

  bool Load(std::string* error) {
    iconv_t cd = iconv_open("UTF-32LE", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return Fail(error, "iconv has no GBK");
    for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
      const std::uint16_t code = fmt::GbkOfSlot(slot);
      if ((code & 0xFF) == 0x7F) continue;
      char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      unsigned char out[8];
      char* ip = in;
      char* op = reinterpret_cast<char*>(out);
      std::size_t il = 2, ol = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0 || ol != 4)
        continue;
      const char32_t cp = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
      if (cp >= 0xE000 && cp <= 0xF8FF) continue;  // user-defined area: no real character
      toUnicode[slot] = cp;
      fromUnicode.emplace(cp, code);
    }
    iconv_close(cd);
    return true;
  }
  std::uint16_t Gbk(char32_t cp) const {
    auto it = fromUnicode.find(cp);
    return it == fromUnicode.end() ? 0 : it->second;
  }
};

class OpenCC {
 public:
  explicit OpenCC(const char* config) : od_(opencc_open(config)) {}
  ~OpenCC() {
    if (ok()) opencc_close(od_);
  }
  OpenCC(const OpenCC&) = delete;
  OpenCC& operator=(const OpenCC&) = delete;
  bool ok() const { return od_ != reinterpret_cast<opencc_t>(-1); }
  std::string Convert(std::string_view s) const {
    char* out = opencc_convert_utf8(od_, s.data(), s.size());
    if (!out) return std::string(s);
    std::string r(out);
    opencc_convert_utf8_free(out);
    return r;
  }
  // Converts many pieces with one call; pieces must not hold '\n'.
  std::vector<std::string> ConvertAll(const std::vector<std::string>& pieces) const {
    std::string joined;
    for (const auto& p : pieces) {
      joined += p;
      joined += '\n';
    }
    const std::string out = Convert(joined);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\n') {
        parts.push_back(out.substr(start, i - start));
        start = i + 1;
      }
    }
    if (parts.size() != pieces.size()) {  // never expected; convert one by one
      parts.clear();
      for (const auto& p : pieces) parts.push_back(Convert(p));
    }
    return parts;
  }

 private:
  opencc_t od_;
};

struct Unihan {
  std::unordered_map<char32_t, std::string> mandarin;  // first reading
  std::unordered_map<char32_t, std::vector<char32_t>> variants;
  std::unordered_map<char32_t, std::vector<char32_t>> semantic;

  bool Load(const fs::path& dir, std::string* error) {
    auto readings = ReadUnihan(dir, "Unihan_Readings.txt");
    if (!readings) return Fail(error, "cannot read Unihan_Readings.txt(.bz2) in " + dir.string());
    auto vars = ReadUnihan(dir, "Unihan_Variants.txt");
    ForEach(*readings, [&](char32_t cp, std::string_view field, std::string_view value) {
      if (field == "kMandarin") mandarin[cp] = std::string(value.substr(0, value.find(' ')));
    });
    if (vars) {
      // Other writings of the same character are forms to look it up by;
      // same-meaning variants (他 for 她) are another word, so they only lend
      // their lines to be adapted.
      Collect(*vars, {"kSimplifiedVariant", "kTraditionalVariant", "kZVariant"}, variants);
      Collect(*vars, {"kSemanticVariant", "kSpecializedSemanticVariant"}, semantic);
    }
    return true;
  }

  static void Collect(std::string_view text, std::initializer_list<std::string_view> fields,
                      std::unordered_map<char32_t, std::vector<char32_t>>& out) {
    for (std::string_view wanted : fields) {
      ForEach(text, [&](char32_t cp, std::string_view field, std::string_view value) {
        if (field != wanted) return;
        std::size_t i = 0;
        while ((i = value.find("U+", i)) != std::string_view::npos) {
          i += 2;
          char32_t v = 0;
          for (; i < value.size(); ++i) {
            const char h = value[i];
            const int d = h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            if (d < 0) break;
            v = v * 16 + static_cast<char32_t>(d);
          }
          if (v && v != cp) out[cp].push_back(v);
        }
      });
    }
  }

  template <typename F>
  static void ForEach(std::string_view text, F f) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      pos = end + 1;
      if (!line.starts_with("U+")) continue;
      const auto t1 = line.find('\t');
      const auto t2 = line.find('\t', t1 + 1);
      if (t1 == std::string_view::npos || t2 == std::string_view::npos) continue;
      const char32_t cp =
          static_cast<char32_t>(std::stoul(std::string(line.substr(2, t1 - 2)), nullptr, 16));
      f(cp, line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1));
    }
  }
};

// The Han blocks a typed character or a fold may come from.
constexpr std::pair<char32_t, char32_t> kHanRanges[] = {{0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
                                                        {0xF900, 0xFAFF},   {0x20000, 0x2A6DF},
                                                        {0x2A700, 0x2EBEF}, {0x30000, 0x3134F}};

// Author and title strings, each stored once.
class Strings {
 public:
  Strings() { blob_.push_back('\0'); }  // offset 0 is ""
  std::uint32_t Add(const std::string& s) {
    auto [it, fresh] = offsets_.emplace(s, 0);
    if (fresh) {
      it->second = static_cast<std::uint32_t>(blob_.size());
      blob_.insert(blob_.end(), s.begin(), s.end());
      blob_.push_back('\0');
    }
    return it->second;
  }
  const std::vector<char>& blob() const { return blob_; }

 private:
  std::unordered_map<std::string, std::uint32_t> offsets_;
  std::vector<char> blob_;
};

bool IsBreak(char32_t c) {
  return c == U'，' || c == U'。' || c == U'！' || c == U'？' || c == U'；';
}

// The pieces between the breaks of a paragraph, empty ones dropped.
void Segments(const std::vector<char32_t>& text, std::vector<std::vector<char32_t>>& out) {
  std::vector<char32_t> cur;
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
std::vector<char32_t> WithoutNotes(const std::vector<char32_t>& text) {
  static constexpr std::u32string_view kOpen = U"（([【〔", kClose = U"）)]】〕";
  static constexpr std::u32string_view kRemarks[] = {U"按：", U"案：", U"注：", U"校：",
                                                     U"题：", U"題：", U"原注", U"一作"};
  std::vector<char32_t> out;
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
  const std::u32string_view rest(out.data(), out.size());
  for (auto remark : kRemarks)
    if (rest.find(remark) != std::u32string_view::npos) return {};
  return out;
}

// Where a line's tones come from: its own 平/仄 marks where the corpus has
// them, else its characters' (kUnknown where neither says).
using Marks = std::array<Tone, 7>;

Tone MarkOf(char32_t c) {
  return c == U'平' ? Tone::kLevel : c == U'仄' ? Tone::kOblique : Tone::kUnknown;
}

// Regulated verse wants the 2nd and 4th (and 4th and 6th) characters to
// differ in tone, no three level tones at the end, and no lone level tone
// in a line ending level (孤平). An unknown or either-way tone fits both.
bool RegulatedPattern(const Marks& m, int n) {
  const int o = n - 5;  // 7-character lines carry two characters in front
  auto level = [&](int k) { return m[static_cast<std::size_t>(k)] == Tone::kLevel; };
  auto oblique = [&](int k) { return m[static_cast<std::size_t>(k)] == Tone::kOblique; };
  auto same = [&](int a, int b) { return (level(a) && level(b)) || (oblique(a) && oblique(b)); };
  if (same(o + 1, o + 3)) return false;
  if (n == 7 && same(1, 3)) return false;
  if (level(n - 1) && level(n - 2) && level(n - 3)) return false;
  if (level(n - 1) && level(o + 1) && oblique(o) && oblique(o + 2)) return false;
  return true;
}

std::vector<fs::path> CorpusFiles(const fs::path& dir, const std::string& prefix) {
  std::vector<std::pair<long, fs::path>> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".json")) continue;
    const std::string num = name.substr(prefix.size(), name.size() - prefix.size() - 5);
    if (num.empty() || num.find_first_not_of("0123456789") != std::string::npos) continue;
    files.emplace_back(std::stol(num), e.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<fs::path> out;
  for (auto& f : files) out.push_back(f.second);
  return out;
}

std::string VersionOf(const fs::path& packageDir) {
  auto json = ReadFile(packageDir / "package.json");
  if (!json) return "unknown";
  auto key = json->find("\"version\"");
  if (key == std::string::npos) return "unknown";
  auto q1 = json->find('"', json->find(':', key));
  auto q2 = json->find('"', q1 + 1);
  if (q1 == std::string::npos || q2 == std::string::npos) return "unknown";
  auto name = json->find("\"name\"");
  std::string pkg = "corpus";
  if (name != std::string::npos) {
    auto n1 = json->find('"', json->find(':', name));
    auto n2 = json->find('"', n1 + 1);
    if (n1 != std::string::npos && n2 != std::string::npos) pkg = json->substr(n1 + 1, n2 - n1 - 1);
  }
  return pkg + " " + json->substr(q1 + 1, q2 - q1 - 1);
}

// The collections besides the shi, taken after them (so a line they share
// with a shi stays credited to the shi): 5- and 7-character lines only.
struct Collection {
  const char* dir;          // under dist/
  const char* file;         // one file, or "" for every .json in dir
  const char* dynasty;      // as credited
  const char* author;       // when the records name none
  const char* titlePrefix;  // e.g. "诗经·"
};
constexpr Collection kCollections[] = {
    {"songci", "", "宋", "佚名", ""},
    {"wudaishici/huajianji", "", "五代", "佚名", ""},
    {"wudaishici/nantang", "poetrys.json", "五代", "佚名", ""},
    {"yuanqu", "yuanqu.json", "元", "佚名", ""},
    {"shijing", "shijing.json", "先秦", "佚名", "诗经·"},
    {"chuci", "chuci.json", "先秦", "屈原", "楚辞·"},
    {"nalanxingde", "", "清", "纳兰性德", ""},
    {"caocaoshiji", "caocao.json", "汉", "曹操", ""},
};
// Among the Chu ci, the poets after the Warring States.
bool HanDynastyChuciPoet(std::string_view author) {
  for (std::string_view a : {"王褒", "刘向", "王逸", "东方朔", "贾谊", "淮南小山", "庄忌"})
    if (author == a) return true;
  return false;
}

std::vector<fs::path> CollectionFiles(const fs::path& dist, const Collection& c) {
  const fs::path dir = dist / c.dir;
  if (*c.file)
    return fs::exists(dir / c.file) ? std::vector<fs::path>{dir / c.file} : std::vector<fs::path>{};
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.ends_with(".json") && !name.starts_with("author")) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// How a poem is credited: dynasty, and the author and title a record lacks.
struct Credit {
  std::string_view dynasty, author, titlePrefix;
};

// The character vectors are trained on the commonest characters only: the
// rest are too rare to place, and the counts stay a dense square.
constexpr int kVocabulary = 4096;
constexpr std::size_t kParagraphsPerDocument = 4;  // a stanza: about eight lines
constexpr std::uint64_t kMeaningSeed = 20240601;
constexpr int kTopicRounds = 12;
constexpr std::size_t kTopicSample = 200000;

// The lines of one length, in the order they were found.
struct LineSet {
  int length = 5;
  std::unordered_map<std::string, std::uint32_t> numberOf;  // GBK text -> line number
  std::vector<std::uint32_t> poemOf;
  std::vector<Marks> marks;
  std::string text;  // length * 2 bytes per line, GBK
  std::uint32_t shiLines = 0;
  std::vector<std::uint32_t> classes;  // filled by Write: posting class per line

  std::uint32_t size() const { return static_cast<std::uint32_t>(poemOf.size()); }
  std::uint16_t CodeAt(std::uint32_t line, int k) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) +
                    std::size_t{line} * static_cast<std::size_t>(length) * 2 +
                    static_cast<std::size_t>(2 * k);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  }
};

// One poem's text, ready to be cut into lines.
struct PoemText {
  std::string author, title;
  std::vector<std::vector<char32_t>> pieces;  // simplified and folded
  std::vector<std::vector<char32_t>> marks;   // the 平/仄 marks piece by piece, when they line up
};

class Builder {
 public:
  Builder(const GbkTables& gbk, const Unihan& unihan, const OpenCC& t2s, const OpenCC& s2t,
          std::unordered_map<char32_t, char32_t> fold)
      : gbk_(gbk),
        unihan_(unihan),
        t2s_(t2s),
        s2t_(s2t),
        fold_(std::move(fold)),
        toneCounts_(fmt::kSlotCount) {
    lines_[0].length = 5;
    lines_[1].length = 7;
    for (auto& set : lines_) set.numberOf.reserve(1 << 20);
  }

  // A file of poems; marks (the shi's 平/仄) from strainsPath when given.
  bool AddFile(const fs::path& poemsPath, const fs::path* strainsPath, const Credit& credit,
               IndexStats& stats, std::string* error) {
    auto text = ReadFile(poemsPath);
    if (!text) return Fail(error, "cannot read " + poemsPath.string());
    auto poems = ParseCorpusJson(*text);
    if (!poems) return Fail(error, poemsPath.string() + ": " + poems.error());
    std::unordered_map<std::string, std::vector<std::string>> strains;
    if (strainsPath)
      if (auto st = ReadFile(*strainsPath))
        if (auto recs = ParseCorpusJson(*st))
          for (auto& r : *recs) strains.emplace(std::move(r.id), std::move(r.paragraphs));
    ++stats.files;

    std::vector<std::string> pieces;
    for (auto& p : *poems) {
      pieces.push_back(Flat(p.author));
      pieces.push_back(Flat(p.title.empty() ? p.tune : p.title));
      for (auto& para : p.paragraphs) pieces.push_back(Flat(para));
    }
    const std::vector<std::string> simple = t2s_.ConvertAll(pieces);
    std::size_t at = 0;
    const std::uint32_t dynasty = strings_.Add(std::string(credit.dynasty));
    const std::uint32_t hanDynasty = strings_.Add("汉");
    for (auto& p : *poems) {
      ++stats.poems;
      PoemText poem;
      poem.author = simple[at].empty() ? std::string(credit.author) : simple[at];
      ++at;
      poem.title = std::string(credit.titlePrefix) + simple[at++];
      std::vector<std::vector<char32_t>> original;
      for (std::size_t j = 0; j < p.paragraphs.size(); ++j) {
        const auto raw = DecodeUtf8(p.paragraphs[j]);
        Segments(raw, original);
        Segments(Fold(WithoutNotes(DecodeUtf8(simple[at++]))), poem.pieces);
        AddDocument(poem.pieces, j);
      }
      AddDocument(poem.pieces, SIZE_MAX);
      if (auto it = strains.find(p.id); it != strains.end())
        for (auto& para : it->second) Segments(DecodeUtf8(para), poem.marks);
      if (!Aligned(poem, original)) poem.marks.clear();
      stats.markedPoems += !poem.marks.empty();
      const bool hanPoet =
          credit.titlePrefix == std::string_view("楚辞·") && HanDynastyChuciPoet(poem.author);
      if (!AddPoem(poem, hanPoet ? hanDynasty : dynasty, stats, error)) return false;
    }
    return true;
  }

  // Everything found so far came from the shi.
  void EndOfShi() {
    for (auto& set : lines_) set.shiLines = set.size();
  }

  bool Write(const std::string& outPath, const std::string& version, IndexStats& stats,
             std::string* error) {
    const std::vector<fmt::CharInfo> info = CharInfos();
    const Meaning meaning = TrainMeaning();
    ClassifyLines(info, meaning, stats);
    Sections s;
    PostingLists(s);
    for (int l = 0; l < 2; ++l) s.filler[l] = SortedClasses(lines_[l]);
    for (int l = 0; l < 2; ++l) s.poemOf[l] = lines_[l].poemOf;
    for (const auto& p : poems_) s.poems.push_back({p.author, p.title, p.dynasty});
    s.info = info;
    s.forms = NameForms();
    s.donors = Donors();
    s.vectorOf = meaning.rowOf;
    s.vectors = meaning.rows;
    s.meanLine = meaning.meanLine;
    s.topics = meaning.topics;
    stats.lines5 = lines_[0].size();
    stats.lines7 = lines_[1].size();
    stats.shiLines5 = lines_[0].shiLines;
    stats.shiLines7 = lines_[1].shiLines;
    stats.creditedPoems = static_cast<std::uint32_t>(poems_.size());
    return WriteFile(outPath, version, s, stats, error);
  }

 private:
  struct PoemRecordTemp {
    std::uint32_t author, title, dynasty;
  };

  // The index's sections, gathered before they are written.
  struct Sections {
    std::vector<std::uint32_t> starts, postings, listStart{0};
    std::array<std::vector<std::uint32_t>, 2> filler, poemOf;
    std::vector<fmt::PoemRecord> poems;
    std::vector<fmt::CharInfo> info;
    std::vector<fmt::NameForm> forms;
    std::vector<std::uint16_t> donors;
    std::vector<std::uint16_t> vectorOf;
    std::vector<float> vectors, meanLine, topics;
  };

  struct Meaning {
    std::vector<std::uint16_t> rowOf;  // per slot, 0 = none
    std::vector<float> rows;           // row 0 all zeros
    std::vector<float> meanLine;
    std::vector<float> topics;
  };

  static std::string Flat(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
  }

  std::vector<char32_t> Fold(std::vector<char32_t> text) const {
    for (char32_t& c : text)
      if (auto it = fold_.find(c); it != fold_.end()) c = it->second;
    return text;
  }

  // The marks count only when they line up piece by piece with the text.
  static bool Aligned(const PoemText& poem, const std::vector<std::vector<char32_t>>& original) {
    if (poem.marks.size() != poem.pieces.size() || original.size() != poem.pieces.size())
      return false;
    for (std::size_t q = 0; q < poem.pieces.size(); ++q)
      if (poem.pieces[q].size() != original[q].size() ||
          poem.marks[q].size() != poem.pieces[q].size())
        return false;
    return true;
  }

  // The distinct characters of a stanza, for the character vectors: called
  // after each paragraph, a stanza closes every kParagraphsPerDocument of
  // them and at the poem's end (paragraph SIZE_MAX).
  void AddDocument(const std::vector<std::vector<char32_t>>& pieces, std::size_t paragraph) {
    const bool close = paragraph == SIZE_MAX || (paragraph + 1) % kParagraphsPerDocument == 0;
    if (!close) return;
    const std::size_t from = documentFrom_;
    documentFrom_ = paragraph == SIZE_MAX ? 0 : pieces.size();
    if (from >= pieces.size()) return;
    std::vector<std::uint16_t> slots;
    for (std::size_t q = from; q < pieces.size(); ++q)
      for (char32_t c : pieces[q])
        if (const std::uint16_t g = HanGbk(c))
          slots.push_back(static_cast<std::uint16_t>(fmt::SlotOfGbk(g)));
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    if (slots.size() < 2) return;
    documents_.insert(documents_.end(), slots.begin(), slots.end());
    documentEnds_.push_back(documents_.size());
  }

  bool AddPoem(const PoemText& poem, std::uint32_t dynasty, IndexStats& stats, std::string* error) {
    std::uint32_t poemId = UINT32_MAX;
    for (std::size_t q = 0; q < poem.pieces.size(); ++q) {
      const auto& piece = poem.pieces[q];
      Marks marks{};
      std::array<std::uint16_t, 7> codes{};
      bool allGbk = true;
      for (std::size_t i = 0; i < piece.size(); ++i) {
        const std::uint16_t g = HanGbk(piece[i]);
        const Tone mark = poem.marks.empty() ? Tone::kUnknown : MarkOf(poem.marks[q][i]);
        if (g && mark != Tone::kUnknown)
          ++toneCounts_[static_cast<std::size_t>(fmt::SlotOfGbk(g))][mark == Tone::kLevel ? 0 : 1];
        allGbk = allGbk && g;
        if (i < codes.size()) {
          codes[i] = g;
          marks[i] = mark;
        }
      }
      if (piece.size() != 5 && piece.size() != 7) continue;
      if (!allGbk) {
        ++stats.droppedNotGbk;
        continue;
      }
      if (HoldsComponent(piece)) {
        ++stats.droppedComponents;
        continue;
      }
      LineSet& set = lines_[piece.size() == 5 ? 0 : 1];
      std::string key(piece.size() * 2, '\0');
      for (std::size_t i = 0; i < piece.size(); ++i) {
        key[2 * i] = static_cast<char>(codes[i] >> 8);
        key[2 * i + 1] = static_cast<char>(codes[i] & 0xFF);
      }
      auto [it, fresh] = set.numberOf.emplace(std::move(key), 0);
      if (!fresh) continue;
      if (set.size() >= fmt::kMaxLines) return Fail(error, "too many lines for the index");
      if (poemId == UINT32_MAX) {
        poemId = static_cast<std::uint32_t>(poems_.size());
        poems_.push_back({strings_.Add(poem.author), strings_.Add(poem.title), dynasty});
      }
      it->second = set.size();
      set.poemOf.push_back(poemId);
      set.marks.push_back(marks);
      set.text.append(it->first);
    }
    return true;
  }

  std::vector<fmt::CharInfo> CharInfos() const {
    std::vector<fmt::CharInfo> info(fmt::kSlotCount, fmt::CharInfo{0, 0});
    for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
      const char32_t cp = gbk_.toUnicode[static_cast<std::size_t>(slot)];
      if (!cp || !IsHan(cp)) continue;
      std::string_view pinyin;
      if (auto it = unihan_.mandarin.find(cp); it != unihan_.mandarin.end()) pinyin = it->second;
      info[static_cast<std::size_t>(slot)].rhyme =
          static_cast<std::uint8_t>(RhymeClassOfPinyin(pinyin));
      const auto [level, oblique] = toneCounts_[static_cast<std::size_t>(slot)];
      info[static_cast<std::size_t>(slot)].tone =
          static_cast<std::uint8_t>(ToneFromMarks(level, oblique, MandarinToneOfPinyin(pinyin)));
    }
    return info;
  }

  // Character vectors for the kVocabulary characters found in most stanzas;
  // the mean line vector; the topics as clusters of a sample of lines.
  Meaning TrainMeaning() const {
    std::vector<std::uint32_t> frequency(fmt::kSlotCount, 0);
    for (std::uint16_t slot : documents_) ++frequency[slot];
    std::vector<int> bySlot(fmt::kSlotCount);
    std::iota(bySlot.begin(), bySlot.end(), 0);
    std::stable_sort(bySlot.begin(), bySlot.end(), [&](int a, int b) {
      return frequency[static_cast<std::size_t>(a)] > frequency[static_cast<std::size_t>(b)];
    });
    std::vector<int> idOf(fmt::kSlotCount, -1);
    int vocab = 0;
    for (int slot : bySlot) {
      if (vocab == kVocabulary || frequency[static_cast<std::size_t>(slot)] < 2) break;
      idOf[static_cast<std::size_t>(slot)] = vocab++;
    }
    Cooccurrence counts(vocab);
    std::vector<int> ids;
    std::size_t from = 0;
    for (std::size_t end : documentEnds_) {
      ids.clear();
      for (std::size_t k = from; k < end; ++k)
        if (const int id = idOf[documents_[k]]; id >= 0) ids.push_back(id);
      counts.AddDocument(ids);
      from = end;
    }
    const std::vector<float> trained = TrainCharVectors(counts, fmt::kDimensions, kMeaningSeed);

    Meaning m;
    m.rowOf.assign(fmt::kSlotCount, 0);
    m.rows.assign(fmt::kDimensions, 0.f);  // row 0: no vector
    for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
      const int id = idOf[static_cast<std::size_t>(slot)];
      if (id < 0) continue;
      m.rowOf[static_cast<std::size_t>(slot)] =
          static_cast<std::uint16_t>(m.rows.size() / fmt::kDimensions);
      m.rows.insert(m.rows.end(), trained.begin() + id * fmt::kDimensions,
                    trained.begin() + (id + 1) * fmt::kDimensions);
    }

    // The mean of all lines' normalised sums, then a sample of centred lines
    // to cluster.
    std::vector<double> mean(fmt::kDimensions, 0.0);
    std::uint64_t lineTotal = 0;
    for (const LineSet& set : lines_)
      for (std::uint32_t line = 0; line < set.size(); ++line) {
        const auto v = SummedLine(m, set, line);
        for (int d = 0; d < fmt::kDimensions; ++d)
          mean[static_cast<std::size_t>(d)] += v[static_cast<std::size_t>(d)];
        ++lineTotal;
      }
    m.meanLine.resize(fmt::kDimensions);
    for (int d = 0; d < fmt::kDimensions; ++d)
      m.meanLine[static_cast<std::size_t>(d)] =
          lineTotal ? static_cast<float>(mean[static_cast<std::size_t>(d)] /
                                         static_cast<double>(lineTotal))
                    : 0.f;
    std::vector<float> sample;
    const std::uint64_t step = std::max<std::uint64_t>(1, lineTotal / kTopicSample);
    std::uint64_t k = 0;
    for (const LineSet& set : lines_)
      for (std::uint32_t line = 0; line < set.size(); ++line)
        if (k++ % step == 0) {
          const auto v = CentredLine(m, set, line);
          sample.insert(sample.end(), v.begin(), v.end());
        }
    m.topics =
        ClusterCentres(sample, fmt::kDimensions, fmt::kTopicCount, kTopicRounds, kMeaningSeed);
    return m;
  }

  using Vector = std::array<float, fmt::kDimensions>;

  static Vector SummedLine(const Meaning& m, const LineSet& set, std::uint32_t line) {
    Vector v{};
    for (int k = 0; k < set.length; ++k) {
      const int slot = fmt::SlotOfGbk(set.CodeAt(line, k));
      const float* row =
          m.rows.data() + std::size_t{m.rowOf[static_cast<std::size_t>(slot)]} * fmt::kDimensions;
      for (int d = 0; d < fmt::kDimensions; ++d) v[static_cast<std::size_t>(d)] += row[d];
    }
    Normalise(v);
    return v;
  }

  static Vector CentredLine(const Meaning& m, const LineSet& set, std::uint32_t line) {
    Vector v = SummedLine(m, set, line);
    for (int d = 0; d < fmt::kDimensions; ++d)
      v[static_cast<std::size_t>(d)] -= m.meanLine[static_cast<std::size_t>(d)];
    Normalise(v);
    return v;
  }

  static void Normalise(Vector& v) {
    double n = 0;
    for (float x : v) n += static_cast<double>(x) * x;
    if (n < 1e-12) return;
    const float inv = static_cast<float>(1 / std::sqrt(n));
    for (float& x : v) x *= inv;
  }

  // Each line's posting class: regulated or not, its end's and 2nd
  // character's tones, its topic, its end's rhyme class.
  void ClassifyLines(const std::vector<fmt::CharInfo>& info, const Meaning& meaning,
                     IndexStats& stats) {
    for (LineSet& set : lines_) {
      const int n = set.length;
      set.classes.resize(set.size());
      for (std::uint32_t line = 0; line < set.size(); ++line) {
        // The characters' own tones, the system the composer's checks and
        // a reader's ear share; the line's marks decide only where a
        // character is read both ways.
        Marks m = set.marks[line];
        for (int k = 0; k < n; ++k) {
          const auto own = static_cast<Tone>(
              info[static_cast<std::size_t>(fmt::SlotOfGbk(set.CodeAt(line, k)))].tone);
          auto& t = m[static_cast<std::size_t>(k)];
          if (own == Tone::kLevel || own == Tone::kOblique || t == Tone::kUnknown) t = own;
        }
        const bool regulated = RegulatedPattern(m, n);
        (n == 5 ? stats.regulated5 : stats.regulated7) += regulated;
        const fmt::CharInfo end =
            info[static_cast<std::size_t>(fmt::SlotOfGbk(set.CodeAt(line, n - 1)))];
        const fmt::LineClass c{
            .regulated = regulated,
            .obliqueEnd = m[static_cast<std::size_t>(n - 1)] == Tone::kOblique,
            .secondOblique = m[1] == Tone::kOblique,
            .topic = NearestCentre(meaning.topics, CentredLine(meaning, set, line)),
            .rhyme = end.rhyme};
        set.classes[line] = fmt::MakePosting(line, c);
      }
    }
  }

  static std::vector<std::uint32_t> SortedClasses(const LineSet& set) {
    std::vector<std::uint32_t> sorted = set.classes;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

  // Per list, every character's postings sorted by class and line, and
  // where each character's run starts.
  void PostingLists(Sections& s) const {
    for (int list = 0; list < fmt::kListCount; ++list) {
      const auto key = fmt::kLists[list];
      const LineSet& set = lines_[key.lineLength == 5 ? 0 : 1];
      std::vector<std::uint64_t> entries;
      entries.reserve(set.size());
      for (std::uint32_t line = 0; line < set.size(); ++line) {
        const int slot = fmt::SlotOfGbk(set.CodeAt(line, key.position));
        entries.push_back(std::uint64_t(slot) << 32 | set.classes[line]);
      }
      std::sort(entries.begin(), entries.end());
      std::size_t e = 0;
      for (int slot = 0; slot <= fmt::kSlotCount; ++slot) {
        while (e < entries.size() && static_cast<int>(entries[e] >> 32) < slot) ++e;
        s.starts.push_back(static_cast<std::uint32_t>(e));
      }
      for (auto v : entries) s.postings.push_back(static_cast<std::uint32_t>(v));
      s.listStart.push_back(static_cast<std::uint32_t>(s.postings.size()));
    }
  }

  bool WriteFile(const std::string& outPath, const std::string& version, const Sections& s,
                 IndexStats& stats, std::string* error) const {
    fmt::Header h{};
    std::memcpy(h.magic, fmt::kMagic, sizeof h.magic);
    h.formatVersion = fmt::kFormatVersion;
    h.headerSize = sizeof h;
    std::snprintf(h.corpusVersion, sizeof h.corpusVersion, "%s", version.c_str());
    for (int l = 0; l < 2; ++l) {
      h.lineCount[l] = lines_[l].size();
      h.shiLineCount[l] = lines_[l].shiLines;
    }
    h.poemCount = static_cast<std::uint32_t>(s.poems.size());
    h.nameFormCount = static_cast<std::uint32_t>(s.forms.size());

    struct Part {
      const void* data;
      std::size_t size;
    };
    auto bytes = [](const auto& v) { return Part{v.data(), v.size() * sizeof(*v.data())}; };
    const Part parts[fmt::kSectionCount] = {
        bytes(lines_[0].text), bytes(lines_[1].text), bytes(s.poemOf[0]),     bytes(s.poemOf[1]),
        bytes(s.starts),       bytes(s.postings),     bytes(s.listStart),     bytes(s.filler[0]),
        bytes(s.filler[1]),    bytes(s.poems),        bytes(strings_.blob()), bytes(s.info),
        bytes(gbk_.toUnicode), bytes(s.forms),        bytes(s.donors),        bytes(s.vectorOf),
        bytes(s.vectors),      bytes(s.meanLine),     bytes(s.topics)};
    std::uint64_t offset = (sizeof h + 7) / 8 * 8;
    for (int i = 0; i < fmt::kSectionCount; ++i) {
      h.sections[i] = {offset, parts[i].size};
      offset = (offset + parts[i].size + 7) / 8 * 8;
    }

    const std::string tmp = outPath + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return Fail(error, "cannot write " + tmp + ": " + std::strerror(errno));
    bool ok = std::fwrite(&h, sizeof h, 1, f) == 1;
    std::uint64_t written = sizeof h;
    static const char zeros[8] = {};
    for (int i = 0; ok && i < fmt::kSectionCount; ++i) {
      const std::uint64_t pad = h.sections[i].offset - written;
      ok = std::fwrite(zeros, 1, pad, f) == pad;
      if (ok && parts[i].size)
        ok = std::fwrite(parts[i].data, 1, parts[i].size, f) == parts[i].size;
      written = h.sections[i].offset + parts[i].size;
    }
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
      std::remove(tmp.c_str());
      return Fail(error, "write error on " + tmp);
    }
    std::error_code ec;
    fs::rename(tmp, outPath, ec);
    if (ec) return Fail(error, "cannot rename " + tmp + ": " + ec.message());
    stats.bytes = written;
    return true;
  }

  std::uint16_t HanGbk(char32_t cp) const { return IsHan(cp) ? gbk_.Gbk(cp) : 0; }

  static char32_t Single(const std::vector<char32_t>& v) { return v.size() == 1 ? v[0] : 0; }

  // For every character, up to kDonorCount others whose lines may be
  // adapted to it: its same-meaning variants, then the characters read with
  // the same Mandarin syllable and tone (so the line's sound and rhyme
  // survive the change), the ones with the most lines first.
  std::vector<std::uint16_t> Donors() const {
    std::vector<std::uint32_t> lineCount(fmt::kSlotCount, 0);
    for (const LineSet& set : lines_) {
      const int n = set.length;
      for (std::uint32_t line = 0; line < set.size(); ++line)
        for (int k : {0, n / 2, n - 1})
          ++lineCount[static_cast<std::size_t>(fmt::SlotOfGbk(set.CodeAt(line, k)))];
    }
    std::unordered_map<std::string, std::vector<int>> bySyllable;
    for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
      const char32_t cp = gbk_.toUnicode[static_cast<std::size_t>(slot)];
      if (!cp || !IsHan(cp) || !lineCount[static_cast<std::size_t>(slot)]) continue;
      if (auto it = unihan_.mandarin.find(cp); it != unihan_.mandarin.end())
        bySyllable[it->second].push_back(slot);
    }
    for (auto& [syllable, slots] : bySyllable)
      std::stable_sort(slots.begin(), slots.end(), [&](int a, int b) {
        return lineCount[static_cast<std::size_t>(a)] > lineCount[static_cast<std::size_t>(b)];
      });
    std::vector<std::uint16_t> out(std::size_t{fmt::kSlotCount} * fmt::kDonorCount, 0);
    for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
      const char32_t cp = gbk_.toUnicode[static_cast<std::size_t>(slot)];
      if (!cp || !IsHan(cp)) continue;
      std::uint16_t* d = out.data() + static_cast<std::size_t>(slot) * fmt::kDonorCount;
      int n = 0;
      auto add = [&](int from) {
        const std::uint16_t g = fmt::GbkOfSlot(from);
        if (n < fmt::kDonorCount && from != slot && lineCount[static_cast<std::size_t>(from)] &&
            std::find(d, d + n, g) == d + n)
          d[n++] = g;
      };
      if (auto it = unihan_.semantic.find(cp); it != unihan_.semantic.end())
        for (char32_t v : it->second)
          if (const std::uint16_t g = HanGbk(v)) add(fmt::SlotOfGbk(g));
      if (auto it = unihan_.mandarin.find(cp); it != unihan_.mandarin.end())
        if (auto same = bySyllable.find(it->second); same != bySyllable.end())
          for (int other : same->second) add(other);
    }
    return out;
  }

  // For every Han code point with a GBK form: the form the corpus files it
  // under (its OpenCC simplified form, as the lines were converted) and
  // other forms to try (itself, its traditional form, Unihan variants, the
  // standard form its lines were folded to).
  std::vector<fmt::NameForm> NameForms() const {
    std::vector<char32_t> cps;
    std::vector<std::string> pieces;
    for (auto [lo, hi] : kHanRanges)
      for (char32_t c = lo; c <= hi; ++c) {
        cps.push_back(c);
        pieces.push_back(ToUtf8(std::u32string(1, c)));
      }
    const auto simple = t2s_.ConvertAll(pieces);
    const auto traditional = s2t_.ConvertAll(pieces);
    std::vector<fmt::NameForm> out;
    for (std::size_t i = 0; i < cps.size(); ++i) {
      const char32_t cp = cps[i];
      std::vector<char32_t> cand = {Single(DecodeUtf8(simple[i])), cp,
                                    Single(DecodeUtf8(traditional[i]))};
      auto addVariants = [&](char32_t c) {
        if (auto it = unihan_.variants.find(c); it != unihan_.variants.end())
          cand.insert(cand.end(), it->second.begin(), it->second.end());
      };
      addVariants(cp);
      if (cand[0]) addVariants(cand[0]);
      for (char32_t c : {cp, cand[0]})
        if (auto it = fold_.find(c); it != fold_.end()) cand.push_back(it->second);
      fmt::NameForm f{cp, 0, {0, 0, 0}};
      int nv = 0;
      for (char32_t c : cand) {
        const std::uint16_t g = c ? HanGbk(c) : 0;
        if (!g) continue;
        if (!f.primary) {
          f.primary = g;
        } else if (g != f.primary && nv < 3 &&
                   std::find(f.variants, f.variants + nv, g) == f.variants + nv) {
          f.variants[nv++] = g;
        }
      }
      if (f.primary) out.push_back(f);
    }
    return out;
  }

  const GbkTables& gbk_;
  const Unihan& unihan_;
  const OpenCC& t2s_;
  const OpenCC& s2t_;
  const std::unordered_map<char32_t, char32_t> fold_;
  std::vector<std::array<std::uint32_t, 2>> toneCounts_;
  std::array<LineSet, 2> lines_;
  std::vector<PoemRecordTemp> poems_;
  Strings strings_;
  std::vector<std::uint16_t> documents_;  // the slots of each stanza, back to back
  std::vector<std::size_t> documentEnds_;
  std::size_t documentFrom_ = 0;  // the first piece of the open stanza
};

bool InGb2312(std::uint16_t gbk) {
  const int lead = gbk >> 8, trail = gbk & 0xFF;
  return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

// Variant and old forms a modern reader stumbles over (隠 歳 髙 毎 鐡 …),
// each to the standard form in GB2312 where one exists: OpenCC's Taiwan,
// Hong Kong and Japanese variant tables, then Unihan's variant fields, then
// a short table of our own for the commonest forms those miss.
std::unordered_map<char32_t, char32_t> FoldTable(const GbkTables& gbk, const Unihan& unihan,
                                                 const OpenCC& t2s, std::string* error) {
  OpenCC tw2s("tw2s.json"), hk2s("hk2s.json"), jp2t("jp2t.json");
  std::unordered_map<char32_t, char32_t> fold;
  if (!tw2s.ok() || !hk2s.ok() || !jp2t.ok()) {
    Fail(error, "OpenCC cannot load tw2s.json / hk2s.json / jp2t.json");
    return fold;
  }
  auto standard = [&](char32_t c) {
    const std::uint16_t g = IsHan(c) ? gbk.Gbk(c) : 0;
    return g && InGb2312(g);
  };
  std::vector<char32_t> cps;
  std::vector<std::string> pieces;
  for (auto [lo, hi] : kHanRanges)
    for (char32_t c = lo; c <= hi; ++c)
      if (!standard(c)) {
        cps.push_back(c);
        pieces.push_back(ToUtf8(std::u32string(1, c)));
      }
  const auto viaTw = tw2s.ConvertAll(pieces), viaHk = hk2s.ConvertAll(pieces);
  const auto viaJp = t2s.ConvertAll(jp2t.ConvertAll(pieces));
  std::vector<std::string> unihanPieces;
  std::vector<std::size_t> unihanOf;
  for (std::size_t i = 0; i < cps.size(); ++i)
    for (const auto* table : {&unihan.variants, &unihan.semantic})
      if (auto it = table->find(cps[i]); it != table->end())
        for (char32_t v : it->second) {
          unihanPieces.push_back(ToUtf8(std::u32string(1, v)));
          unihanOf.push_back(i);
        }
  const auto viaUnihan = t2s.ConvertAll(unihanPieces);
  auto offer = [&](std::size_t i, const std::string& form) {
    const auto decoded = DecodeUtf8(form);
    if (decoded.size() == 1 && decoded[0] != cps[i] && standard(decoded[0]) &&
        !IsComponent(decoded[0]))
      fold.emplace(cps[i], decoded[0]);
  };
  for (std::size_t i = 0; i < cps.size(); ++i) {
    offer(i, viaTw[i]);
    offer(i, viaHk[i]);
    offer(i, viaJp[i]);
  }
  for (std::size_t k = 0; k < unihanPieces.size(); ++k) offer(unihanOf[k], viaUnihan[k]);
  // Variant forms common in the verse that none of those tables fold, each
  // the same word as its standard form (环珮 is 环佩, 殷懃 is 殷勤).
  static constexpr std::u32string_view kMore[] = {
      U"鬰郁", U"鶑莺", U"谿溪", U"珮佩", U"嬾懒", U"歛敛", U"懃勤", U"慇殷", U"鳯凤", U"踈疏",
      U"潄漱", U"俛俯", U"褭袅", U"毬球", U"巵卮", U"崄险", U"虀齑", U"斲斫", U"斵斫", U"髴佛",
      U"飖摇", U"鲙脍", U"槃盘", U"筿筱", U"秪只", U"秖只", U"悮误", U"邉边", U"蜺霓", U"逈迥",
      U"笻筇", U"蔕蒂", U"搆构", U"姪侄", U"纒缠", U"蠧蠹", U"罏垆", U"羇羁", U"逺远", U"啣衔",
      U"朞期", U"藂丛", U"漥洼", U"顇悴", U"桮杯", U"驩欢", U"瓌瑰", U"寖浸"};
  for (std::u32string_view pair : kMore)
    if (!standard(pair[0]) && standard(pair[1])) fold.emplace(pair[0], pair[1]);
  return fold;
}

}  // namespace

Result<IndexStats> BuildVerseIndex(const IndexSources& sources, const std::string& outPath) {
  IndexStats st;
  std::string why;
  const fs::path root = sources.corpusDir;
  const fs::path dist = root / "dist";
  const fs::path poemsDir = dist / "quantangshi";
  const fs::path strainsDir = dist / "strains" / "json";
  auto tang = CorpusFiles(poemsDir, "poet.tang.");
  auto song = CorpusFiles(poemsDir, "poet.song.");
  if (tang.empty() && song.empty())
    return Failure{"no poet.tang.*.json or poet.song.*.json under " + poemsDir.string()};

  GbkTables gbk;
  if (!gbk.Load(&why)) return Failure{why};
  Unihan unihan;
  if (!unihan.Load(sources.unihanDir, &why)) return Failure{why};
  OpenCC t2s("t2s.json"), s2t("s2t.json");
  if (!t2s.ok() || !s2t.ok()) return Failure{"OpenCC cannot load t2s.json / s2t.json"};
  auto fold = FoldTable(gbk, unihan, t2s, &why);
  if (!why.empty()) return Failure{why};

  Builder b(gbk, unihan, t2s, s2t, std::move(fold));
  for (const auto& f : tang) {
    const fs::path strains = strainsDir / f.filename();
    if (!b.AddFile(f, &strains, {"唐", "佚名", ""}, st, &why)) return Failure{why};
  }
  for (const auto& f : song) {
    const fs::path strains = strainsDir / f.filename();
    if (!b.AddFile(f, &strains, {"宋", "佚名", ""}, st, &why)) return Failure{why};
  }
  b.EndOfShi();
  for (const Collection& c : kCollections)
    for (const auto& f : CollectionFiles(dist, c))
      if (!b.AddFile(f, nullptr, {c.dynasty, c.author, c.titlePrefix}, st, &why))
        return Failure{why};
  const std::string version =
      sources.corpusVersion.empty() ? VersionOf(root) : sources.corpusVersion;
  if (!b.Write(outPath, version, st, &why)) return Failure{why};
  return st;
}

}  // namespace cangtou::poemsvc

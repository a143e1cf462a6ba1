#include "service/core/index_builder.h"

#include <bzlib.h>
#include <iconv.h>
#include <opencc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "service/core/corpus_json.h"
#include "service/core/index_format.h"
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
  std::vector<char32_t> out;
  out.reserve(s.size() / 3 + 1);
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + static_cast<std::size_t>(n) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(n);
  }
  return out;
}



bool IsHan(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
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

struct LineTemp {
  std::uint32_t poem;
  std::array<std::uint8_t, 7> marks;  // 0 none, 1 level, 2 oblique
};

struct PoemTemp {
  std::uint32_t author, title, dynasty;
};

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

// Regulated verse wants the 2nd and 4th (and 4th and 6th) characters to
// differ in tone, no three level tones at the end, and no lone level tone
// in a line ending level (孤平).
bool RegulatedPattern(const std::uint8_t* m, int n) {
  const int o = n - 5;  // 7-character lines carry two characters in front
  if (m[o + 1] == m[o + 3]) return false;
  if (n == 7 && m[1] == m[3]) return false;
  if (m[n - 1] == 1 && m[n - 2] == 1 && m[n - 3] == 1) return false;
  if (m[n - 1] == 1 && m[o + 1] == 1 && m[o] == 2 && m[o + 2] == 2) return false;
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

class Builder {
 public:
  Builder(const GbkTables& gbk, const Unihan& unihan, const OpenCC& t2s, const OpenCC& s2t)
      : gbk_(gbk), unihan_(unihan), t2s_(t2s), s2t_(s2t), toneCounts_(fmt::kSlotCount) {
    for (auto& l : lineOf_) l.reserve(1 << 20);
  }

  bool AddFile(const fs::path& poemsPath, const fs::path& strainsPath, std::string_view dynasty,
               IndexStats& stats, std::string* error) {
    auto text = ReadFile(poemsPath);
    if (!text) return Fail(error, "cannot read " + poemsPath.string());
    std::string why;
    auto poems = ParseCorpusJson(*text, &why);
    if (!poems) return Fail(error, poemsPath.string() + ": " + why);
    std::unordered_map<std::string, std::vector<std::string>> strains;
    if (auto st = ReadFile(strainsPath)) {
      if (auto recs = ParseCorpusJson(*st, &why))
        for (auto& r : *recs) strains.emplace(std::move(r.id), std::move(r.paragraphs));
    }
    ++stats.files;

    std::vector<std::string> pieces;
    for (auto& p : *poems) {
      pieces.push_back(Flat(p.author));
      pieces.push_back(Flat(p.title));
      for (auto& para : p.paragraphs) pieces.push_back(Flat(para));
    }
    const std::vector<std::string> simple = t2s_.ConvertAll(pieces);
    std::size_t at = 0;
    const std::uint32_t dyn = strings_.Add(std::string(dynasty));
    std::vector<std::vector<char32_t>> segT, segS, segM;
    for (auto& p : *poems) {
      ++stats.poems;
      const std::string& author = simple[at++];
      const std::string& title = simple[at++];
      segT.clear();
      segS.clear();
      segM.clear();
      for (std::size_t j = 0; j < p.paragraphs.size(); ++j) {
        Segments(DecodeUtf8(p.paragraphs[j]), segT);
        Segments(DecodeUtf8(simple[at++]), segS);
      }
      if (auto it = strains.find(p.id); it != strains.end())
        for (auto& para : it->second) Segments(DecodeUtf8(para), segM);
      bool aligned = segM.size() == segS.size() && segT.size() == segS.size();
      for (std::size_t q = 0; aligned && q < segS.size(); ++q)
        aligned = segS[q].size() == segT[q].size() && segM[q].size() == segS[q].size();
      stats.markedPoems += aligned && !segS.empty();

      std::uint32_t poemId = UINT32_MAX;
      for (std::size_t q = 0; q < segS.size(); ++q) {
        const auto& seg = segS[q];
        std::array<std::uint16_t, 7> codes{};
        std::array<std::uint8_t, 7> marks{};
        bool ok = seg.size() == 5 || seg.size() == 7;
        bool allGbk = true;
        for (std::size_t i = 0; i < seg.size(); ++i) {
          const std::uint16_t g = IsHan(seg[i]) ? gbk_.Gbk(seg[i]) : 0;
          const std::uint8_t mark = aligned ? MarkOf(segM[q][i]) : 0;
          if (g && mark) ++toneCounts_[fmt::SlotOfGbk(g)][mark - 1];
          if (!g) allGbk = false;
          if (ok && i < 7) {
            codes[i] = g;
            marks[i] = mark;
          }
        }
        if (!ok) continue;
        if (!allGbk) {
          ++stats.droppedNotGbk;
          continue;
        }
        const int l = seg.size() == 5 ? 0 : 1;
        std::string key(seg.size() * 2, '\0');
        for (std::size_t i = 0; i < seg.size(); ++i) {
          key[2 * i] = static_cast<char>(codes[i] >> 8);
          key[2 * i + 1] = static_cast<char>(codes[i] & 0xFF);
        }
        auto [it, fresh] = lineOf_[l].emplace(std::move(key), 0);
        if (!fresh) continue;
        if (lines_[l].size() >= fmt::kMaxLines) return Fail(error, "too many lines for the index");
        if (poemId == UINT32_MAX) {
          poemId = static_cast<std::uint32_t>(poems_.size());
          poems_.push_back({strings_.Add(author), strings_.Add(title), dyn});
        }
        it->second = static_cast<std::uint32_t>(lines_[l].size());
        lines_[l].push_back({poemId, marks});
        text_[l].append(it->first);
      }
    }
    return true;
  }

  bool Write(const std::string& outPath, const std::string& version, IndexStats& stats,
             std::string* error) {
    std::vector<fmt::CharInfo> info(fmt::kSlotCount, fmt::CharInfo{0, 0});
    for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
      const char32_t cp = gbk_.toUnicode[slot];
      if (!cp || !IsHan(cp)) continue;
      std::string_view pinyin;
      if (auto it = unihan_.mandarin.find(cp); it != unihan_.mandarin.end()) pinyin = it->second;
      info[slot].rhyme = static_cast<std::uint8_t>(RhymeClassOfPinyin(pinyin));
      const auto [level, oblique] = toneCounts_[slot];
      Tone t = level > oblique   ? Tone::kLevel
               : oblique > level ? Tone::kOblique
                                 : MandarinToneOfPinyin(pinyin);
      info[slot].tone = static_cast<std::uint8_t>(t);
    }

    // Postings per list, then per character, sorted by class and line.
    std::vector<std::uint32_t> starts, postings, listStart{0};
    std::array<std::vector<std::uint32_t>, 2> filler;
    for (int l = 0; l < 2; ++l) {
      const int n = l == 0 ? 5 : 7;
      std::vector<std::uint32_t> classed(lines_[l].size());
      for (std::uint32_t i = 0; i < lines_[l].size(); ++i) {
        std::uint8_t m[7];
        const LineTemp& lt = lines_[l][i];
        for (int k = 0; k < n; ++k) {
          const std::uint16_t g = CodeAt(l, i, k);
          m[k] = lt.marks[k] ? lt.marks[k] : (info[fmt::SlotOfGbk(g)].tone == 1 ? 1 : 2);
        }
        const bool regulated = RegulatedPattern(m, n);
        (l == 0 ? stats.regulated5 : stats.regulated7) += regulated;
        // The end is classed by the character's own tone and rhyme, the
        // system the composer and its checks share.
        const fmt::CharInfo end = info[fmt::SlotOfGbk(CodeAt(l, i, n - 1))];
        classed[i] = fmt::MakePosting(i, regulated, end.tone != 1, end.rhyme);
      }
      // The filler sample: up to 2048 lines of every class, spread evenly.
      std::vector<std::uint32_t> sorted = classed;
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t b = 0; b < sorted.size();) {
        std::size_t e = b;
        while (e < sorted.size() &&
               (sorted[e] >> fmt::kRhymeShift) == (sorted[b] >> fmt::kRhymeShift))
          ++e;
        const std::size_t count = e - b, take = std::min<std::size_t>(count, 2048);
        for (std::size_t k = 0; k < take; ++k) filler[l].push_back(sorted[b + k * count / take]);
        b = e;
      }
      classedAll_[l] = std::move(classed);
    }
    for (int list = 0; list < fmt::kListCount; ++list) {
      const auto key = fmt::kLists[list];
      const int l = key.lineLength == 5 ? 0 : 1;
      std::vector<std::uint64_t> entries;
      entries.reserve(lines_[l].size());
      for (std::uint32_t i = 0; i < lines_[l].size(); ++i) {
        const int slot = fmt::SlotOfGbk(CodeAt(l, i, key.position));
        entries.push_back(std::uint64_t(slot) << 32 | classedAll_[l][i]);
      }
      std::sort(entries.begin(), entries.end());
      std::size_t e = 0;
      for (int slot = 0; slot <= fmt::kSlotCount; ++slot) {
        while (e < entries.size() && static_cast<int>(entries[e] >> 32) < slot) ++e;
        starts.push_back(static_cast<std::uint32_t>(e));
      }
      for (auto v : entries) postings.push_back(static_cast<std::uint32_t>(v));
      listStart.push_back(static_cast<std::uint32_t>(postings.size()));
    }

    std::vector<fmt::NameForm> forms = NameForms();
    std::vector<std::uint16_t> donors = Donors();

    fmt::Header h{};
    std::memcpy(h.magic, fmt::kMagic, sizeof h.magic);
    h.formatVersion = fmt::kFormatVersion;
    h.headerSize = sizeof h;
    std::snprintf(h.corpusVersion, sizeof h.corpusVersion, "%s", version.c_str());
    h.lineCount[0] = static_cast<std::uint32_t>(lines_[0].size());
    h.lineCount[1] = static_cast<std::uint32_t>(lines_[1].size());
    h.poemCount = static_cast<std::uint32_t>(poems_.size());
    h.nameFormCount = static_cast<std::uint32_t>(forms.size());
    stats.lines5 = h.lineCount[0];
    stats.lines7 = h.lineCount[1];
    stats.creditedPoems = h.poemCount;

    std::vector<std::uint32_t> poemOf[2];
    for (int l = 0; l < 2; ++l)
      for (const auto& lt : lines_[l]) poemOf[l].push_back(lt.poem);
    std::vector<fmt::PoemRecord> poems;
    for (const auto& p : poems_) poems.push_back({p.author, p.title, p.dynasty});

    struct Part {
      const void* data;
      std::size_t size;
    };
    auto bytes = [](const auto& v) { return Part{v.data(), v.size() * sizeof(*v.data())}; };
    const Part parts[fmt::kSectionCount] = {{text_[0].data(), text_[0].size()},
                                            {text_[1].data(), text_[1].size()},
                                            bytes(poemOf[0]),
                                            bytes(poemOf[1]),
                                            bytes(starts),
                                            bytes(postings),
                                            bytes(listStart),
                                            bytes(filler[0]),
                                            bytes(filler[1]),
                                            bytes(poems),
                                            bytes(strings_.blob()),
                                            bytes(info),
                                            bytes(gbk_.toUnicode),
                                            bytes(forms),
                                            bytes(donors)};
    std::uint64_t offset = (sizeof h + 7) / 8 * 8;
    for (int s = 0; s < fmt::kSectionCount; ++s) {
      h.sections[s] = {offset, parts[s].size};
      offset = (offset + parts[s].size + 7) / 8 * 8;
    }

    const std::string tmp = outPath + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return Fail(error, "cannot write " + tmp + ": " + std::strerror(errno));
    bool ok = std::fwrite(&h, sizeof h, 1, f) == 1;
    std::uint64_t written = sizeof h;
    static const char zeros[8] = {};
    for (int s = 0; ok && s < fmt::kSectionCount; ++s) {
      ok = std::fwrite(zeros, 1, h.sections[s].offset - written, f) ==
           h.sections[s].offset - written;
      if (ok && parts[s].size)
        ok = std::fwrite(parts[s].data, 1, parts[s].size, f) == parts[s].size;
      written = h.sections[s].offset + parts[s].size;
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

 private:
  static std::string Flat(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
  }
  static std::uint8_t MarkOf(char32_t c) { return c == U'平' ? 1 : c == U'仄' ? 2 : 0; }

  std::uint16_t CodeAt(int l, std::uint32_t line, int k) const {
    const std::size_t n = l == 0 ? 5 : 7;
    const auto* p = reinterpret_cast<const unsigned char*>(text_[l].data()) + line * n * 2 + 2 * k;
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  }

  std::uint16_t HanGbk(char32_t cp) const { return IsHan(cp) ? gbk_.Gbk(cp) : 0; }

  static char32_t Single(const std::vector<char32_t>& v) { return v.size() == 1 ? v[0] : 0; }

  // For every character, up to kDonorCount others whose lines may be
  // adapted to it: its same-meaning variants, then the characters read with
  // the same Mandarin syllable and tone (so the line's sound and rhyme
  // survive the change), the ones with the most lines first.
  std::vector<std::uint16_t> Donors() const {
    std::vector<std::uint32_t> lineCount(fmt::kSlotCount, 0);
    for (int l = 0; l < 2; ++l) {
      const int n = l == 0 ? 5 : 7;
      for (std::uint32_t i = 0; i < lines_[l].size(); ++i)
        for (int k : {0, n / 2, n - 1}) ++lineCount[fmt::SlotOfGbk(CodeAt(l, i, k))];
    }
    std::unordered_map<std::string, std::vector<int>> bySyllable;
    for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
      const char32_t cp = gbk_.toUnicode[slot];
      if (!cp || !IsHan(cp) || !lineCount[slot]) continue;
      if (auto it = unihan_.mandarin.find(cp); it != unihan_.mandarin.end())
        bySyllable[it->second].push_back(slot);
    }
    for (auto& [syllable, slots] : bySyllable)
      std::stable_sort(slots.begin(), slots.end(),
                       [&](int a, int b) { return lineCount[a] > lineCount[b]; });
    std::vector<std::uint16_t> out(std::size_t{fmt::kSlotCount} * fmt::kDonorCount, 0);
    for (int slot = 0; slot < fmt::kSlotCount; ++slot) {
      const char32_t cp = gbk_.toUnicode[slot];
      if (!cp || !IsHan(cp)) continue;
      std::uint16_t* d =
          out.data() + std::size_t{static_cast<std::size_t>(slot)} * fmt::kDonorCount;
      int n = 0;
      auto add = [&](int from) {
        const std::uint16_t g = fmt::GbkOfSlot(from);
        if (n < fmt::kDonorCount && from != slot && lineCount[from] &&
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
  // other forms to try (itself, its traditional form, Unihan variants).
  std::vector<fmt::NameForm> NameForms() const {
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xF900, 0xFAFF},
        {0x20000, 0x2A6DF}, {0x2A700, 0x2EBEF}, {0x30000, 0x3134F}};
    std::vector<char32_t> cps;
    std::vector<std::string> pieces;
    for (auto [lo, hi] : kRanges)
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
  std::vector<std::array<std::uint32_t, 2>> toneCounts_;
  std::array<std::unordered_map<std::string, std::uint32_t>, 2> lineOf_;
  std::array<std::vector<LineTemp>, 2> lines_;
  std::array<std::string, 2> text_;
  std::array<std::vector<std::uint32_t>, 2> classedAll_;
  std::vector<PoemTemp> poems_;
  Strings strings_;
};

}  // namespace

bool BuildVerseIndex(const IndexSources& sources, const std::string& outPath, IndexStats* stats,
                     std::string* error) {
  IndexStats local;
  IndexStats& st = stats ? *stats : local;
  const fs::path root = sources.corpusDir;
  const fs::path poemsDir = root / "dist" / "quantangshi";
  const fs::path strainsDir = root / "dist" / "strains" / "json";
  auto tang = CorpusFiles(poemsDir, "poet.tang.");
  auto song = CorpusFiles(poemsDir, "poet.song.");
  if (tang.empty() && song.empty())
    return Fail(error, "no poet.tang.*.json or poet.song.*.json under " + poemsDir.string());

  GbkTables gbk;
  if (!gbk.Load(error)) return false;
  Unihan unihan;
  if (!unihan.Load(sources.unihanDir, error)) return false;
  OpenCC t2s("t2s.json"), s2t("s2t.json");
  if (!t2s.ok() || !s2t.ok()) return Fail(error, "OpenCC cannot load t2s.json / s2t.json");

  Builder b(gbk, unihan, t2s, s2t);
  for (const auto& f : tang)
    if (!b.AddFile(f, strainsDir / f.filename(), "唐", st, error)) return false;
  for (const auto& f : song)
    if (!b.AddFile(f, strainsDir / f.filename(), "宋", st, error)) return false;
  const std::string version =
      sources.corpusVersion.empty() ? VersionOf(root) : sources.corpusVersion;
  return b.Write(outPath, version, st, error);
}

}  // namespace cangtou::poemsvc

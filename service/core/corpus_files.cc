/*
 * Lists the corpus package's files to index, in a fixed order, and reads the package's name and
 * version. CorpusFiles takes the Tang shi files, then the Song shi files, each sorted by its
 * number and paired with a marks path of the same filename under dist/strains/json. It then takes
 * each collection of kCollections in table order; their files get no marks path. A directory that
 * cannot be opened yields no files instead of an exception, since the iterators are built with an
 * error_code. CorpusVersion finds its two values by plain text search rather than by parsing the
 * JSON.
 */
#include "service/core/corpus_files.h"

#include <algorithm>
#include <utility>

#include "service/core/read_file.h"

namespace cangtou::poemsvc {
namespace {

namespace fs = std::filesystem;

// <prefix><number>.json in dir, by number.
std::vector<fs::path> NumberedFiles(const fs::path& dir, const std::string& prefix) {
  // Pairs of number and path, so the sort goes by numeric value: poet.tang.9.json comes before
  // poet.tang.10.json, which string order would put after it.
  std::vector<std::pair<long, fs::path>> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".json")) continue;
    // The 5 is the length of ".json": with the prefix "poet.tang." (10 characters),
    // "poet.tang.12.json" (17 characters) gives substr(10, 2), which is "12".
    const std::string num = name.substr(prefix.size(), name.size() - prefix.size() - 5);
    // Only all-digit numbers pass, so std::stol is never handed a letter.
    if (num.empty() || num.find_first_not_of("0123456789") != std::string::npos) continue;
    files.emplace_back(std::stol(num), e.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<fs::path> out;
  for (auto& f : files) out.push_back(f.second);
  return out;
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
// The table's order is the order these collections are indexed in.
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

std::vector<fs::path> CollectionFiles(const fs::path& dist, const Collection& c) {
  const fs::path dir = dist / c.dir;
  // A named file that does not exist gives the collection no files at all.
  if (*c.file)
    return fs::exists(dir / c.file) ? std::vector<fs::path>{dir / c.file} : std::vector<fs::path>{};
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    // Every .json file is taken except those whose names begin with "author". Sorting by path
    // makes the order the same on every run, because directory_iterator promises no order.
    if (name.ends_with(".json") && !name.starts_with("author")) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

Result<std::vector<CorpusFile>> CorpusFiles(const fs::path& packageDir) {
  const fs::path dist = packageDir / "dist";
  const fs::path poemsDir = dist / "quantangshi";
  const fs::path strainsDir = dist / "strains" / "json";
  const auto tang = NumberedFiles(poemsDir, "poet.tang.");
  const auto song = NumberedFiles(poemsDir, "poet.song.");
  // Only the shi are required; a package without any of the other collections still succeeds.
  if (tang.empty() && song.empty())
    return Failure{"no poet.tang.*.json or poet.song.*.json under " + poemsDir.string()};
  std::vector<CorpusFile> files;
  for (const auto& f : tang)
    files.push_back({f, strainsDir / f.filename(), {"唐", "佚名", ""}, true});
  for (const auto& f : song)
    files.push_back({f, strainsDir / f.filename(), {"宋", "佚名", ""}, true});
  for (const Collection& c : kCollections)
    for (const auto& f : CollectionFiles(dist, c))
      files.push_back({f, std::nullopt, {c.dynasty, c.author, c.titlePrefix}, false});
  return files;
}

// Takes the first "version" key anywhere in the file and the text between the first two quotes
// after its colon. For example, {"name": "poems", "version": "2.1.0"} gives "poems 2.1.0".
std::string CorpusVersion(const fs::path& packageDir) {
  auto json = ReadWholeFile(packageDir / "package.json");
  if (!json) return "unknown";
  auto key = json->find("\"version\"");
  if (key == std::string::npos) return "unknown";
  auto q1 = json->find('"', json->find(':', key));
  auto q2 = json->find('"', q1 + 1);
  if (q1 == std::string::npos || q2 == std::string::npos) return "unknown";
  auto name = json->find("\"name\"");
  // Without a readable "name" value, the version is shown as "corpus <version>".
  std::string pkg = "corpus";
  if (name != std::string::npos) {
    auto n1 = json->find('"', json->find(':', name));
    auto n2 = json->find('"', n1 + 1);
    if (n1 != std::string::npos && n2 != std::string::npos) pkg = json->substr(n1 + 1, n2 - n1 - 1);
  }
  return pkg + " " + json->substr(q1 + 1, q2 - q1 - 1);
}

// An exact match against the seven names. A different spelling, such as a traditional form that
// conversion left unchanged, gives false.
bool HanDynastyChuciPoet(std::string_view author) {
  for (std::string_view a : {"王褒", "刘向", "王逸", "东方朔", "贾谊", "淮南小山", "庄忌"})
    if (author == a) return true;
  return false;
}

}  // namespace cangtou::poemsvc

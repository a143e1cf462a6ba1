#include "text/find_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/ascii.h"
#include "text/codec.h"
#include "text/events.h"
#include "text/primitives.h"

namespace cangtou {
namespace {

enum class Filter { kFiles, kFolders };

// Case-insensitive order for the enumeration, raw bytes breaking ties so the
// order is stable whatever the directory's own order.
bool EnumerationLess(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(ToLowerAscii(a[i]));
    const auto y = static_cast<unsigned char>(ToLowerAscii(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool SpelledInGbk(const std::string& utf8Name) {
  return GbkToUtf8String(Utf8ToGbk(utf8Name)) == utf8Name;
}

// The names in one folder that match a pattern and pass the filter, taken in
// one go: the stand-in for a platform enumeration started with a path pattern.
std::vector<Text> Enumerate(const Text& pathPattern, Filter filter) {
  std::vector<Text> names;
  const std::string path = GbkToUtf8String(pathPattern);
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const Text pattern = Utf8ToGbk(slash == std::string::npos ? path : path.substr(slash + 1));
  if (pattern.empty()) return names;

  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // A name that is not valid UTF-8 has no GBK spelling that leads back to
    // it: listed, it could not be opened (or would open another file).
    if (!SpelledInGbk(name)) continue;
    struct stat st {};
    const std::string full = folder + name;
    if (::stat(full.c_str(), &st) != 0) continue;  // a dangling link is neither
    const bool isFolder = S_ISDIR(st.st_mode);
    if ((filter == Filter::kFolders) != isFolder) continue;
    if (!WildcardMatch(pattern, Utf8ToGbk(name))) continue;
    found.push_back(name);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), EnumerationLess);
  names.reserve(found.size());
  for (const auto& name : found) names.push_back(Utf8ToGbk(name));
  return names;
}

// Splits a text into characters: one byte, or two for a byte >= 0x80.
std::vector<std::string_view> Characters(const Text& t) {
  std::vector<std::string_view> chars;
  const auto v = t.view();
  for (std::size_t p = 0; p < v.size();) {
    const std::size_t n = (t.byte(p) >= 0x80 && p + 1 < v.size()) ? 2 : 1;
    chars.push_back(v.substr(p, n));
    p += n;
  }
  return chars;
}

// Only an ASCII letter has another case here: a two-byte character whose
// second byte is a letter ("丄" 81 41) is not the one whose second byte is
// that letter's other case ("乤" 81 61).
bool SameCharacter(std::string_view a, std::string_view b) {
  return a.size() == 1 ? EqualsIgnoringAsciiCase(a, b) : a == b;
}

}  // namespace

bool WildcardMatch(const Text& pattern, const Text& name) {
  // "*.*" matches every name, dotted or not, as the platform's search does.
  if (pattern == "*.*") return true;
  const auto p = Characters(pattern);
  const auto n = Characters(name);
  std::size_t i = 0, j = 0, star = std::string_view::npos, resume = 0;
  while (j < n.size()) {
    if (i < p.size() && (p[i] == "?" || (p[i] != "*" && SameCharacter(p[i], n[j])))) {
      ++i;
      ++j;
    } else if (i < p.size() && p[i] == "*") {
      star = i++;
      resume = j;
    } else if (star != std::string_view::npos) {
      i = star + 1;
      j = ++resume;
    } else {
      return false;
    }
  }
  while (i < p.size() && p[i] == "*") ++i;
  return i == p.size();
}

int FindFiles(const Text& folder, const Text& patterns, TextArray& output,
              const FindFilesOptions& options) {
  if (!options.recursive) Clear(output);
  Text dir = folder;
  if (dir.empty() || dir.view().back() != '/') dir += "/";

  const TextArray list = SplitText(patterns, "|");
  for (const Text& pattern : list) {
    for (const Text& name : Enumerate(dir + pattern, Filter::kFiles)) {
      Append(output, options.withPath ? dir + name : name);
      PumpMessages();
    }
  }
  if (options.sorted) SortTextArray(output);
  if (options.recursive) {
    for (const Text& name : Enumerate(dir + "*.*", Filter::kFolders)) {
      if (name == "." || name == "..") continue;
      FindFiles(dir + name, patterns, output, options);
      PumpMessages();
    }
  }
  return Count(output);
}

void SortTextArray(TextArray& array) {
  const std::vector<Text> working = std::move(array.items());
  Clear(array);
  for (const Text& x : working) {
    const int n = Count(array);
    if (n == 0) {
      InsertAt(array, 1, x);
    } else if (CompareText(x, array[n]) >= 0) {
      InsertAt(array, n + 1, x);
    } else if (CompareText(x, array[1]) <= 0) {
      InsertAt(array, 1, x);
    } else {
      int low = 1, high = n, mid = (low + high) / 2;
      while (high - low >= 2) {
        if (x == array[mid]) break;
        if (CompareText(x, array[mid]) < 0) {
          high = mid;
        } else {
          low = mid;
        }
        mid = (low + high) / 2;
      }
      InsertAt(array, CompareText(x, array[mid]) <= 0 ? mid : mid + 1, x);
    }
  }
}

}  // namespace cangtou

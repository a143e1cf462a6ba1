/*
 * Reads the corpus JSON by recursive descent over a string_view, using one cursor i_ that every
 * method advances. Document expects a top-level array of objects. Object sends the keys id,
 * author, title and rhythmic to string fields, and sends the text arrays into paragraphs; any
 * other value goes through Skip, which checks its shape and then discards it. String decodes
 * escapes into UTF-8. A failure travels up as false or nullopt, and error keeps the reason first
 * given together with its byte offset; ParseCorpusJson turns that reason into a Failure.
 */
#include "service/core/corpus_json.h"

#include "service/core/utf8.h"

#include <cctype>
#include <cstdint>
#include <optional>

namespace cangtou::poemsvc {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  // "[]" gives an empty vector. A trailing comma, as in [{},], fails because the loop then expects
  // another '{'.
  std::optional<std::vector<CorpusRecord>> Document() {
    std::vector<CorpusRecord> out;
    Space();
    if (!Eat('[')) return Fail("expected [");
    Space();
    if (Eat(']')) return Finish(std::move(out));
    for (;;) {
      CorpusRecord rec;
      if (!Object(rec)) return std::nullopt;
      out.push_back(std::move(rec));
      Space();
      if (Eat(',')) continue;
      if (Eat(']')) return Finish(std::move(out));
      return Fail("expected , or ]");
    }
  }

  // Set only once, so later Fail calls made while unwinding cannot overwrite the first and most
  // precise reason.
  std::string error;

 private:
  // Returns nullopt_t so that Document can return Fail(...) directly; the bool methods use
  // "Fail(...), false" instead.
  std::nullopt_t Fail(const char* why) {
    if (error.empty()) error = "offset " + std::to_string(i_) + ": " + why;
    return std::nullopt;
  }
  std::optional<std::vector<CorpusRecord>> Finish(std::vector<CorpusRecord> out) {
    Space();
    if (i_ != s_.size()) return Fail("trailing data");
    return out;
  }
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
      ++i_;
  }
  bool Eat(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }

  bool Object(CorpusRecord& rec) {
    Space();
    if (!Eat('{')) return Fail("expected {"), false;
    Space();
    if (Eat('}')) return true;
    for (;;) {
      Space();
      std::string key;
      if (!String(key)) return false;
      Space();
      if (!Eat(':')) return Fail("expected :"), false;
      Space();
      std::string* field = key == "id"         ? &rec.id
                           : key == "author"   ? &rec.author
                           : key == "title"    ? &rec.title
                           : key == "rhythmic" ? &rec.tune
                                               : nullptr;
      // The collections name a poem's text differently; "notes" (modern
      // commentary) is none of these and is skipped.
      const bool lines =
          key == "paragraphs" || key == "content" || key == "para" || key == "strains";
      // A known key whose value is not a string, such as "id": 7, is skipped and leaves the field
      // empty. A repeated key overwrites the field, because String clears its output first.
      if (field && Peek() == '"') {
        if (!String(*field)) return false;
      } else if (lines && Peek() == '[') {
        // Every text key appends to the same vector, so a record that has both "paragraphs" and
        // "strains" keeps the two concatenated.
        if (!StringArray(rec.paragraphs)) return false;
      } else if (!Skip(0)) {
        return false;
      }
      Space();
      if (Eat(',')) continue;
      if (Eat('}')) return true;
      return Fail("expected , or }"), false;
    }
  }

  // Returns '\0' at the end of input. That character matches no branch, so Skip then fails with
  // "unexpected character".
  char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }

  // The result of Eat('[') is not checked, because the caller has already seen '[' through Peek.
  bool StringArray(std::vector<std::string>& out) {
    Eat('[');
    Space();
    if (Eat(']')) return true;
    for (;;) {
      Space();
      if (Peek() == '"') {
        std::string s;
        if (!String(s)) return false;
        out.push_back(std::move(s));
      } else if (!Skip(0)) {
        return false;
      }
      Space();
      if (Eat(',')) continue;
      if (Eat(']')) return true;
      return Fail("expected , or ]"), false;
    }
  }

  // Skips one value of any kind; depth caps nesting so a hostile file cannot
  // exhaust the stack.
  bool Skip(int depth) {
    if (depth > 64) return Fail("nesting too deep"), false;
    Space();
    const char c = Peek();
    if (c == '"') {
      std::string ignored;
      return String(ignored);
    }
    if (c == '[' || c == '{') {
      const char close = c == '[' ? ']' : '}';
      ++i_;
      Space();
      if (Eat(close)) return true;
      for (;;) {
        Space();
        // Inside an object, each member's key is read and thrown away before its value.
        if (c == '{') {
          std::string key;
          if (!String(key)) return false;
          Space();
          if (!Eat(':')) return Fail("expected :"), false;
        }
        if (!Skip(depth + 1)) return false;
        Space();
        if (Eat(',')) continue;
        if (Eat(close)) return true;
        return Fail("unterminated container"), false;
      }
    }
    // number, true, false, null
    const std::size_t start = i_;
    // Accepts any non-empty run of letters, digits and "-+.", so a number or a literal is checked
    // only for being present.
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' ||
                              s_[i_] == '+' || s_[i_] == '.'))
      ++i_;
    if (i_ == start) return Fail("unexpected character"), false;
    return true;
  }

  bool Hex4(std::uint32_t& v) {
    // Reads exactly four hex digits and advances i_. It returns false without calling Fail, so
    // that its caller names the error; for example, "00e9" gives 0xE9.
    if (s_.size() - i_ < 4) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }

  bool String(std::string& out) {
    if (!Eat('"')) return Fail("expected string"), false;
    out.clear();
    for (;;) {
      const std::size_t run = i_;
      while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\\') ++i_;
      // Copies each stretch without escapes in one append.
      out.append(s_.substr(run, i_ - run));
      if (i_ >= s_.size()) return Fail("unterminated string"), false;
      // Any character other than the closing quote that stopped the scan is a backslash, so an
      // escape follows.
      if (s_[i_++] == '"') return true;
      if (i_ >= s_.size()) return Fail("unterminated escape"), false;
      const char e = s_[i_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t cp;
          if (!Hex4(cp)) return Fail("bad \\u escape"), false;
          if (cp >= 0xD800 && cp < 0xDC00 && s_.substr(i_).starts_with("\\u")) {
            i_ += 2;
            std::uint32_t low;
            if (!Hex4(low)) return Fail("bad \\u escape"), false;
            cp = (low >= 0xDC00 && low < 0xE000) ? 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00)
                                                 : 0xFFFD;
          } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return Fail("bad escape"), false;
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

Result<std::vector<CorpusRecord>> ParseCorpusJson(std::string_view json) {
  Reader r(json);
  auto out = r.Document();
  if (!out) return Failure{r.error};
  return std::move(*out);
}

}  // namespace cangtou::poemsvc

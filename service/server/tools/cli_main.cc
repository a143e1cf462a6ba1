// cangtou-cli: an acrostic poem on a name in the terminal, from the local
// verse index or from a poem service (--host) read the way the program reads it.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "service/core/compose.h"
#include "service/core/verse_index.h"
#include "service/server/credit_list.h"
#include "service/server/embedded.h"
#include "service/server/poem_json.h"
#include "service/server/query.h"
#include "service/server/request_words.h"
#include "service/server/routes.h"
#include "service/server/unicode.h"
#include "text/codec.h"

#ifdef CANGTOU_CLI_WITH_POEM
#include "poem/poem_notes.h"
#include "poem/poem_page.h"
#include "poem/poem_request.h"
#endif

namespace {

using namespace cangtou;
using namespace cangtou::poemsvc;

// Printed to stdout for --help and to stderr before a parse error.
constexpr std::string_view kUsage =
    "usage: cangtou-cli NAME [--num 5|7] [--type head|tail|middle] [--rhyme none|even|quatrain]\n"
    "                        [--seed N] [--theme WORD] [--json] [--index PATH]\n"
    "       cangtou-cli NAME --host HOST[:PORT] [--json]\n"
    "\n"
    "Prints an acrostic poem on NAME, each line with its poet and poem, in UTF-8.\n"
    "  --num      characters per line (default 7)\n"
    "  --type     where the name's characters stand (default head)\n"
    "  --rhyme    none, even lines, or the quatrain's lines 1, 2 and 4 (default quatrain)\n"
    "  --seed     the same seed gives the same poem\n"
    "  --theme    a word or a few characters the lines lean toward (春, 秋月, 送别)\n"
    "  --json     print the poem as JSON\n"
    "  --index    verse index (default: verse.idx beside this program,\n"
    "             or in ../share/cangtou/ when installed)\n"
    "  --host     ask a poem service instead, with the program's own request\n"
    "             (7 characters, head, quatrain) and its own page parsing\n";

struct Args {
  std::string name;
  PoemRequest request;
  bool json = false;
  // Lets Remote refuse options that a --host request cannot carry. --index, --host and --json do
  // not set it.
  bool shaped = false;  // any of --num/--type/--rhyme/--seed/--theme given
  std::string theme;
  std::string index = DefaultIndexPath();
  std::optional<std::string> host;
};

// Every error path returns exit status 2 through this function, after one line on stderr.
int Fail(const std::string& message) {
  std::fprintf(stderr, "cangtou-cli: %s\n", message.c_str());
  return 2;
}

// Parses argv; returns an error message, or "" when args is filled.
std::string Parse(int argc, char** argv, Args& args) {
  bool haveName = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") {
      args.json = true;
      continue;
    }
    // Any argument not starting with "--" is the name, and a second such argument is an error.
    if (!arg.starts_with("--")) {
      if (haveName) return "one name only (quote a name with blanks)";
      args.name = arg;
      haveName = true;
      continue;
    }
    // Every other option consumes the next argument as its value, even one starting with "--". For
    // example, "--seed --json" fails with the --seed message.
    if (i + 1 >= argc) return "missing value for " + std::string(arg);
    const std::string_view v = argv[++i];
    if (arg == "--num") {
      if (v != "5" && v != "7") return "--num takes 5 or 7";
      // v is "5" or "7" here, so v[0] - '0' gives 5 or 7.
      args.request.lineLength = v[0] - '0';
      args.shaped = true;
    } else if (arg == "--type") {
      const auto t = WordNumber(v, kPlacementWords);
      if (!t) return "--type takes " + JoinWords(kPlacementWords, ", ", " or ");
      // WordNumber counts from 1, so the cast relies on Placement's values matching the 1-based
      // order of kPlacementWords. The same holds for RhymeScheme below.
      args.request.placement = static_cast<Placement>(*t);
      args.shaped = true;
    } else if (arg == "--rhyme") {
      const auto r = WordNumber(v, kRhymeWords);
      if (!r) return "--rhyme takes " + JoinWords(kRhymeWords, ", ", " or ");
      args.request.rhyme = static_cast<RhymeScheme>(*r);
      args.shaped = true;
    } else if (arg == "--seed") {
      const auto s = ParseUnsigned(v);
      if (!s) return "--seed takes a non-negative number";
      args.request.seed = *s;
      args.shaped = true;
    } else if (arg == "--theme") {
      // The theme is stored as raw bytes and is reduced to Han characters only in Local.
      args.theme = v;
      args.shaped = true;
    } else if (arg == "--index") {
      args.index = v;
    } else if (arg == "--host") {
      args.host = std::string(v);
    } else {
      return "unknown option " + std::string(arg);
    }
  }
  // A name is required even when only options are given.
  if (!haveName) return "no name given";
  return {};
}

// The name's characters: the terminal's UTF-8, or GB18030 from an older one.
std::u32string NameCharacters(const std::string& arg) {
  // FromUtf8 is strict and rejects GBK bytes. Only input that is not valid UTF-8 is read as GBK,
  // and the lenient decode then turns any leftover bad bytes into U+FFFD.
  if (auto utf8 = FromUtf8(arg)) return *utf8;
  return FromUtf8Lenient(GbkToUtf8String(Text(arg)));
}

void PrintPoem(const Poem& poem) {
  const std::size_t n = poem.lines.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Odd indexes and the last line end with 。 and the others with ，. Five lines come out ，。，。。.
    std::printf("%s%s\n", ToUtf8(poem.lines[i].text).c_str(),
                (i % 2 == 1 || i + 1 == n) ? "。" : "，");
  }
  std::printf("\n%s", CreditList(poem).c_str());
  // The rhyme-group line is printed only when the poem has one.
  if (!poem.rhymeGroup.empty()) std::printf("\n韵部：%s\n", poem.rhymeGroup.c_str());
}

int Local(Args& args) {
  // Both the name and the theme keep only Han characters, and the theme is cut to kThemeLength.
  // The name is checked before the index is opened, so a bad name fails without reading the index.
  args.request.name = HanOnly(NameCharacters(args.name));
  args.request.theme = HanOnly(NameCharacters(args.theme)).substr(0, kThemeLength);
  if (args.request.name.empty()) return Fail(std::string(kAskForChineseName));
  if (args.request.name.size() > kMaxNameCharacters) return Fail(std::string(kNameTooLong));
  const auto index = VerseIndex::Open(args.index);
  if (!index) return Fail("verse index " + args.index + ": " + index.error());
  const Poem poem = ComposePoem(*index, args.request);
  if (args.json) {
    std::printf("%s\n", PoemToJson(args.request, poem).c_str());
  } else {
    PrintPoem(poem);
  }
  return 0;
}

#ifdef CANGTOU_CLI_WITH_POEM
// A cut line as the credits show it, without its closing mark.
std::string Bare(const Text& line) {
  std::string utf8 = GbkToUtf8String(line);
  // A line ending in either mark loses that one mark.
  for (const std::string_view mark : {"，", "。"}) {
    if (utf8.ends_with(mark)) utf8.resize(utf8.size() - mark.size());
  }
  return utf8;
}

int Remote(const Args& args) {
  // The remote request is fixed, so any shaping option is an error rather than being silently
  // ignored.
  if (args.shaped)
    return Fail(
        "--host sends the program's own request; --num, --type, --rhyme, --seed and --theme do not "
        "apply");
  // Both the name and the host are converted to GBK before the fetch. An empty page is taken as no
  // answer.
  const Text page = FetchPoemPage(Utf8ToGbk(args.name), Utf8ToGbk(*args.host));
  if (page.empty()) return Fail("no answer from " + *args.host);
  const TextArray lines = CutPoemLines(page);
  if (Count(lines) == 0) return Fail("the page from " + *args.host + " holds no poem");
  // The credits and runs as the program reads them: one credit per display
  // line, none from a service whose page lists none.
  const PoemNotes notes = ReadPoemNotes(page);
  if (args.json) {
    std::string j = "{\"host\":" + JsonString(*args.host) + ",\"lines\":[";
    // The cut lines are indexed from 1 through Count(lines).
    for (int i = 1; i <= Count(lines); ++i)
      j += (i > 1 ? "," : "") + JsonString(GbkToUtf8String(lines[i]));
    j += "],\"credits\":[";
    for (std::size_t i = 0; i < notes.credits.size(); ++i) {
      j += i > 0 ? "," : "";
      // A display line without a credit is written as null, so the credits array stays aligned
      // with the lines.
      j += notes.credits[i] ? JsonString(GbkToUtf8String(CreditText(*notes.credits[i]))) : "null";
    }
    j += "],\"runs\":[";
    for (std::size_t k = 0; k < notes.runs.size(); ++k) {
      const RunCredit& run = notes.runs[k];
      // Each run becomes an object holding its first and last line, its label, and its credit or
      // null.
      j += (k > 0 ? ",{\"lines\":[" : "{\"lines\":[") + std::to_string(run.first) + "," +
           std::to_string(run.last) + "],\"label\":" + JsonString(GbkToUtf8String(run.label)) +
           ",\"credit\":" +
           (run.credit ? JsonString(GbkToUtf8String(CreditText(*run.credit))) : "null") + "}";
    }
    // Closes the runs array and the outer object.
    std::printf("%s]}\n", j.c_str());
    return 0;
  }
  for (const Text& line : lines) std::printf("%s\n", GbkToUtf8String(line).c_str());
  // When the page lists no credits, only the lines are printed.
  if (notes.credits.empty()) return 0;
  std::vector<CreditRow> rows;
  for (std::size_t i = 0; i < notes.credits.size(); ++i) {
    const int at = static_cast<int>(i) + 1;  // lines count from 1
    CreditRow row{
        .line = at <= Count(lines) ? Bare(lines[at]) : "", .credit = {}, .adapted = false};
    if (const auto& credit = notes.credits[i]) {
      LineCredit plain = *credit;
      plain.adapted = false;  // CreditList marks it
      row.credit = GbkToUtf8String(CreditText(plain));
      // The adapted flag travels separately, so CreditList marks it once.
      row.adapted = credit->adapted;
    }
    rows.push_back(std::move(row));
  }
  std::vector<RunRow> runs;
  for (const RunCredit& run : notes.runs)
    runs.push_back({.first = run.first,
                    .last = run.last,
                    .heading = GbkToUtf8String(run.label) + "：" +
                               (run.credit ? GbkToUtf8String(CreditText(*run.credit))
                                           : std::string("出处不详"))});
  std::printf("\n%s", CreditList(rows, runs).c_str());
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // --help and -h are scanned before parsing, so they print usage even alongside otherwise invalid
  // arguments.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
  }
  Args args;
  if (const std::string error = Parse(argc, argv, args); !error.empty()) {
    std::fputs(kUsage.data(), stderr);
    return Fail(error);
  }
  // Without --host the poem is composed locally from the verse index.
  if (!args.host) return Local(args);
#ifdef CANGTOU_CLI_WITH_POEM
  return Remote(args);
#else
  // In this build, --host always fails with exit status 2.
  return Fail(
      "--host is not available in this build: it reads pages with the program's poem/ "
      "library, which this build does not have");
#endif
}

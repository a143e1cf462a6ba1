/*
 * Derives what the poem area's menu, clipboard, picture, credits dialog and label notes show from
 * the state's current poem. Each handler takes a snapshot with CurrentPoem and does nothing, or
 * returns false, when there is no poem or it has no lines. Pinyin readings come from a reading
 * table held by the state, built on the first request to show them.
 */
#include "app/logic/poem_menu.h"

#include <algorithm>
#include <memory>

#include "app/logic/poem_worker.h"
#include "app/logic/reading_table.h"
#include "text/ascii.h"
#include "text/codec.h"

namespace cangtou {
namespace {

constexpr std::size_t kMostNameCharacters = 32;

std::vector<Text> ReadingsFor(const ProgramState& state, const Text& text,
                              const std::vector<Text>& given = {}) {
  // Readings are empty while pinyin is hidden and also before the table exists; given, the
  // readings the poem brought for that text, goes to the table along with it.
  if (!state.PinyinShown()) return {};
  const std::shared_ptr<const ReadingTable> table = state.Readings();
  if (!table) return {};
  return table->ReadingsOf(text, given);
}

std::optional<LineCredit> CreditOf(const ShownPoem& poem, std::size_t line) {
  // credits can be shorter than lines, and a line past its end has no credit.
  return line < poem.notes.credits.size() ? poem.notes.credits[line] : std::nullopt;
}

bool EndsWithPng(const Text& path) {
  if (path.size() < 4) return false;
  // The last four bytes are compared ignoring ASCII case, so a chosen Poem.PNG gets no second
  // extension.
  return EqualsIgnoringAsciiCase(path.view().substr(path.size() - 4), ".png");
}

}  // namespace

PoemMenuState PoemMenuNow(const ProgramState& state) {
  PoemMenuState menu;
  menu.pinyinShown = state.PinyinShown();
  const std::optional<ShownPoem> poem = state.CurrentPoem();
  if (!poem || poem->lines.empty()) return menu;
  menu.canCopy = menu.canSave = true;
  for (std::size_t i = 0; i < poem->lines.size(); ++i)
    if (CreditOf(*poem, i)) menu.canShowCredits = true;
  for (const RunCredit& run : poem->notes.runs)
    if (run.credit) menu.canShowCredits = true;
  return menu;
}

Text PoemClipboardText(const ShownPoem& poem) {
  Text text = poem.header + "\n";
  for (std::size_t i = 0; i < poem.lines.size(); ++i) {
    text += poem.lines[i];
    if (const auto credit = CreditOf(poem, i)) text += "　"_gbk + CreditText(*credit);
    text += "\n";
  }
  return text;
}

Text SuggestedPictureName(const Text& name) {
  std::string safe;
  std::size_t count = 0;
  // Characters yields each character whole, so only one-byte characters are tested and the second
  // byte of a GBK character is never taken for a backslash or another sign.
  for (std::string_view character : Characters(name)) {
    // count reaches 32 at the 33rd character, so 32 are kept; a/b gives 藏头诗-a_b.png.
    if (count++ == kMostNameCharacters) break;
    const unsigned char c = static_cast<unsigned char>(character[0]);
    constexpr std::string_view kUnfit = "/\\:*?\"<>|";
    const bool unfit = character.size() == 1 &&
                       (c < 0x20 || c == 0x7F || kUnfit.find(character[0]) != kUnfit.npos);
    safe += unfit ? std::string_view("_") : character;
  }
  return "藏头诗-"_gbk + Text(std::move(safe)) + ".png";
}

PoemPicture PictureOf(const ShownPoem& poem) {
  PoemPicture picture{.header = poem.header, .lines = poem.lines, .name = poem.name, .credits = {}};
  std::vector<Text> named;
  for (std::size_t i = 0; i < poem.lines.size(); ++i) {
    const auto credit = CreditOf(poem, i);
    if (!credit) continue;
    Text source = credit->poet;
    if (!credit->title.empty()) source += "《"_gbk + credit->title + "》"_gbk;
    // Sources are compared as whole poet-and-title strings, so two lines from 李白《静夜思》 and one from
    // 王维 give 李白《静夜思》、王维.
    if (std::find(named.begin(), named.end(), source) != named.end()) continue;
    if (!named.empty()) picture.credits += "、"_gbk;
    picture.credits += source;
    named.push_back(source);
  }
  return picture;
}

std::vector<CreditRow> CreditRowsOf(const ShownPoem& poem) {
  std::vector<CreditRow> rows;
  const int count = static_cast<int>(poem.lines.size());
  for (int line = 1; line <= count; ++line) {
    const auto run = std::find_if(poem.notes.runs.begin(), poem.notes.runs.end(),
                                  [&](const RunCredit& r) { return r.first == line; });
    // first and last are 1-based line numbers, and a run counts only if it still spans two or more
    // lines once its last is clamped to the poem.
    if (run != poem.notes.runs.end() && std::min(run->last, count) > line) {
      const int last = std::min(run->last, count);
      // A run without a credit gets an empty LineCredit; a one-line run falls through to a plain
      // row, and its label is not shown.
      CreditRow row{.line = {}, .credit = run->credit.value_or(LineCredit{}), .label = run->label};
      for (int k = line; k <= last; ++k) {
        if (k > line) row.line += "\n";
        row.line += poem.lines[static_cast<std::size_t>(k - 1)];
      }
      // The run's own number where it gives none, from its first line's credit.
      if (row.credit.poem == 0)
        if (const auto first = CreditOf(poem, static_cast<std::size_t>(line - 1)))
          row.credit.poem = first->poem;
      rows.push_back(std::move(row));
      line = last;
      continue;
    }
    rows.push_back(
        {.line = poem.lines[static_cast<std::size_t>(line - 1)],
         .credit = CreditOf(poem, static_cast<std::size_t>(line - 1)).value_or(LineCredit{}),
         .label = {}});
  }
  return rows;
}

void OnCopyPoem(WindowServices& services, const ProgramState& state) {
  const std::optional<ShownPoem> poem = state.CurrentPoem();
  if (!poem || poem->lines.empty()) return;
  services.SetClipboardText(PoemClipboardText(*poem));
}

bool OnSavePicture(WindowServices& services, const ProgramState& state) {
  const std::optional<ShownPoem> poem = state.CurrentPoem();
  if (!poem || poem->lines.empty()) return false;
  return SavePoemPictureOf(services, *poem);
}

bool SavePoemPictureOf(WindowServices& services, const ShownPoem& poem) {
  Text path = services.AskSavePicturePath(SuggestedPictureName(poem.name));
  if (path.empty()) return false;
  if (!EndsWithPng(path)) path += ".png";
  return services.SavePoemPicture(path, PictureOf(poem));
}

bool OnPrintPicture(WindowServices& services, const ProgramState& state) {
  const std::optional<ShownPoem> poem = state.CurrentPoem();
  if (!poem || poem->lines.empty()) return false;
  return services.PrintPoemPicture(PictureOf(*poem));
}

void OnShowCredits(WindowServices& services, const ProgramState& state) {
  const std::optional<ShownPoem> poem = state.CurrentPoem();
  // A poem without lines is accepted here and gives an empty dialog.
  if (!poem) return;
  services.ShowCredits(CreditRowsOf(*poem));
}

void OnShowPinyin(WindowServices& services, ProgramState& state, bool shown) {
  // The table is built once, on the first request to show pinyin, and stays in the state for later
  // toggles.
  if (shown && !state.Readings())
    state.SetReadings(std::make_shared<const ReadingTable>(ReadingTable::LoadBesideProgram()));
  state.SetPinyinShown(shown);
  // The header's notes and the shown page's notes are sent again at once, so the change shows
  // without a new press.
  services.SetLabelNote(Label::k1, HeaderNote(state, state.CurrentHeader()));
  if (const std::optional<ShownPoem> poem = state.CurrentPoem())
    SendPoemNotes(services, state, *poem, state.ShownPage());
}

LabelNote HeaderNote(const ProgramState& state, const Text& header) {
  return {.whole = header, .credit = {}, .readings = ReadingsFor(state, header)};
}

void SendPoemNotes(WindowServices& services, const ProgramState& state, const ShownPoem& poem,
                   int page) {
  for (int k = 1; k <= 4; ++k) {
    const std::size_t i = static_cast<std::size_t>(page * 4 + k - 1);
    LabelNote note;
    if (i < poem.lines.size()) {
      const std::vector<Text> given =
          i < poem.notes.readings.size() ? poem.notes.readings[i] : std::vector<Text>{};
      const auto credit = CreditOf(poem, i);
      note = {.whole = poem.lines[i],
              .credit = credit ? CreditText(*credit) : Text(),
              .readings = ReadingsFor(state, poem.lines[i], given)};
    }
    services.SetLabelNote(PoemLineLabel(k), note);
  }
}

}  // namespace cangtou

#include "app/logic/poem_menu.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "app/logic/poem_worker.h"
#include "app/logic/reading_table.h"
#include "text/codec.h"

namespace cangtou {
namespace {

constexpr std::size_t kMostNameCharacters = 32;

std::vector<Text> ReadingsFor(const ProgramState& state, const Text& text,
                              const std::vector<Text>& given = {}) {
  if (!state.PinyinShown()) return {};
  const std::shared_ptr<const ReadingTable> table = state.Readings();
  if (!table) return {};
  return table->ReadingsOf(text, given);
}

std::optional<LineCredit> CreditOf(const ShownPoem& poem, std::size_t line) {
  return line < poem.notes.credits.size() ? poem.notes.credits[line] : std::nullopt;
}

bool EndsWithPng(const Text& path) {
  if (path.size() < 4) return false;
  std::string tail = path.str().substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".png";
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
  for (std::string_view character : Characters(name)) {
    if (count++ == kMostNameCharacters) break;
    const unsigned char c = static_cast<unsigned char>(character[0]);
    const bool unfit = character.size() == 1 && (c < 0x20 || c == 0x7F || c == '/' || c == '\\');
    safe += unfit ? std::string_view("_") : character;
  }
  return "藏头诗-"_gbk + Text(std::move(safe)) + ".png";
}

void OnCopyPoem(WindowServices& services, const ProgramState& state) {
  const std::optional<ShownPoem> poem = state.CurrentPoem();
  if (!poem || poem->lines.empty()) return;
  services.SetClipboardText(PoemClipboardText(*poem));
}

bool OnSavePicture(WindowServices& services, const ProgramState& state) {
  const std::optional<ShownPoem> poem = state.CurrentPoem();
  if (!poem || poem->lines.empty()) return false;
  Text path = services.AskSavePicturePath(SuggestedPictureName(poem->name));
  if (path.empty()) return false;
  if (!EndsWithPng(path)) path += ".png";
  return services.SaveWindowPicture(path);
}

void OnShowCredits(WindowServices& services, const ProgramState& state) {
  const std::optional<ShownPoem> poem = state.CurrentPoem();
  if (!poem) return;
  std::vector<CreditRow> rows;
  for (std::size_t i = 0; i < poem->lines.size(); ++i)
    rows.push_back({poem->lines[i], CreditOf(*poem, i).value_or(LineCredit{})});
  services.ShowCredits(rows);
}

void OnShowPinyin(WindowServices& services, ProgramState& state, bool shown) {
  if (shown && !state.Readings())
    state.SetReadings(std::make_shared<const ReadingTable>(ReadingTable::LoadBesideProgram()));
  state.SetPinyinShown(shown);
  services.SetLabelNote(Label::k1, HeaderNote(state, state.CurrentHeader()));
  if (const std::optional<ShownPoem> poem = state.CurrentPoem())
    SendPoemNotes(services, state, *poem);
}

void OnPoemAreaClicked(ProgramState& state) { state.FinishTypingNow(); }

LabelNote HeaderNote(const ProgramState& state, const Text& header) {
  return {.whole = header, .credit = {}, .readings = ReadingsFor(state, header)};
}

void SendPoemNotes(WindowServices& services, const ProgramState& state, const ShownPoem& poem) {
  for (int k = 1; k <= 4; ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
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
